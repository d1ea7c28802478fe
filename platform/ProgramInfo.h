// SPDX-License-Identifier: MIT
// Where the program runs from: its folder (report files and the default database sit there)
// and its name, the caption of the prompts raised outside the windows.
#pragma once

#include <string>

namespace morvax {

// The folder of the running executable, without a trailing separator.
[[nodiscard]] std::string ProgramFolder();
// The executable's file name without its extension ("morvax", "morvax-cli").
[[nodiscard]] std::string ApplicationName();

}  // namespace morvax
