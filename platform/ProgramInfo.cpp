// SPDX-License-Identifier: MIT
// Program folder and name from /proc/self/exe.
#include "platform/ProgramInfo.h"

#include <filesystem>
#include <system_error>

namespace morvax {
namespace {
std::filesystem::path ExecutablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}
}  // namespace

std::string ProgramFolder() {
    return ExecutablePath().parent_path().string();
}

std::string ApplicationName() {
    return ExecutablePath().stem().string();
}

}  // namespace morvax
