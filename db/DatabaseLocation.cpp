// SPDX-License-Identifier: MIT
// The connection, its file's location in the registry store, and the recovery of an
// interrupted compaction at open.
#include "db/DatabaseLocation.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "db/Compact.h"
#include "db/ConnectString.h"
#include "db/DbError.h"

namespace morvax {

db::Database DatabaseConnection;
std::string databasePath;

namespace {
std::string KeyFor(std::string_view suffix) {
    return std::string(kRegistryKeyPrefix) + std::string(suffix);
}
}  // namespace

void ReadDatabasePath(std::string_view keySuffix, RegistryStore& registry,
                      const std::string& programFolder) {
    const std::string key = KeyFor(keySuffix);
    if (registry.OpenKey(key)) {
        if (auto value = registry.ReadValue(key, kDatabasePathValue)) {
            databasePath = std::move(*value);
        }
        return;
    }
    databasePath = (std::filesystem::path(programFolder) / kDefaultDatabaseName).string();
    (void)registry.WriteValue(key, kDatabasePathValue, databasePath);
}

void WriteDatabasePath(std::string_view title, RegistryStore& registry) {
    (void)registry.WriteValue(KeyFor(title), kDatabasePathValue, databasePath);
}

bool OpenDatabase() {
    if (DatabaseConnection.IsOpen()) {
        return true;
    }
    namespace fs = std::filesystem;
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
