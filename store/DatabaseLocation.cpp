// SPDX-License-Identifier: MIT
// The connection, its file's location in the registry store, the user's copy of the supplied
// database, and the recovery of an interrupted compaction at open.
#include "store/DatabaseLocation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "db/Compact.h"
#include "db/DbError.h"
#include "db/FileOps.h"
#include "db/server/ServerLocation.h"
#include "platform/ProgramInfo.h"
#include "store/ConnectString.h"

namespace morvax {

db::Database DatabaseConnection;
std::string databasePath;

namespace fs = std::filesystem;

namespace {
std::string KeyFor(std::string_view suffix) {
    return std::string(kRegistryKeyPrefix) + std::string(suffix);
}

// Copies the bytes of `in` to `out`; false on a read or write error.
bool CopyBytes(int in, int out) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno != EINTR) {
                return false;
            }
            done += put > 0 ? put : 0;
        }
    }
}
}  // namespace

bool ProvideUserDatabase(const std::string& suppliedFile, const std::string& userFile) {
    std::error_code ec;
    const fs::path target(userFile);
    const fs::file_type type = fs::symlink_status(target, ec).type();
    if (type == fs::file_type::none) {
        return false;  // the name cannot be looked at: nothing is made
    }
    if (type != fs::file_type::not_found) {
        return fs::exists(target, ec);
    }
    const fs::path folder = target.parent_path();
    if (!fs::is_directory(folder, ec) && fs::create_directories(folder, ec)) {
        fs::permissions(folder, fs::perms::owner_all, ec);
    }
    const int in = ::open(suppliedFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    // Built under a name of its own beside the target (mkstemp makes it 0600) and linked into
    // place only when complete, never over a file another start made meanwhile.
    std::string building = userFile + ".XXXXXX";
    const int out = ::mkostemp(building.data(), O_CLOEXEC);
    bool copied = false;
    if (out >= 0) {
        copied = CopyBytes(in, out) && ::fchmod(out, S_IRUSR | S_IWUSR) == 0 && ::fsync(out) == 0;
        copied = ::close(out) == 0 && copied;
    }
    ::close(in);
    if (copied) {
        try {
            db::detail::MoveIntoPlace(building, target);
        } catch (const db::DbError&) {
            // Another start made it first (kept), or the move failed (tried again next start).
        }
    }
    if (out >= 0) {
        fs::remove(building, ec);
    }
    return fs::exists(target, ec);
}

void ReadDatabasePath(std::string_view keySuffix, RegistryStore& registry,
                      const std::string& programFolder) {
    const bool shared = ProgramInstalled() || ::access(programFolder.c_str(), W_OK) != 0;
    ReadDatabasePath(keySuffix, registry, programFolder, shared ? UserDataFolder() : std::string());
}

void ReadDatabasePath(std::string_view keySuffix, RegistryStore& registry,
                      const std::string& programFolder, const std::string& userDataFolder) {
    const std::string key = KeyFor(keySuffix);
    if (registry.OpenKey(key)) {
        if (auto value = registry.ReadValue(key, kDatabasePathValue)) {
            databasePath = std::move(*value);
        }
        return;
    }
    const fs::path supplied = fs::path(programFolder) / kDefaultDatabaseName;
    if (userDataFolder.empty()) {
        databasePath = supplied.string();
        (void)registry.WriteValue(key, kDatabasePathValue, databasePath);
        return;
    }
    databasePath = (fs::path(userDataFolder) / kDefaultDatabaseName).string();
    // Without the file the key stays missing, so the next start tries again.
    if (ProvideUserDatabase(supplied.string(), databasePath)) {
        RegistryStore user = registry.UserLayer();
        (void)user.WriteValue(key, kDatabasePathValue, databasePath);
    }
}

void WriteDatabasePath(std::string_view title, RegistryStore& registry) {
    (void)registry.WriteValue(KeyFor(title), kDatabasePathValue, databasePath);
}

bool OpenDatabase() {
    if (DatabaseConnection.IsOpen()) {
        return true;
    }
    if (db::IsServerLocation(databasePath)) {
        try {
            DatabaseConnection.Open(databasePath, ConnectString);
        } catch (const db::DbError&) {
            return false;
        }
        return true;
    }
    const std::string leftover = databasePath + std::string(kCompactSuffix);
    if (std::ifstream(leftover, std::ios::binary).is_open()) {
        // Never replaces an existing file: the move is only for a missing one.
        std::error_code ec;
        if (!fs::exists(databasePath, ec) && !ec) {
            fs::rename(leftover, databasePath, ec);
        }
    }
    try {
        DatabaseConnection.Open(databasePath, ConnectString);
    } catch (const db::DbError&) {
        return false;
    }
    // A copy left beside the file by an interrupted compaction would otherwise stay there.
    db::ClearCompactionLeftovers(DatabaseConnection, leftover);
    return true;
}

}  // namespace morvax
