// SPDX-License-Identifier: MIT
// Test helper: a fresh, empty folder of its own for the running test, named after it, so that
// suites running in parallel (CTest -j) never share files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace morvax::test {

// temp/PREFIX-PID-TESTNAME, emptied of what a crashed run may have left. The caller removes it.
inline std::filesystem::path FreshTestFolder(const std::string& prefix) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        (prefix + "-" + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace morvax::test
