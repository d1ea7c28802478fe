// SPDX-License-Identifier: MIT
// Compaction through sqlcipher_export into a new keyed file.
#include "db/Compact.h"

#include <system_error>

#include "db/Database.h"
#include "db/DbError.h"
#include "db/FileOps.h"
#include "db/Statement.h"

namespace morvax::db {

namespace fs = std::filesystem;

void CompactDatabase(const fs::path& source, const fs::path& target,
                     [[maybe_unused]] std::string_view locale, std::string_view connect) {
    std::error_code ec;
    if (fs::exists(target, ec) || ec) {
        throw DbError(kDatabaseExists, "the file already exists: " + target.string());
    }
    Database db;
    db.Open(source, connect);
    fs::path building = detail::BuildingPath(target);
    detail::RemoveDatabaseFiles(building);
    try {
        std::int64_t userVersion = 0;
        {
            Statement version(db, "PRAGMA user_version");
            version.Step();
            userVersion = version.ColumnInt(0);
        }
        // Created empty first: ATTACH takes the source connection's open flags, which never
        // include creating a file.
        Database::Create(building, connect).Close();
        {
            Statement attach(db, "ATTACH DATABASE ?1 AS compacted KEY ?2");
            attach.BindText(1, building.string()).BindText(2, PasswordFromConnect(connect));
            attach.Execute();
        }
        // Rebuilds every object and copies every row, sqlite_sequence included, into fresh
        // pages; the user_version header field is not part of the export.
        db.ExecuteNative("SELECT sqlcipher_export('compacted')");
        db.ExecuteNative("PRAGMA compacted.user_version = " + std::to_string(userVersion));
        db.ExecuteNative("DETACH DATABASE compacted");
        db.Close();
        detail::MoveIntoPlace(building, target);
    } catch (...) {
        db.Close();
        detail::RemoveDatabaseFiles(building);
        throw;
    }
}

}  // namespace morvax::db
