// SPDX-License-Identifier: MIT
// The one database connection of the process and the path of its file, found through the
// registry store at start and remembered there when the user points the program elsewhere.
#pragma once

#include <string>
#include <string_view>

#include "db/Database.h"
#include "platform/RegistryStore.h"

namespace morvax {

// The process-wide connection and the path of the open file; every part of the program that
// touches the database uses these.
extern db::Database DatabaseConnection;
extern std::string databasePath;

inline constexpr std::string_view kRegistryKeyPrefix = "Software\\Vornakitema\\";
inline constexpr std::string_view kDatabasePathValue = "DatabasePath";
inline constexpr std::string_view kDefaultDatabaseName = "MORVAX.mdb";
// Suffix of the compacted copy that replaces the file after a deletion.
inline constexpr std::string_view kCompactSuffix = "$$$";

// Sets databasePath from the key "Software\Vornakitema\" + keySuffix. When the key is
// missing, databasePath becomes programFolder + "/MORVAX.mdb" and the key is created with it
// (a store that cannot be written is ignored). When the key exists without the value,
// databasePath keeps its value.
void ReadDatabasePath(std::string_view keySuffix, RegistryStore& registry,
                      const std::string& programFolder);
// Stores databasePath under the key built from the main window's title; failures are ignored.
void WriteDatabasePath(std::string_view title, RegistryStore& registry);

// Opens DatabaseConnection on databasePath; true when it is open afterwards. A compacted copy
// left as databasePath + "$$$" with no file at databasePath (a compaction stopped after the
// old file was deleted) is first moved into place. Once the file is open, what an interrupted
// compaction left beside it (the "$$$" copy, files being built) is removed, unless another
// connection is writing or compacting right then (db::ClearCompactionLeftovers).
[[nodiscard]] bool OpenDatabase();

}  // namespace morvax
