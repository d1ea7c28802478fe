// SPDX-License-Identifier: MIT
#include "tests/support/RunCommand.h"

#include <sys/wait.h>

#include <cstdio>

namespace morvax::test {

CommandResult RunCommand(const std::string& command) {
    CommandResult run;
    // A popen failure returns status -1 and empty output.
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        run.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    // A child ended by a signal is not WIFEXITED, so its status becomes -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace morvax::test
