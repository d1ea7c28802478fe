// SPDX-License-Identifier: MIT
// Page encryption with cached contexts: files stay readable both ways with the stock engine
// (the sqlcipher shell, as an outside reader of the database would use it).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "db/Compact.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Statement.h"
#include "db/cipher/CipherProvider.h"
#include "store/ConnectString.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"

namespace morvax::db {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Runs the stock sqlcipher shell on `file` with `script` on its input; its output.
std::string Shell(const fs::path& file, const std::string& script) {
    const fs::path input = file.string() + ".sql";
    {
        std::FILE* f = std::fopen(input.c_str(), "w");
        EXPECT_NE(f, nullptr);
        std::fputs(("PRAGMA key = 'qm48t2vxr9d';\n" + script).c_str(), f);
        std::fclose(f);
    }
    const std::string command =
        "sqlcipher -batch '" + file.string() + "' < '" + input.string() + "' 2>&1";
    test::CommandResult run = test::RunCommand(command);
    EXPECT_EQ(run.status, 0) << run.output;
    fs::remove(input);
    return std::move(run.output);
}

long long Count(Database& db, const std::string& sql) {
    Statement s(db, sql);
    EXPECT_TRUE(s.Step());
    return s.ColumnInt(0);
}

TEST(CachedCipherContexts, FilesStayReadableByTheStockEngineBothWays) {
    TempFolder dir;
    const fs::path file = dir / "shared.mdb";
    // Written by the stock engine: a few hundred pages of rows and an index.
    Shell(file,
          "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);\n"
          "CREATE INDEX t_v ON t (v);\n"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)\n"
          "INSERT INTO t (v) SELECT printf('%08d-%s', i, hex(randomblob(24))) FROM n;\n");

    {
        Database db;
        db.Open(file, ConnectString);
        EXPECT_TRUE(CachedCipherContextsActive());
        EXPECT_EQ(Count(db, "SELECT count(*) FROM t WHERE v LIKE '000001*'"), 100);
        EXPECT_EQ(Count(db, "SELECT count(*) FROM t"), 3000);
        // Rewrites existing pages and adds new ones.
        db.ExecuteNative(
            "UPDATE t SET v = v || '-x' WHERE id % 7 = 0;"
            "WITH RECURSIVE n(i) AS (SELECT 3001 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
            "INSERT INTO t (v) SELECT printf('%08d-%s', i, hex(randomblob(24))) FROM n;");
    }
    const std::string out = Shell(file,
                                  "PRAGMA integrity_check;\n"
                                  "SELECT count(*), sum(v LIKE '%-x') FROM t;\n");
    EXPECT_EQ(out, "ok\n5000|428\n");

    // A wrong key is still refused at the first read.
    Database wrong;
    EXPECT_ANY_THROW(wrong.Open(file, ";PWD=otra"));
}

// A function of this program, for a table entry that points elsewhere.
void Elsewhere() {}

// The entries are replaced only in the table the engine's OpenSSL backend fills, in the
// engine's library: one entry moved, swapped or pointing into this program refuses it.
TEST(CachedCipherContexts, OnlyTheEnginesOwnOpenSslTableIsReplaced) {
    const std::optional<detail::ProviderTable> stock = detail::StockOpenSslTable();
    ASSERT_TRUE(stock.has_value());
    EXPECT_TRUE(detail::IsStockOpenSslTable(*stock));
    for (std::size_t i = 0; i < stock->size(); ++i) {
        SCOPED_TRACE(i);
        detail::ProviderTable elsewhere = *stock;
        elsewhere[i] = &Elsewhere;
        EXPECT_FALSE(detail::IsStockOpenSslTable(elsewhere));
        detail::ProviderTable swapped = *stock;
        std::swap(swapped[i], swapped[(i + 1) % swapped.size()]);
        EXPECT_FALSE(detail::IsStockOpenSslTable(swapped));
    }
}

// A forked child starts with a copy of its parent's buffer of random bytes and must throw it
// away: the salt of a new file (its first 16 bytes) is the next draw in both.
TEST(CachedCipherContexts, AForkedChildDrawsOtherRandomBytesThanItsParent) {
    TempFolder dir;
    Database::Create(dir / "before.mdb", ConnectString).Close();  // the buffer partly used
    ASSERT_TRUE(CachedCipherContextsActive());
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        try {
            Database::Create(dir / "child.mdb", ConnectString).Close();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    Database::Create(dir / "parent.mdb", ConnectString).Close();
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(test::FileBytes(dir / "child.mdb").substr(0, 16),
              test::FileBytes(dir / "parent.mdb").substr(0, 16));
}

TEST(CachedCipherContexts, RememberedKeysBelongToTheirPasswordAndFile) {
    TempFolder dir;
    const fs::path first = dir / "first.mdb";
    const fs::path second = dir / "second.mdb";
    Shell(first, "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('uno');\n");
    Shell(second, "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('dos'), ('tres');\n");
    // Keyed again and again, at the same time too: every connection reads its own file.
    Database a;
    Database b;
    Database c;
    a.Open(first, ConnectString);
    b.Open(first, ConnectString, {.readOnly = true});
    c.Open(second, ConnectString);
    EXPECT_EQ(Count(a, "SELECT count(*) FROM t"), 1);
    EXPECT_EQ(Count(b, "SELECT count(*) FROM t"), 1);
    EXPECT_EQ(Count(c, "SELECT count(*) FROM t"), 2);
    // A key derived before does not open the file for another password.
    Database wrong;
    EXPECT_ANY_THROW(wrong.Open(first, ";PWD=qm48t2vxr9e"));
    EXPECT_ANY_THROW(wrong.Open(second, ";PWD=qm48t2vxr9"));
}

// The shell writes the engine's default 1 KB pages, as files of earlier versions have them;
// ours are made with 4 KB pages. The older files still open, for the right password only, and
// compaction rewrites them with the larger pages.
TEST(CachedCipherContexts, FilesOfOneKilobytePagesStillOpenAndCompactToTheLargerPages) {
    TempFolder dir;
    const fs::path old = dir / "old.mdb";
    const fs::path compacted = dir / "old.mdb$$$";
    Shell(old,
          "CREATE TABLE t (v TEXT);\n"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)\n"
          "INSERT INTO t (v) SELECT hex(randomblob(40)) FROM n;\n");
    {
        Database wrong;
        EXPECT_THROW(wrong.Open(old, ";PWD=otra"), DbError);
        Database db;
        db.Open(old, ConnectString, {.readOnly = true});
        EXPECT_EQ(Count(db, "SELECT count(*) FROM t"), 500);
    }
    CompactDatabase(old, compacted, CompactLocale, ConnectString);
    Database copy;
    copy.Open(compacted, ConnectString);
    EXPECT_EQ(Count(copy, "SELECT count(*) FROM t"), 500);
    copy.Close();
    // The stock engine reads the copy only when told its page size.
    EXPECT_EQ(Shell(compacted, "PRAGMA cipher_page_size = 4096;\nSELECT count(*) FROM t;\n"),
              "500\n");
}

// A write cut short leaves changed pages in the file and their old contents in the journal; the
// next open puts them back, in files of either page size (the journal names its own).
TEST(CachedCipherContexts, AWriteCutShortIsRolledBackInFilesOfEitherPageSize) {
    for (int pageSize : {1024, 4096}) {
        SCOPED_TRACE(pageSize);
        TempFolder dir;
        const fs::path file = dir / "file.mdb";
        const fs::path cut = dir / "cut.mdb";
        const std::string size = "PRAGMA cipher_page_size = " + std::to_string(pageSize) + ";\n";
        Shell(file,
              size +
                  "CREATE TABLE t (v TEXT);\n"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)\n"
                  "INSERT INTO t (v) SELECT hex(randomblob(40)) FROM n;\n");
        // A small page cache spills the changed pages into the file before the commit; the
        // copy taken then is what a crash would leave.
        Shell(file, size + "PRAGMA cache_size = 5;\nBEGIN;\nUPDATE t SET v = 'x';\n.system cp '" +
                        file.string() + "' '" + cut.string() + "'\n.system cp '" + file.string() +
                        "-journal' '" + cut.string() + "-journal'\nROLLBACK;\n");
        ASSERT_TRUE(fs::exists(cut.string() + "-journal"));
        ASSERT_NE(test::FileBytes(cut), test::FileBytes(file));

        Database db;
        db.Open(cut, ConnectString);
        EXPECT_EQ(Count(db, "SELECT count(*) FROM t WHERE v = 'x'"), 0);
        EXPECT_EQ(Count(db, "SELECT count(*) FROM t"), 3000);
        db.Close();
        EXPECT_FALSE(fs::exists(cut.string() + "-journal"));
        EXPECT_EQ(Shell(cut, size + "PRAGMA integrity_check;\n"), "ok\n");
    }
}

}  // namespace
}  // namespace morvax::db
