// SPDX-License-Identifier: MIT
// The registry stand-in: values survive a reload, names ignore case, a key may exist without
// values, and a machine store that cannot be written sends writes to the user's store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/RegistryStore.h"
#include "tests/support/TestFolder.h"

namespace morvax {
namespace {

namespace fs = std::filesystem;

class RegistryStoreTest : public ::testing::Test {
  protected:
    const test::TempFolder folder_{"morvax-reg"};
    const fs::path dir_ = folder_.Path();
    const std::string key_ = "Software\\Vornakitema\\MORVAX - Bitácoras SENDMAIL";
};

TEST_F(RegistryStoreTest, ValuesSurviveAReloadAndNamesIgnoreCase) {
    RegistryStore store = RegistryStore::InFolder(dir_.string());
    EXPECT_FALSE(store.OpenKey(key_));
    EXPECT_FALSE(store.ReadValue(key_, "DatabasePath"));
    ASSERT_TRUE(store.WriteValue(key_, "DatabasePath", "/datos/MORVAX.mdb"));
    ASSERT_TRUE(store.WriteValue(key_, "Other", "x=y"));
    ASSERT_TRUE(store.WriteValue(key_, "databasepath", "/otros/MORVAX.mdb"));

    const RegistryStore again = RegistryStore::InFolder(dir_.string());
    EXPECT_TRUE(again.OpenKey("software\\vornakitema\\MORVAX - Bitácoras SENDMAIL"));
    EXPECT_EQ(again.ReadValue(key_, "DATABASEPATH"), "/otros/MORVAX.mdb");
    EXPECT_EQ(again.ReadValue(key_, "Other"), "x=y");
    RegistryStore writer = RegistryStore::InFolder(dir_.string());
    EXPECT_FALSE(writer.WriteValue(key_, "DatabasePath", "two\nlines"));
    EXPECT_EQ(writer.ReadValue(key_, "DatabasePath"), "/otros/MORVAX.mdb");
}

TEST_F(RegistryStoreTest, KeyWithoutValue) {
    RegistryStore store = RegistryStore::InFolder(dir_.string());
    ASSERT_TRUE(store.CreateKey(key_));
    EXPECT_TRUE(store.OpenKey(key_));
    EXPECT_FALSE(store.ReadValue(key_, "DatabasePath"));
}

TEST_F(RegistryStoreTest, UnwritableMachineStoreFallsBackToTheUserStore) {
    // A plain file where the machine store's folder should be makes it unwritable, even for
    // root.
    std::ofstream(dir_ / "machine") << "not a folder";
    RegistryStore store =
        RegistryStore::Layered((dir_ / "user").string(), (dir_ / "machine").string());
    ASSERT_TRUE(store.WriteValue(key_, "DatabasePath", "/u/MORVAX.mdb"));
    EXPECT_TRUE(fs::exists(dir_ / "user" / "registry.ini"));
    EXPECT_EQ(store.ReadValue(key_, "DatabasePath"), "/u/MORVAX.mdb");

    // Once the machine store can be written, a key the user's store holds stays there, so a
    // read after a write always finds the new value; a new key goes to the machine store.
    fs::remove(dir_ / "machine");
    ASSERT_TRUE(store.WriteValue(key_, "DatabasePath", "/m/MORVAX.mdb"));
    EXPECT_EQ(store.ReadValue(key_, "DatabasePath"), "/m/MORVAX.mdb");
    EXPECT_FALSE(fs::exists(dir_ / "machine" / "registry.ini"));
    ASSERT_TRUE(store.WriteValue("Software\\Otra", "Valor", "1"));
    EXPECT_TRUE(fs::exists(dir_ / "machine" / "registry.ini"));
}

}  // namespace
}  // namespace morvax
