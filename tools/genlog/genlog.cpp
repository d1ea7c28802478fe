// SPDX-License-Identifier: MIT
// genlog: writes a seeded, realistic Sendmail syslog of exactly N lines for import tests and
// benchmarks. With --files K the lines go to FICHERO.1 ... FICHERO.K, oldest first, and messages
// may straddle two files. Prints nothing on success.
#include <cstdio>
#include <string_view>
#include <vector>

#include "tools/genlog/LogFiles.h"

int main(int argc, char** argv) {
    using namespace morvax::genlog;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const ParsedArguments parsed = ParseArguments(arguments);
    switch (parsed.status) {
        case ArgumentsStatus::Help:
            std::printf("%.*s\n", static_cast<int>(kUsage.size()), kUsage.data());
            return 0;
        case ArgumentsStatus::Error:
            std::fprintf(stderr, "%s\n%.*s\n", parsed.message.c_str(),
                         static_cast<int>(kUsage.size()), kUsage.data());
            return 2;
        case ArgumentsStatus::Ok:
            break;
    }
    const std::string error = WriteLogFiles(parsed.options);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
