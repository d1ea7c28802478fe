// SPDX-License-Identifier: MIT
// The one database connection of the process and the path of its file, found through the
// registry store at start and remembered there when the user points the program elsewhere.
//
// store/ is the message database over the engine. Its error policy: what builds the file
// (Schema.h) throws DbError as the engine does; what the user asks for (open the file, save the
// local domains, delete a range, propose a range) catches DbError, tells it through UserPrompts
// and returns what happened. The models take the connection as a parameter; only the edges
// (pages, morvax-cli, benchmarks, tests) pass DatabaseConnection.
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
// An installed program's folder (ProgramInstalled) or one that cannot be written is nobody's
// to keep data in: there a missing key makes the user's copy of the supplied database, as the
// overload below does with UserDataFolder().
void ReadDatabasePath(std::string_view keySuffix, RegistryStore& registry,
                      const std::string& programFolder);
// As above, but with a non-empty `userDataFolder` a missing key makes databasePath
// userDataFolder + "/MORVAX.mdb": a copy of programFolder's supplied file made there when no
// file has that name (ProvideUserDatabase), registered in the user's store once it exists.
void ReadDatabasePath(std::string_view keySuffix, RegistryStore& registry,
                      const std::string& programFolder, const std::string& userDataFolder);

// Makes `userFile` a copy of `suppliedFile`, readable and writable by its owner only (0600),
// unless a file (or link) already has that name: that one is never touched. Missing folders
// are made (the last one 0700). True when `userFile` exists afterwards.
[[nodiscard]] bool ProvideUserDatabase(const std::string& suppliedFile,
                                       const std::string& userFile);
// Stores databasePath under the key built from the main window's title; failures are ignored.
void WriteDatabasePath(std::string_view title, RegistryStore& registry);

// Opens DatabaseConnection on databasePath; true when it is open afterwards. A compacted copy
// left as databasePath + "$$$" with no file at databasePath (a compaction stopped after the
// old file was deleted) is first moved into place. Once the file is open, what an interrupted
// compaction left beside it (the "$$$" copy, files being built) is removed, unless another
// connection is writing or compacting right then (db::ClearCompactionLeftovers).
[[nodiscard]] bool OpenDatabase();

}  // namespace morvax
