// SPDX-License-Identifier: MIT
// Program folder and name from /proc/self/exe; the user's data folder from the XDG variables.
#include "platform/ProgramInfo.h"

#include <cstdlib>
#include <system_error>

namespace morvax {
namespace fs = std::filesystem;

namespace {
fs::path ExecutablePath() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

// PREFIX/share/morvax for PREFIX/bin/NAME when that folder exists; empty otherwise.
fs::path InstalledFolderOf(const fs::path& executable) {
    const fs::path bin = executable.parent_path();
    if (bin.filename() != "bin") {
        return {};
    }
    fs::path shared = bin.parent_path() / "share" / "morvax";
    std::error_code ec;
    return fs::is_directory(shared, ec) ? shared : fs::path();
}
}  // namespace

fs::path ProgramFolderOf(const fs::path& executable) {
    fs::path installed = InstalledFolderOf(executable);
    return installed.empty() ? executable.parent_path() : installed;
}

std::string ProgramFolder() {
    return ProgramFolderOf(ExecutablePath()).string();
}

bool ProgramInstalled() {
    return !InstalledFolderOf(ExecutablePath()).empty();
}

std::string UserDataFolder() {
    // The XDG rule: a relative $XDG_DATA_HOME is not valid and is ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return (fs::path(xdg) / "morvax").string();
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return (fs::path(home) / ".local" / "share" / "morvax").string();
    }
    return {};
}

std::string ApplicationName() {
    return ExecutablePath().stem().string();
}

}  // namespace morvax
