// SPDX-License-Identifier: MIT
// File moves for the builders of database files (compaction, the supplied database).
#include "db/FileOps.h"

#include <sqlite3.h>

#include <system_error>

#include "db/DbError.h"

namespace morvax::db::detail {

namespace fs = std::filesystem;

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

void RemoveDatabaseFiles(const fs::path& path) noexcept {
    std::error_code ec;
    fs::remove(path, ec);
    fs::path journal = path;
    journal += "-journal";
    fs::remove(journal, ec);
}

}  // namespace morvax::db::detail
