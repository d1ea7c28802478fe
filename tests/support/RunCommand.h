// SPDX-License-Identifier: MIT
// Test helper: a shell command run to its end, with what it wrote on standard output.
#pragma once

#include <string>

namespace morvax::test {

struct CommandResult {
    int status = -1;  // the exit status; -1 when it could not run or did not exit
    std::string output;
};

// Runs `command` through /bin/sh (redirections such as "2>&1" are the caller's).
[[nodiscard]] CommandResult RunCommand(const std::string& command);

}  // namespace morvax::test
