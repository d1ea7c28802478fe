// SPDX-License-Identifier: MIT
// Compaction: the copy keeps everything, including the file's owner and mode, the source stays
// as it was, failures leave no file; new files are for their owner only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "db/Compact.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/Transaction.h"
#include "store/ConnectString.h"
#include "store/DomainNames.h"
#include "store/Schema.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"

namespace morvax::db {
namespace {

namespace fs = std::filesystem;
using test::QueryValue;
using test::TempFolder;

// Fixture whose SetUp leaves source holding 100 messages, one row in usuarios, free pages and an
// emails counter of 2000; each test compacts source into target, both in a fresh temporary folder.
class CompactTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Database db = test::CreateAndOpen(source);
        Transaction transaction(db);
        for (int i = 0; i < 2000; ++i) {
            // Message i gets size i and a date i seconds after the first, so the 100 rows kept
            // (email_id 1 to 100, i from 0 to 99) sum their sizes to 4950.
            test::AddMessage(db, "k" + std::to_string(i), "ana@empresa.cu", i,
                             DateTime::FromParts(2006, 3, 7, 0, 0, 0).AddSeconds(i),
                             {"luis@x.com"});
        }
        // Deleting the newest rows leaves free pages and an AUTOINCREMENT counter (2000)
        // above the largest email_id still stored.
        db.ExecuteNative(
            "DELETE FROM emails WHERE email_id > 100; DELETE FROM rcpts WHERE "
            "email_id > 100; INSERT INTO usuarios VALUES ('ana')");
        // Without this Commit the Transaction would roll the rows back when it leaves scope, and
        // compaction would see an empty source.
        transaction.Commit();
    }

    // Declared before source and target because members are initialised in declaration order and
    // both paths are built from dir.
    TempFolder dir;
    fs::path source = dir / "MORVAX.mdb";
    // The copy is built under this name plus ".building"; the tests check that file is gone after
    // success and after failure.
    fs::path target = dir / "MORVAX.mdb$$$";
};

TEST_F(CompactTest, TheCopyKeepsRowsCountersAndVersion) {
    // Byte snapshot of the source, to prove compaction reads it without writing to it.
    const std::string before = test::FileBytes(source);
    CompactDatabase(source, target, CompactLocale, ConnectString);

    EXPECT_EQ(test::FileBytes(source), before);
    // Smaller because the free pages left by the deleted rows are not carried into the copy.
    EXPECT_LT(fs::file_size(target), fs::file_size(source));
    EXPECT_FALSE(fs::exists(dir / "MORVAX.mdb$$$.building"));

    Database copy;
    copy.Open(target, ConnectString);
    EXPECT_EQ(QueryValue(copy, "PRAGMA user_version"), std::to_string(store::kSchemaVersion));
    // The counter stays at 2000, not the 100 that the largest stored email_id would give.
    EXPECT_EQ(QueryValue(copy, "SELECT seq FROM sqlite_sequence WHERE name = 'emails'"), "2000");
    EXPECT_EQ(QueryValue(copy, "SELECT count(*) || '/' || sum(size) FROM emails"), "100/4950");
    EXPECT_EQ(QueryValue(copy, "SELECT count(*) FROM mensajes"), "100");
    EXPECT_EQ(QueryValue(copy, "SELECT usuario FROM usuarios"), "ana");
    EXPECT_EQ(QueryValue(copy, "SELECT count(*) FROM domains"),
              std::to_string(store::DomainNames().size()));
    Database original;
    original.Open(source, ConnectString);
    // Both schemas are compared as one string of every sqlite_master entry sorted by name, so
    // tables, indexes, views and triggers must match text for text.
    EXPECT_EQ(QueryValue(copy,
                         "SELECT group_concat(type || ':' || name || ':' || ifnull(sql, ''))"
                         " FROM (SELECT * FROM sqlite_master ORDER BY name)"),
              QueryValue(original,
                         "SELECT group_concat(type || ':' || name || ':' || "
                         "ifnull(sql, '')) FROM (SELECT * FROM sqlite_master ORDER BY "
                         "name)"));

    Recordset emails = Recordset::OpenTable(copy, "emails");
    emails.AddNew();
    // A new row takes 2001, one past the kept counter, so no deleted id is handed out again.
    EXPECT_EQ(std::get<std::int32_t>(emails.GetField("email_id")), 2001);
    // Still a named query with its Jet text and working view.
    EXPECT_EQ(QueryValue(copy, "SELECT sql FROM querydefs WHERE name = 'MensajesPorPaises'"),
              store::InitialReportQueries()[4].sql);
    EXPECT_NO_THROW((void)Recordset::OpenQuery(copy, "SELECT * FROM MensajesPorPaises"));
}

TEST_F(CompactTest, ATargetThatExistsIsNeverReplaced) {
    // A file already at the target must make compaction fail with kDatabaseExists and keep its
    // bytes.
    std::ofstream(target) << "leftover";
    try {
        CompactDatabase(source, target, CompactLocale, ConnectString);
        ADD_FAILURE();
    } catch (const DbError& error) {
        EXPECT_EQ(error.code(), kDatabaseExists);
    }
    EXPECT_EQ(test::FileBytes(target), "leftover");
}

// Each case must fail with its engine code and leave neither the target nor its ".building" file.
TEST_F(CompactTest, AFailureLeavesNoTarget) {
    struct Case {
        const char* what;
        fs::path from, to;
        std::string connect;
        int code;
    } cases[] = {
        {"wrong password", source, target, ";PWD=otra", SQLITE_NOTADB},
        {"missing source", dir / "nada.mdb", target, std::string(ConnectString), SQLITE_CANTOPEN},
        {"missing target folder", source, dir / "nada" / "copia.mdb", std::string(ConnectString),
         SQLITE_CANTOPEN},
    };
    for (const Case& c : cases) {
        try {
            CompactDatabase(c.from, c.to, CompactLocale, c.connect);
            ADD_FAILURE() << c.what;
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), c.code) << c.what << ": " << error.description();
        }
        EXPECT_FALSE(fs::exists(c.to)) << c.what;
        EXPECT_FALSE(fs::exists(c.to.string() + ".building")) << c.what;
    }
}

// On failure the EXPECT records it and a zeroed stat is still returned, so the caller's checks
// fail instead of crashing.
struct stat Stat(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

TEST_F(CompactTest, TheCopyHasTheOwnerAndModeOfItsSource) {
    // Only root may chown the source; otherwise the copy must belong to the effective user and the
    // group is not checked.
    const bool root = ::geteuid() == 0;
    struct Case {
        mode_t mode;
        uid_t uid;  // given only as root
        gid_t gid;
    } cases[] = {{0600, 4242, 4343}, {0640, 0, 4343}, {0604, 4242, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case starts without a target, since compaction refuses one that exists.
        fs::remove(target);
        ASSERT_EQ(::chmod(source.c_str(), c.mode), 0);
        if (root) {
            ASSERT_EQ(::chown(source.c_str(), c.uid, c.gid), 0);
        }
        CompactDatabase(source, target, CompactLocale, ConnectString);
        const struct stat copy = Stat(target);
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
        EXPECT_EQ(copy.st_mode & 07777, c.mode);
        EXPECT_EQ(copy.st_uid, root ? c.uid : ::geteuid());
        if (root) {
            EXPECT_EQ(copy.st_gid, c.gid);
        }
    }
}

TEST(NewDatabaseFile, IsForItsOwnerOnlyWhateverTheUmask) {
    TempFolder dir;
    // A zero umask masks nothing, so a 0600 result must come from the creating code itself; the
    // old mask is put back afterward.
    const mode_t umask = ::umask(0);
    Database::Create(dir / "created.mdb", ConnectString).Close();
    store::CreateDatabaseFile(dir / "supplied.mdb", ConnectString);  // what mkdb writes
    ::umask(umask);
    EXPECT_EQ(Stat(dir / "created.mdb").st_mode & 0777, 0600u);
    EXPECT_EQ(Stat(dir / "supplied.mdb").st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace morvax::db
