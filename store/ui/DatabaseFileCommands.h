// SPDX-License-Identifier: MIT
// The two commands of the page "Base de datos...": pointing the program at another database
// file, and copying the current one. Both close the one connection around the file work and
// open it again; problems are told through UserPrompts (caption "MORVAX").
#pragma once

#include <string>
#include <string_view>

namespace morvax {

class RegistryStore;
class UserPrompts;

// Opens `newPath` in place of the current file. On success databasePath becomes `newPath`
// and is remembered under the key of the main window's `title`; true is returned. Otherwise
// the current file is opened again (databasePath and the registry unchanged) and false is
// returned; each failed open is told.
bool ChangeDatabaseLocation(const std::string& newPath, UserPrompts& prompts,
                            RegistryStore& registry, std::string_view title);

// Copies the file at databasePath to `target`, replacing a file there without asking, then
// opens databasePath again. A failed copy and a failed reopen are each told. Returns true
// when the copy was made.
bool MakeDatabaseCopy(const std::string& target, UserPrompts& prompts);

}  // namespace morvax
