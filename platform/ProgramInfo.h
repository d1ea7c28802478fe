// SPDX-License-Identifier: MIT
// Where the program runs from: its folder (report files, the help page and the supplied
// database sit there) and its name, the caption of the prompts raised outside the windows.
#pragma once

#include <filesystem>
#include <string>

namespace morvax {

// The program's folder, without a trailing separator: the folder of the running executable,
// or PREFIX/share/morvax when the executable is PREFIX/bin/NAME of an installed program
// (/usr/bin/morvax-cli → /usr/share/morvax).
[[nodiscard]] std::string ProgramFolder();
// The same for the executable at `executable`.
[[nodiscard]] std::filesystem::path ProgramFolderOf(const std::filesystem::path& executable);
// True when the program's folder is that of an installed program, shared by every user of
// the machine and owned by the package system: nobody's data is kept there.
[[nodiscard]] bool ProgramInstalled();
// The user's folder for the program's data: $XDG_DATA_HOME/morvax, by default
// ~/.local/share/morvax; empty when neither variable is set.
[[nodiscard]] std::string UserDataFolder();
// The executable's file name without its extension ("morvax", "morvax-cli").
[[nodiscard]] std::string ApplicationName();

}  // namespace morvax
