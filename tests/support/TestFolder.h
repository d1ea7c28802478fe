// SPDX-License-Identifier: MIT
// Test helpers: fresh, empty folders of their own for the running test, named after it, so that
// suites running in parallel (CTest -j) never share files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace morvax::test {

// temp/PREFIX-PID-TESTNAME, emptied of what a crashed run may have left. The caller removes it.
inline std::filesystem::path FreshTestFolder(const std::string& prefix) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // A parameterised test's name holds a slash ("Fails/A").
    std::string name = test ? test->name() : "programa";
    std::replace(name.begin(), name.end(), '/', '-');
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      (prefix + "-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A fresh folder (FreshTestFolder, numbered so that one test may hold several) removed with the
// object, whatever permissions a test left on it or on its files.
class TempFolder {
  public:
    explicit TempFolder(const std::string& prefix = "morvax")
        : path_(FreshTestFolder(prefix + "-" + std::to_string(++count_))) {}
    ~TempFolder() {
        std::error_code ec;
        namespace fs = std::filesystem;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (const auto& entry : fs::directory_iterator(path_, ec)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const {
        return path_ / name;
    }

  private:
    static inline std::atomic<int> count_{0};
    std::filesystem::path path_;
};

}  // namespace morvax::test
