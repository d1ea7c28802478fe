// SPDX-License-Identifier: MIT
// File moves, owners and modes for the builders of database files (compaction, the supplied
// database).
#include "db/FileOps.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "db/DbError.h"

namespace morvax::db::detail {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void ThrowIo(const std::string& what, const fs::path& path, int error) {
    throw DbError(SQLITE_IOERR, what + " " + path.string() + ": " + std::strerror(error));
}

// A descriptor that closes itself.
class FileHandle {
  public:
    FileHandle(const fs::path& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {}
    ~FileHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    [[nodiscard]] int Get() const noexcept { return fd_; }

  private:
    int fd_;
};

void SyncFolder(const fs::path& folder) {
    const FileHandle handle(folder.empty() ? fs::path(".") : folder, O_RDONLY | O_DIRECTORY);
    if (handle.Get() < 0) {
        ThrowIo("cannot open the folder", folder, errno);
    }
    if (::fsync(handle.Get()) != 0) {
        ThrowIo("cannot sync the folder", folder, errno);
    }
}

}  // namespace

fs::path BuildingPath(const fs::path& target) {
    fs::path building = target;
    building += ".building";
    return building;
}

void MoveIntoPlace(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // A hard link fails when the name is taken, with no window in which another process could
    // create the file between a check and a rename.
    fs::create_hard_link(from, to, ec);
    if (!ec) {
        fs::remove(from, ec);
        return;
    }
    if (ec == std::errc::file_exists || fs::exists(to)) {
        throw DbError(kDatabaseExists, "the file already exists: " + to.string());
    }
    // File systems without hard links.
    fs::rename(from, to, ec);
    if (ec) {
        throw DbError(SQLITE_IOERR,
                      "cannot move " + from.string() + " to " + to.string() + ": " + ec.message());
    }
}

void ReplaceFile(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        ThrowIo("cannot move " + from.string() + " to", to, errno);
    }
    SyncFolder(to.parent_path());
}

void CopyOwnerAndMode(const fs::path& original, const fs::path& copy) {
    struct stat source {};
    if (::stat(original.c_str(), &source) != 0) {
        ThrowIo("cannot read the owner and mode of", original, errno);
    }
    const FileHandle handle(copy, O_RDONLY);
    if (handle.Get() < 0) {
        ThrowIo("cannot open", copy, errno);
    }
    if (::fchown(handle.Get(), source.st_uid, source.st_gid) != 0) {
        if (errno != EPERM) {
            ThrowIo("cannot set the owner of", copy, errno);
        }
        // Not root: the copy stays the caller's, in the original's group when they belong to
        // it.
        (void)::fchown(handle.Get(), static_cast<uid_t>(-1), source.st_gid);
    }
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(handle.Get(), source.st_mode & 07777) != 0) {
        ThrowIo("cannot set the mode of", copy, errno);
    }
    if (::fsync(handle.Get()) != 0) {
        ThrowIo("cannot sync", copy, errno);
    }
}

void RemoveDatabaseFiles(const fs::path& path) noexcept {
    std::error_code ec;
    fs::remove(path, ec);
    fs::path journal = path;
    journal += "-journal";
    fs::remove(journal, ec);
}

}  // namespace morvax::db::detail
