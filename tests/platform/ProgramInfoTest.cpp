// SPDX-License-Identifier: MIT
// Where the program's files are: beside the executable, or PREFIX/share/morvax for an
// installed PREFIX/bin/NAME; and the user's data folder from the XDG variables.
#include "platform/ProgramInfo.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace morvax {
namespace {

namespace fs = std::filesystem;

TEST(ProgramInfo, ProgramFolderOfInstalledAndBuiltPrograms) {
    {
        const test::TempFolder prefix("morvax-prefix");
        const fs::path& root = prefix.Path();
        fs::create_directories(root / "usr" / "bin");
        fs::create_directories(root / "build" / "bin");
        fs::create_directories(root / "opt" / "morvax");
        // Before the data folder exists, usr/bin is a folder like any other.
        EXPECT_EQ(ProgramFolderOf(root / "usr" / "bin" / "morvax-cli"), root / "usr" / "bin");
        fs::create_directories(root / "usr" / "share" / "morvax");
        fs::create_directories(root / "opt" / "share" / "morvax");
        EXPECT_EQ(ProgramFolderOf(root / "usr" / "bin" / "morvax-cli"),
                  root / "usr" / "share" / "morvax");
        EXPECT_EQ(ProgramFolderOf(root / "build" / "bin" / "morvax"), root / "build" / "bin");
        // Only a folder named bin is an installed program's.
        EXPECT_EQ(ProgramFolderOf(root / "opt" / "morvax" / "morvax"), root / "opt" / "morvax");
    }
    // The tests run from the build tree.
    EXPECT_FALSE(ProgramInstalled());
}

TEST(ProgramInfo, UserDataFolderFollowsXdgDataHome) {
    ::setenv("HOME", "/home/ana", 1);
    ::setenv("XDG_DATA_HOME", "/datos/ana", 1);
    EXPECT_EQ(UserDataFolder(), "/datos/ana/morvax");
    ::setenv("XDG_DATA_HOME", "relativa", 1);  // not an absolute path: ignored, as XDG says
    EXPECT_EQ(UserDataFolder(), "/home/ana/.local/share/morvax");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(UserDataFolder(), "/home/ana/.local/share/morvax");
    ::unsetenv("HOME");
    EXPECT_EQ(UserDataFolder(), "");
}

}  // namespace
}  // namespace morvax
