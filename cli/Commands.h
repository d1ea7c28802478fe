// SPDX-License-Identifier: MIT
// The commands of morvax-cli and what they share: the global options, the opening of the
// database and the exit codes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morvax::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitDatabase = 3;

struct GlobalOptions {
    std::optional<std::string> databaseFile;  // --db (a file or a server URI); else the registry's
};

// Sets databasePath from --db or the registry store and opens the connection. Prints the
// reason and returns false when it cannot be opened.
[[nodiscard]] bool OpenDatabaseFor(const GlobalOptions& global);

int RunImportCommand(const GlobalOptions& global, const std::vector<std::string>& args);
int RunLocalDomainsCommand(const GlobalOptions& global, const std::vector<std::string>& args);
int RunDeleteCommand(const GlobalOptions& global, const std::vector<std::string>& args);
int RunReportCommand(const GlobalOptions& global, const std::vector<std::string>& args);
int RunInitCommand(const GlobalOptions& global, const std::vector<std::string>& args);
int RunCopyFromCommand(const GlobalOptions& global, const std::vector<std::string>& args);

}  // namespace morvax::cli
