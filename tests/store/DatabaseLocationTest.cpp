// SPDX-License-Identifier: MIT
// The first start of an installed program: the user's copy of the supplied database (0600,
// registered in the user's store), never made over an existing file, tried again when it could
// not be made; a program beside its own files keeps the database there.
#include "store/DatabaseLocation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/ConnectString.h"
#include "store/Schema.h"
#include "tests/support/TestFolder.h"

namespace morvax {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = "MORVAX - Bitácoras SENDMAIL";
const std::string kKey = std::string(kRegistryKeyPrefix) + kTitle;

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FirstStart : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = test::FreshTestFolder("morvax-first-start");
        shared_ = dir_ / "usr" / "share" / "morvax";
        userData_ = dir_ / "home" / ".local" / "share" / "morvax";
        fs::create_directories(shared_);
        store::CreateDatabaseFile(shared_ / "MORVAX.mdb", ConnectString);
        fs::permissions(shared_ / "MORVAX.mdb",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        databasePath.clear();
    }
    void TearDown() override {
        if (DatabaseConnection.IsOpen()) {
            DatabaseConnection.Close();
        }
        fs::remove_all(dir_);
    }
    // A user store over a machine store that can be written (as root's is).
    RegistryStore Registry() const {
        return RegistryStore::Layered((dir_ / "config").string(), (dir_ / "etc").string());
    }

    fs::path dir_;
    fs::path shared_;    // an installed program's folder
    fs::path userData_;  // the user's data folder, not made yet
};

TEST_F(FirstStart, InstalledProgramMakesTheUsersCopyAndRegistersItForThatUserOnly) {
    RegistryStore registry = Registry();
    ReadDatabasePath(kTitle, registry, shared_.string(), userData_.string());

    const fs::path copy = userData_ / "MORVAX.mdb";
    EXPECT_EQ(databasePath, copy.string());
    ASSERT_TRUE(fs::exists(copy));
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Contents(copy), Contents(shared_ / "MORVAX.mdb"));
    EXPECT_TRUE(OpenDatabase()) << "the copy is a database keyed as the program's";
    DatabaseConnection.Close();

    // Registered in the user's store, not in the machine's that every user reads.
    EXPECT_EQ(RegistryStore::InFolder((dir_ / "config").string()).ReadValue(kKey, "DatabasePath"),
              copy.string());
    EXPECT_FALSE(fs::exists(dir_ / "etc" / "registry.ini"));

    // The next start reads the key and copies nothing again.
    std::ofstream(copy, std::ios::app) << "the user's data";
    const std::string kept = Contents(copy);
    databasePath.clear();
    ReadDatabasePath(kTitle, registry, shared_.string(), userData_.string());
    EXPECT_EQ(databasePath, copy.string());
    EXPECT_EQ(Contents(copy), kept);
}

TEST_F(FirstStart, AnExistingFileIsNeverReplaced) {
    fs::create_directories(userData_);
    const fs::path mine = userData_ / "MORVAX.mdb";
    std::ofstream(mine) << "mine";
    RegistryStore registry = Registry();
    ReadDatabasePath(kTitle, registry, shared_.string(), userData_.string());
    EXPECT_EQ(Contents(mine), "mine");
    EXPECT_EQ(registry.ReadValue(kKey, "DatabasePath"), mine.string());

    // A link under the name is left as it is, even one that leads nowhere.
    const fs::path other = dir_ / "other" / "MORVAX.mdb";
    fs::create_directories(other.parent_path());
    fs::create_symlink(dir_ / "gone.mdb", other);
    EXPECT_FALSE(ProvideUserDatabase((shared_ / "MORVAX.mdb").string(), other.string()));
    EXPECT_TRUE(fs::is_symlink(other));
    EXPECT_FALSE(fs::exists(dir_ / "gone.mdb"));
}

TEST_F(FirstStart, WithoutTheSuppliedFileNothingIsRegisteredAndTheNextStartTriesAgain) {
    fs::rename(shared_ / "MORVAX.mdb", dir_ / "aside.mdb");
    RegistryStore registry = Registry();
    ReadDatabasePath(kTitle, registry, shared_.string(), userData_.string());
    EXPECT_FALSE(OpenDatabase());
    EXPECT_FALSE(registry.OpenKey(kKey));
    EXPECT_TRUE(fs::is_empty(userData_)) << "no half-made file is left";

    fs::rename(dir_ / "aside.mdb", shared_ / "MORVAX.mdb");
    ReadDatabasePath(kTitle, registry, shared_.string(), userData_.string());
    EXPECT_TRUE(OpenDatabase());
    EXPECT_EQ(registry.ReadValue(kKey, "DatabasePath"), (userData_ / "MORVAX.mdb").string());
}

TEST_F(FirstStart, AProgramBesideItsOwnFilesKeepsTheDatabaseThere) {
    RegistryStore registry = Registry();
    ReadDatabasePath(kTitle, registry, shared_.string(), "");
    EXPECT_EQ(databasePath, (shared_ / "MORVAX.mdb").string());
    EXPECT_FALSE(fs::exists(userData_));
    EXPECT_EQ(RegistryStore::InFolder((dir_ / "etc").string()).ReadValue(kKey, "DatabasePath"),
              databasePath);
}

}  // namespace
}  // namespace morvax
