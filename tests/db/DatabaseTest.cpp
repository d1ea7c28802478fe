// SPDX-License-Identifier: MIT
// Opening and closing database files, locking between connections, transactions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "store/ConnectString.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"

namespace morvax::db {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// A short busy timeout keeps the cases that expect SQLITE_BUSY quick.
constexpr std::chrono::milliseconds kShortWait{150};

// The PWD key matches in any case, its value runs to the next ';' so an '=' inside it is kept, and
// no PWD part gives an empty password.
TEST(PasswordFromConnect, ReadsThePwdPart) {
    struct Case {
        std::string_view connect, password;
    } cases[] = {
        {";PWD=qm48t2vxr9d", "qm48t2vxr9d"},
        {";pwd=secret;UID=admin", "secret"},
        {"DSN=x;PWD=a=b;", "a=b"},
        {";UID=admin", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PasswordFromConnect(c.connect), c.password) << c.connect;
    }
}

// Every way an open can fail leaves the object closed and the file as it was.
TEST(DatabaseOpen, FailuresLeaveNothingOpenAndNothingWritten) {
    TempFolder dir;
    const fs::path good = dir / "good.mdb";
    { Database db = test::CreateAndOpen(good); }

    struct Case {
        const char* what;
        // prepare runs inside the loop, so each case creates its file only when it is reached and
        // returns the path to open.
        std::function<fs::path()> prepare;
        std::string connect;
        int code;
    } cases[] = {
        {"missing file", [&] { return dir / "missing.mdb"; }, std::string(ConnectString),
         SQLITE_CANTOPEN},
        {"empty path", [] { return fs::path(); }, std::string(ConnectString), SQLITE_CANTOPEN},
        {"wrong password", [&] { return good; }, ";PWD=qm48t2vxr9e", SQLITE_NOTADB},
        {"no password", [&] { return good; }, "", SQLITE_NOTADB},
        {"text file",
         [&] {
             // Plain text where a database is expected fails as SQLITE_NOTADB.
             std::ofstream(dir / "notes.mdb") << "Este archivo no es una base de datos.\n";
             return dir / "notes.mdb";
         },
         std::string(ConnectString), SQLITE_NOTADB},
        {"empty file",
         [&] {
             // A zero-byte file is also refused with SQLITE_NOTADB rather than being opened as a
             // new database.
             std::ofstream(dir / "empty.mdb").flush();
             return dir / "empty.mdb";
         },
         std::string(ConnectString), SQLITE_NOTADB},
        {"read-only file",
         [&] {
             // A copy of a good file with every write bit removed; Open asks for write access, so
             // it fails with SQLITE_READONLY.
             fs::copy_file(good, dir / "readonly.mdb");
             fs::permissions(
                 dir / "readonly.mdb",
                 fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                 fs::perm_options::remove);
             return dir / "readonly.mdb";
         },
         std::string(ConnectString), SQLITE_READONLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path path = c.prepare();
        // Recorded before the open so the checks below prove the open neither created nor removed
        // the file nor changed its bytes.
        bool existed = fs::exists(path);
        std::string before = existed ? test::FileBytes(path) : "";
        Database db;
        try {
            db.Open(path, c.connect);
            ADD_FAILURE() << "opened";
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), c.code) << error.description();
        }
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(fs::exists(path), existed);
        if (existed) {
            EXPECT_EQ(test::FileBytes(path), before);
        }
        // A failed open must not leave a rollback journal behind either.
        EXPECT_FALSE(fs::exists(path.string() + "-journal"));
    }
}

TEST(DatabaseOpen, FileLockedByAnotherConnectionFailsAfterTheBusyTimeout) {
    TempFolder dir;
    const fs::path path = dir / "locked.mdb";
    Database holder = test::CreateAndOpen(path);
    // holder keeps an exclusive transaction open; Open has to read the file to check the key, so
    // it waits kShortWait and fails with SQLITE_BUSY.
    holder.ExecuteNative("BEGIN EXCLUSIVE; INSERT INTO dominios VALUES ('a.com')");

    Database db;
    try {
        db.Open(path, ConnectString, {.busyTimeout = kShortWait});
        ADD_FAILURE() << "opened a locked file";
    } catch (const DbError& error) {
        EXPECT_EQ(error.code(), SQLITE_BUSY) << error.description();
    }
    EXPECT_FALSE(db.IsOpen());

    // Rolling back drops the lock; the same Database object that failed before now opens, so a
    // failed Open leaves it reusable.
    holder.Rollback();
    db.Open(path, ConnectString, {.busyTimeout = kShortWait});
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(db.Path(), path);
}

// The same through another process: the sqlcipher shell holding an exclusive lock.
TEST(DatabaseOpen, FileLockedByAnotherProcessFailsAfterTheBusyTimeout) {
    if (std::system("command -v sqlcipher > /dev/null") != 0) {
        GTEST_SKIP() << "the sqlcipher shell is not installed";
    }
    TempFolder dir;
    const fs::path path = dir / "locked.mdb";
    { Database db = test::CreateAndOpen(path); }
    // Opened for writing: the test feeds the shell's input and discards its output, and keeping
    // the pipe open keeps the shell and its transaction alive.
    FILE* shell = popen(("sqlcipher '" + path.string() + "' > /dev/null 2>&1").c_str(), "w");
    ASSERT_NE(shell, nullptr);
    // The shell waits for our checking reads instead of giving up its BEGIN.
    std::fputs(
        "PRAGMA key='qm48t2vxr9d';\nPRAGMA cipher_page_size = 4096;\n.timeout 20000\n"
        "BEGIN EXCLUSIVE;\n"
        "INSERT INTO dominios VALUES ('x.com');\n",
        shell);
    // Flushed so the shell receives the commands now, while the pipe stays open.
    std::fflush(shell);

    int code = 0;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The shell may not hold the lock yet, so the test keeps opening until one attempt fails with
    // SQLITE_BUSY or 20 seconds pass.
    while (code != SQLITE_BUSY && std::chrono::steady_clock::now() < giveUp) {
        Database db;
        try {
            db.Open(path, ConnectString, {.busyTimeout = kShortWait});
            db.Close();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // not locked yet
        } catch (const DbError& error) {
            code = error.code();
        }
    }
    EXPECT_EQ(code, SQLITE_BUSY);

    // Closing the pipe ends the shell's input; its uncommitted insert is discarded, so dominios
    // stays empty.
    pclose(shell);  // the shell ends without committing
    Database db;
    db.Open(path, ConnectString, {.busyTimeout = kShortWait});
    EXPECT_EQ(test::QueryValue(db, "SELECT count(*) FROM dominios"), "0");
}

TEST(DatabaseOpen, UsesARollbackJournalWithFullSync) {
    TempFolder dir;
    Database db = test::CreateAndOpen(dir / "m.mdb");
    // "delete" removes the journal after each commit; synchronous 2 is FULL.
    EXPECT_EQ(test::QueryValue(db, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(test::QueryValue(db, "PRAGMA synchronous"), "2");
}

TEST(DatabaseOpen, AWalFileIsTurnedBackToARollbackJournal) {
    TempFolder dir;
    const fs::path path = dir / "m.mdb";
    {
        Database db = test::CreateAndOpen(path);
        // The WAL mode is recorded in the file, so the next open sees it; Open must switch back to
        // a rollback journal and remove the -wal file.
        db.ExecuteNative("PRAGMA journal_mode = WAL");
        ASSERT_EQ(test::QueryValue(db, "PRAGMA journal_mode"), "wal");
    }
    Database db;
    db.Open(path, ConnectString);
    EXPECT_EQ(test::QueryValue(db, "PRAGMA journal_mode"), "delete");
    EXPECT_FALSE(fs::exists(path.string() + "-wal"));
}

TEST(DatabaseClose, ReleasesTheFileForOtherConnections) {
    TempFolder dir;
    const fs::path path = dir / "m.mdb";
    Database db = test::CreateAndOpen(path);
    Recordset set = Recordset::OpenQuery(db, "SELECT * FROM domains");
    ASSERT_FALSE(set.IsEOF());  // holds a read lock while it stands on a row
    set.Close();
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    // After Close the handle is null and any later use must throw DbError.
    EXPECT_EQ(db.Handle(), nullptr);

    Database other;
    other.Open(path, ConnectString, {.busyTimeout = kShortWait});
    // BEGIN EXCLUSIVE succeeds only if the closed connection and its row set left no lock behind.
    other.ExecuteNative("BEGIN EXCLUSIVE; COMMIT");
    EXPECT_THROW(db.Execute("DELETE FROM dominios"), DbError);
}

TEST(DatabaseClose, ARowSetLeftOpenFailsInsteadOfUsingAClosedHandle) {
    TempFolder dir;
    Database db = test::CreateAndOpen(dir / "m.mdb");
    Recordset set = Recordset::OpenTable(db, "domains");
    db.Close();
    try {
        // The row set outlives its Database; moving it must fail with SQLITE_MISUSE instead of
        // touching the freed handle.
        set.MoveNext();
        ADD_FAILURE() << "moved on a closed database";
    } catch (const DbError& error) {
        EXPECT_EQ(error.code(), SQLITE_MISUSE);
    }
}

// A commit waits while another connection reads, instead of failing at once.
TEST(DatabaseLocking, ACommitWaitsForAReaderToFinish) {
    TempFolder dir;
    const fs::path path = dir / "m.mdb";
    Database reader = test::CreateAndOpen(path);
    Database writer;
    // Ten seconds is far above the 300 ms the reader keeps its lock, so the commit waits instead
    // of failing.
    writer.Open(path, ConnectString, {.busyTimeout = std::chrono::seconds(10)});

    Statement read(reader, "SELECT domain FROM domains");
    ASSERT_TRUE(read.Step());  // shared lock held until the statement is reset
    // Another thread resets the reading statement after 300 ms, releasing the shared lock the
    // commit needs.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        read.Reset();
    });
    {
        Transaction transaction(writer);
        writer.Execute("INSERT INTO dominios (dominio) VALUES ('a.com')");
        // The commit needs an exclusive lock, which the engine grants only once the reader's
        // shared lock is gone.
        EXPECT_NO_THROW(transaction.Commit());
    }
    release.join();
    EXPECT_EQ(test::QueryValue(reader, "SELECT count(*) FROM dominios"), "1");
}

TEST(DatabaseLocking, AWriterGivesUpAfterItsBusyTimeout) {
    TempFolder dir;
    const fs::path path = dir / "m.mdb";
    Database first = test::CreateAndOpen(path);
    Database second;
    second.Open(path, ConnectString, {.busyTimeout = kShortWait});
    // The Transaction constructor starts the write transaction itself, so the blocked one fails in
    // its constructor with SQLITE_BUSY.
    Transaction holding(first);
    try {
        Transaction blocked(second);
        ADD_FAILURE() << "two write transactions at once";
    } catch (const DbError& error) {
        EXPECT_EQ(error.code(), SQLITE_BUSY);
    }
}

TEST(Transaction, RollsBackUnlessCommitted) {
    TempFolder dir;
    Database db = test::CreateAndOpen(dir / "m.mdb");
    {
        // Leaving scope without Commit rolls the insert back and ends the transaction.
        Transaction transaction(db);
        db.Execute("INSERT INTO usuarios (usuario) VALUES ('ana')");
        EXPECT_TRUE(db.InTransaction());
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(test::QueryValue(db, "SELECT count(*) FROM usuarios"), "0");
    {
        Transaction transaction(db);
        db.Execute("INSERT INTO usuarios (usuario) VALUES ('ana')");
        transaction.Commit();
    }
    EXPECT_EQ(test::QueryValue(db, "SELECT count(*) FROM usuarios"), "1");
}

TEST(Transaction, ARolledBackSavepointKeepsTheRestOfTheTransaction) {
    TempFolder dir;
    Database db = test::CreateAndOpen(dir / "m.mdb");
    Transaction transaction(db);
    db.Execute("INSERT INTO usuarios (usuario) VALUES ('ana')");
    {
        // Destroyed without Release, the savepoint undoes only its own insert; the released one
        // below keeps its row.
        Savepoint savepoint(db);
        db.Execute("INSERT INTO usuarios (usuario) VALUES ('luis')");
    }
    {
        Savepoint savepoint(db);
        db.Execute("INSERT INTO usuarios (usuario) VALUES ('eva')");
        savepoint.Release();
    }
    transaction.Commit();
    EXPECT_EQ(test::QueryValue(db, "SELECT group_concat(usuario, ',') FROM usuarios"), "ana,eva");
}

TEST(DatabaseExecute, TranslatesJetStatements) {
    TempFolder dir;
    Database db = test::CreateAndOpen(dir / "m.mdb");
    // Jet brackets and #month/day/year# literals are translated: #03/07/2006 14:05:09# is 7 March
    // 2006 at 14:05:09 and #3/8/2006# is 8 March at midnight.
    db.Execute("UPDATE [reportdates] SET [start] = #03/07/2006 14:05:09#, [end] = #3/8/2006#");
    Recordset set = Recordset::OpenTable(db, "reportdates");
    EXPECT_EQ(std::get<DateTime>(set.GetField("start")), DateTime::FromParts(2006, 3, 7, 14, 5, 9));
    EXPECT_EQ(std::get<DateTime>(set.GetField("end")), DateTime::FromParts(2006, 3, 8, 0, 0, 0));
}

TEST(DatabaseCreate, RefusesAnExistingFile) {
    TempFolder dir;
    // Create must refuse an existing file with kDatabaseExists and leave its bytes as they were.
    std::ofstream(dir / "x.mdb") << "datos";
    try {
        Database db = Database::Create(dir / "x.mdb", ConnectString);
        ADD_FAILURE() << "created over a file";
    } catch (const DbError& error) {
        EXPECT_EQ(error.code(), kDatabaseExists);
    }
    EXPECT_EQ(test::FileBytes(dir / "x.mdb"), "datos");
}

}  // namespace
}  // namespace morvax::db
