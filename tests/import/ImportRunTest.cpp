// SPDX-License-Identifier: MIT
// Import runs into a real database file: the rows stored for each message, repeated imports,
// files that are refused, and a disk that fills up in the middle of a file.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Statement.h"
#include "import/ImportProgress.h"
#include "import/ImportRun.h"
#include "platform/UserPrompts.h"
#include "resources/Placeholders.h"
#include "resources/Texts.h"
#include "store/ConnectString.h"
#include "store/DateRange.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"

namespace morvax {
namespace {

namespace fs = std::filesystem;

DateTime FixedNow() {
    return DateTime::FromParts(2026, 6, 1, 12, 0, 0);
}

// Remembers what the run showed.
class RecordingProgress : public ImportProgress {
  public:
    void OnFileStarted(std::string_view caption) override { captions.emplace_back(caption); }
    void OnFileChecked(long long total) override { totals.push_back(total); }
    void OnLine(long long processed) override { lastLine = processed; }
    void OnCounts(long long stored, long long repeated) override {
        lastStored = stored;
        lastRepeated = repeated;
    }
    void OnFileSummary(long long read, long long unreadable, long long undated) override {
        summaries.push_back({read, unreadable, undated});
    }
    void OnFileFinished(long long s, long long r) override { finished.emplace_back(s, r); }
    void OnRunFinished() override { ++runsFinished; }

    std::vector<std::string> captions;
    std::vector<long long> totals;
    std::vector<std::pair<long long, long long>> finished;
    std::vector<std::array<long long, 3>> summaries;
    long long lastLine = 0, lastStored = 0, lastRepeated = 0;
    int runsFinished = 0;
};

// Three messages: q1 to two recipients, q2 from a local user without host to one, q3 without
// "size=" and "msgid=". q4 never completes.
const char* kLog =
    "Jan  5 10:00:00 mx sendmail[1]: q1: from=<Ana@Remoto.ES>, size=120, class=0, nrcpts=2, "
    "msgid=<m1@remoto.es>, proto=ESMTP, relay=remoto.es\n"
    "Jan  5 10:00:01 mx kernel: unrelated line\n"
    "Jan  5 10:00:02 mx sendmail[2]: q1: to=<luis@ejemplo.cu>,<eva@ejemplo.cu>, "
    "delay=00:00:02, xdelay=00:00:01, mailer=esmtp, pri=1, relay=ejemplo.cu, dsn=2.0.0, "
    "stat=Sent (ok)\n"
    "Jan  5 10:01:00 mx sendmail[3]: q2: from=root, size=99, class=0, nrcpts=1, msgid=<m2@mx>, "
    "proto=local\n"
    "Jan  5 10:01:01 mx sendmail[3]: q2: to=<jefe@empresa.com.mx>, delay=00:00:01, "
    "xdelay=00:00:01, mailer=esmtp, pri=1, relay=empresa.com.mx, dsn=2.0.0, stat=Sent (ok)\n"
    "Jan  5 10:02:00 mx sendmail[4]: q3: from=<x@y.de>, class=0, nrcpts=1, proto=ESMTP\n"
    "Jan  5 10:02:01 mx sendmail[4]: q3: to=pepe, delay=00:00:00, xdelay=00:00:00, "
    "mailer=local, pri=1, dsn=2.0.0, stat=Sent\n"
    "Jan  5 10:03:00 mx sendmail[5]: q4: from=<x@y.de>, size=5, class=0, nrcpts=2, msgid=<z>, "
    "proto=ESMTP\n"
    "Jan  5 10:03:01 mx sendmail[5]: q4: to=<a@b.c>, delay=00:00:00, xdelay=00:00:00, "
    "mailer=esmtp, pri=1, dsn=4.0.0, stat=Deferred: Connection refused\n";

// `count` messages q0, q1, ... each delivered to two recipients on one line.
std::string TwoRecipientMessages(int count) {
    std::string log;
    for (int i = 0; i < count; ++i) {
        const std::string q = "q" + std::to_string(i);
        log += "Jan  5 10:00:00 mx sendmail[1]: " + q +
               ": from=<a@b.cu>, size=10, class=0, nrcpts=2, msgid=<" + q + ">, proto=ESMTP\n";
        log += "Jan  5 10:00:01 mx sendmail[1]: " + q +
               ": to=<c@d.cu>,<e@f.cu>, delay=00:00:01, xdelay=00:00:01, mailer=esmtp, pri=1, "
               "dsn=2.0.0, stat=Sent\n";
    }
    return log;
}

class ImportRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = test::FreshTestFolder("morvax-import");
        dbPath_ = dir_ / "MORVAX.mdb";
        test::CreateTestDatabase(dbPath_);
        db_.Open(dbPath_, ConnectString);
    }
    void TearDown() override {
        db_.Close();
        fs::remove_all(dir_);
    }

    std::string WriteLog(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    ImportTotals Run(const std::vector<std::string>& files) {
        return RunImport(files, db_, progress_, prompts_, "morvax", FixedNow);
    }

    long long Count(const std::string& sql) {
        db::Statement s(db_, sql);
        EXPECT_TRUE(s.Step());
        return s.ColumnInt(0);
    }

    fs::path dir_, dbPath_;
    db::Database db_;
    RecordingProgress progress_;
    RecordingPrompts prompts_;
};

TEST_F(ImportRunTest, StoresEachCompleteMessageWithItsRecipients) {
    const std::string log = WriteLog("maillog", kLog);
    const ImportTotals totals = Run({log});
    EXPECT_EQ(totals.stored, 3);
    EXPECT_EQ(totals.repeated, 0);
    EXPECT_EQ(totals.filesImported, 1);
    EXPECT_TRUE(prompts_.prompts.empty());

    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts"), 4);
    // Each recipient row points at its message.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts r JOIN emails e ON e.email_id = r.email_id "
                    "WHERE e.checksum = 'q1<m1@remoto.es>'"),
              2);

    db::Statement q1(db_,
                     "SELECT from_user, from_host, from_domain, size, date FROM emails "
                     "WHERE checksum = 'q1<m1@remoto.es>'");
    ASSERT_TRUE(q1.Step());
    EXPECT_EQ(q1.ColumnText(0), "ana");
    EXPECT_EQ(q1.ColumnText(1), "remoto.es");
    EXPECT_EQ(q1.ColumnText(2), "es");
    EXPECT_EQ(q1.ColumnInt(3), 120);
    EXPECT_NEAR(q1.ColumnDouble(4), DateTime::FromParts(2026, 1, 5, 10, 0, 0).ToDateValue(), 1e-9);

    // A sender without host gets the local placeholder and an empty domain.
    db::Statement q2(db_,
                     "SELECT from_user, from_host, from_domain FROM emails WHERE checksum = "
                     "'q2<m2@mx>'");
    ASSERT_TRUE(q2.Step());
    EXPECT_EQ(q2.ColumnText(0), "root");
    EXPECT_EQ(q2.ColumnText(1), LocalHostPlaceholder);
    EXPECT_EQ(q2.ColumnText(2), "");

    // Without "size=" the size is empty (NULL); without "msgid=" the key is the queue id.
    db::Statement q3(db_, "SELECT size FROM emails WHERE checksum = 'q3'");
    ASSERT_TRUE(q3.Step());
    EXPECT_TRUE(q3.ColumnIsNull(0));
    db::Statement r3(db_,
                     "SELECT to_user, to_host, to_domain, delay FROM rcpts r JOIN emails e "
                     "ON e.email_id = r.email_id WHERE e.checksum = 'q3'");
    ASSERT_TRUE(r3.Step());
    EXPECT_EQ(r3.ColumnText(0), "pepe");
    EXPECT_EQ(r3.ColumnText(1), LocalHostPlaceholder);
    EXPECT_EQ(r3.ColumnText(3), "00:00:00");

    // Deleting a message takes its recipients with it.
    db_.ExecuteNative("DELETE FROM emails WHERE checksum = 'q1<m1@remoto.es>'");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts"), 2);

    // What the window would have shown.
    ASSERT_EQ(progress_.totals, std::vector<long long>{9});
    EXPECT_EQ(progress_.lastLine, 9);
    EXPECT_EQ(progress_.lastStored, 3);
    EXPECT_EQ(progress_.runsFinished, 1);
    EXPECT_EQ(progress_.captions[0].rfind(std::string(texts::kImportingCaption), 0), 0u);
}

TEST_F(ImportRunTest, SecondImportCountsEveryMessageAsRepeated) {
    const std::string log = WriteLog("maillog", kLog);
    ASSERT_EQ(Run({log}).stored, 3);
    const ImportTotals again = Run({log, log});
    EXPECT_EQ(again.stored, 0);
    EXPECT_EQ(again.repeated, 6);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts"), 4);
    EXPECT_TRUE(prompts_.prompts.empty());
    ASSERT_EQ(progress_.finished.size(), 3u);
    EXPECT_EQ(progress_.finished[2], (std::pair<long long, long long>{0, 6}));
}

TEST_F(ImportRunTest, RefusedFilesAreToldAndTheRunGoesOn) {
    const std::string good = WriteLog("good", kLog);
    const std::string other = WriteLog("other", "Jan  5 10:00:00 mx postfix/smtpd[1]: x\n");
    const std::string empty = WriteLog("empty", "");
    const std::string binary = WriteLog("binary", std::string("\x7f"
                                                              "ELF\0\0\x01\xff",
                                                              8));
    const std::string missing = (dir_ / "missing.log").string();
    const ImportTotals totals = Run({other, empty, binary, missing, dir_.string(), good});
    EXPECT_EQ(totals.filesFailed, 5);
    EXPECT_EQ(totals.filesImported, 1);
    EXPECT_EQ(totals.stored, 3);
    ASSERT_EQ(prompts_.prompts.size(), 5u);
    EXPECT_EQ(prompts_.prompts[0].text, texts::kNotSendmailLog);
    EXPECT_EQ(prompts_.prompts[1].text, texts::kNotSendmailLog);
    EXPECT_EQ(prompts_.prompts[2].text, texts::kNotSendmailLog);
    EXPECT_EQ(prompts_.prompts[3].text, texts::kImportOpenError);
    EXPECT_EQ(prompts_.prompts[4].text, texts::kImportOpenError);
    for (const auto& p : prompts_.prompts) {
        EXPECT_EQ(p.caption, "morvax");
        EXPECT_EQ(p.icon, PromptIcon::Error);
    }
    EXPECT_EQ(totals.files[0].stored, 0);
    EXPECT_EQ(totals.files[0].lines, 0) << "a refused file shows no counts";
}

TEST_F(ImportRunTest, CompressedLogCutShortImportsItsLinesUpToTheFaultAndTheRunGoesOn) {
    // Enough messages that the cut falls well inside the compressed stream.
    const std::string plain = WriteLog("maillog.1", TwoRecipientMessages(4000));
    ASSERT_EQ(std::system(("gzip -k " + plain).c_str()), 0);
    const std::string cut = plain + ".gz";
    fs::resize_file(cut, fs::file_size(cut) / 2);
    const std::string whole = WriteLog("maillog", kLog);
    ASSERT_EQ(std::system(("gzip -k " + whole).c_str()), 0);
    const ImportTotals totals = Run({cut, whole + ".gz"});

    ASSERT_EQ(prompts_.prompts.size(), 1u);
    EXPECT_NE(prompts_.prompts[0].text.find(texts::kImportReadError), std::string::npos);
    EXPECT_NE(prompts_.prompts[0].text.find(cut + ": "), std::string::npos)
        << prompts_.prompts[0].text;
    EXPECT_NE(prompts_.prompts[0].text.find("gzip"), std::string::npos);
    EXPECT_EQ(totals.filesFailed, 1);
    EXPECT_GT(totals.files[0].stored, 500);
    EXPECT_LT(totals.files[0].stored, 4000);
    EXPECT_EQ(totals.files[1].stored, 3);
    // Whole messages only: every stored one of the cut file has its two recipients.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts"), 2 * totals.files[0].stored + 4);
    // Compressed logs are counted while they are imported; the page hears each count once,
    // the lines up to the fault for the cut one, and every line.
    ASSERT_EQ(progress_.totals.size(), 2u);
    EXPECT_EQ(progress_.totals[0], totals.files[0].processed);
    EXPECT_EQ(progress_.totals[1], 9);
    EXPECT_EQ(progress_.lastLine, 9);
}

TEST_F(ImportRunTest, MessageCutByRotationCompletesInTheNextFileAndCountsThere) {
    const std::string first =
        WriteLog("a",
                 "Jan  5 10:00:00 mx sendmail[1]: q9: from=<a@b.cu>, size=1, class=0, nrcpts=1, "
                 "msgid=<m9>, proto=ESMTP\n");
    const std::string refused = WriteLog("r", "not a mail log\n");
    const std::string second =
        WriteLog("b",
                 "Jan  5 10:00:01 mx sendmail[1]: q9: to=<c@d.cu>, delay=00:00:01, "
                 "xdelay=00:00:01, mailer=esmtp, pri=1, dsn=2.0.0, stat=Sent\n");
    const ImportTotals totals = Run({first, refused, second});
    EXPECT_EQ(totals.stored, 1);
    EXPECT_EQ(totals.files[0].stored, 0);
    EXPECT_EQ(totals.files[2].stored, 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts WHERE to_user = 'c'"), 1);
    // A new run starts afresh: the delivery alone completes nothing.
    EXPECT_EQ(Run({second}).stored, 0);
}

// One message per header layout and program name, as today's servers write them; two queue ids
// that differ only in case, pending at the same time; a message whose stamp names no real day.
const char* kTodaysLog =
    "2025-03-08T02:05:01.123456+01:00 mx sm-mta[10]: 52SA1aBc001: from=<a@b.cu>, size=10, "
    "class=0, nrcpts=1, msgid=<iso@b.cu>, proto=ESMTP, relay=b.cu\n"
    "<22>1 2024-11-30T23:59:59Z mx sm-mta 12 - [meta a=\"x\\]\"] 52SA1abc001: from=<c@d.cu>, "
    "size=20, class=0, nrcpts=1, msgid=<other@d.cu>, proto=ESMTP\n"
    "2025-03-08T02:05:02+0100 mx sendmail[11]: 52SA1aBc001: to=<u1@ejemplo.cu>, delay=00:00:01, "
    "xdelay=00:00:01, mailer=local, pri=1, dsn=2.0.0, stat=Sent\n"
    "<22>1 2024-11-30T23:59:59Z mx sm-msp-queue 13 - - 52SA1abc001: to=<u2@ejemplo.cu>, "
    "delay=00:00:01, xdelay=00:00:01, mailer=local, pri=1, dsn=2.0.0, stat=Sent\n"
    "Mar  8 02:05:03.5 mx sendmail[14]: [ID 801593 mail.info] q3: from=<e@f.cu>, size=30, "
    "class=0, nrcpts=1, msgid=<m3>, proto=ESMTP\n"
    "Mar  8 02:05:04 mx sendmail[14]: q3: to=<u3@ejemplo.cu>, delay=00:00:01, xdelay=00:00:01, "
    "mailer=local, pri=1, dsn=2.0.0, stat=Sent\n"
    "Feb 30 02:05:03 mx sendmail[15]: q4: from=<g@h.cu>, size=40, class=0, nrcpts=1, "
    "msgid=<m4>, proto=ESMTP\n"
    "Feb 30 02:05:04 mx sendmail[15]: q4: to=<u4@ejemplo.cu>, delay=00:00:01, xdelay=00:00:01, "
    "mailer=local, pri=1, dsn=2.0.0, stat=Sent\n"
    "2025/03/08 02:05:05 mx sendmail[16]: q5: from=<i@j.cu>, size=50, nrcpts=1, msgid=<m5>\n"
    "Mar  8 02:05:06 mx postfix/smtpd[17]: connect from unknown\n";

TEST_F(ImportRunTest, TodaysLayoutsAndProgramNamesStoreEveryMessage) {
    const ImportTotals totals = Run({WriteLog("maillog", kTodaysLog)});
    EXPECT_EQ(totals.stored, 4);
    EXPECT_EQ(totals.undated, 1);
    EXPECT_EQ(totals.unreadableLines, 1);
    EXPECT_EQ(totals.filesUnread, 0);
    ASSERT_EQ(progress_.summaries.size(), 1u);
    EXPECT_EQ(progress_.summaries[0], (std::array<long long, 3>{8, 1, 1}));

    const auto recipientOf = [&](const std::string& checksum) {
        db::Statement s(db_,
                        "SELECT r.to_user, e.date FROM emails e JOIN rcpts r "
                        "ON r.email_id = e.email_id WHERE e.checksum = '" +
                            checksum + "'");
        EXPECT_TRUE(s.Step()) << checksum;
        return std::make_pair(std::string(s.ColumnText(0)),
                              s.ColumnIsNull(1)
                                  ? std::string("NULL")
                                  : DateTime::FromDateValue(s.ColumnDouble(1)).FormatIso());
    };
    // The year as written, the offset not applied; the classic ones under the year rule.
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(recipientOf("52sa1abc001<iso@b.cu>"), P("u1", "2025-03-08 02:05:01"));
    EXPECT_EQ(recipientOf("52sa1abc001<other@d.cu>"), P("u2", "2024-11-30 23:59:59"));
    EXPECT_EQ(recipientOf("q3<m3>"), P("u3", "2026-03-08 02:05:03"));
    EXPECT_EQ(recipientOf("q4<m4>"), P("u4", "NULL"));

    // Undated rows never hide the dated ones from the proposed range.
    const DateRange range = ReadMessageDateRange(db_, prompts_, "morvax");
    EXPECT_EQ(range.initial.FormatIso(), "2024-11-30 23:59:59");
    EXPECT_EQ(range.final.FormatIso(), "2026-03-08 02:05:03");
    EXPECT_TRUE(prompts_.prompts.empty());
}

TEST_F(ImportRunTest, FileWhoseSendmailLinesAreAllUnreadableIsToldApart) {
    const ImportTotals totals = Run({WriteLog(
        "maillog",
        "2025/03/08 02:05:05 mx sendmail[16]: q5: from=<i@j.cu>, size=50, nrcpts=1\n"
        "8-3-2025 02:05:06 mx sm-mta[16]: q5: to=<k@l.cu>, xdelay=00:00:01, stat=Sent\n")});
    EXPECT_EQ(totals.unreadableLines, 2);
    EXPECT_EQ(totals.filesUnread, 1);
    EXPECT_EQ(totals.stored, 0);
}

TEST_F(ImportRunTest, FullDiskKeepsWholeMessagesAndAReimportCompletes) {
    // Many messages with two recipients each; the disk "fills up" at write 25 and stays full.
    const std::string path = WriteLog("big", TwoRecipientMessages(40));
    db_.SetWriteFault(db::WriteFault{25, SQLITE_FULL, true});
    const ImportTotals broken = Run({path});
    db_.SetWriteFault(std::nullopt);
    EXPECT_LT(broken.stored, 40);
    EXPECT_GT(broken.failed, 0);
    // Told once, not once a message: the reason, the database, the log, what was not stored.
    EXPECT_TRUE(broken.stopped);
    ASSERT_EQ(prompts_.prompts.size(), 1u);
    EXPECT_EQ(prompts_.prompts[0].text, std::string(texts::kDatabaseAccessError) + "\n" +
                                            dbPath_.string() + ": database or disk is full\n" +
                                            std::string(texts::kImportStoppedAt) + " " + path +
                                            ". " + std::string(texts::kMessagesNotStored) + " " +
                                            std::to_string(broken.failed));

    // Every stored message is whole, and the count shown is what is stored.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), broken.stored);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails e WHERE (SELECT COUNT(*) FROM rcpts r "
                    "WHERE r.email_id = e.email_id) <> 2"),
              0);

    // The file opens afterwards and importing the log again completes it.
    db_.Close();
    db_.Open(dbPath_, ConnectString);
    prompts_.prompts.clear();
    const ImportTotals again = Run({path});
    EXPECT_EQ(again.stored + again.repeated, 40);
    EXPECT_EQ(again.repeated, broken.stored);
    EXPECT_TRUE(prompts_.prompts.empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 40);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts"), 80);
}

TEST_F(ImportRunTest, LastingFailuresStopTheRunOnceWithTheEnginesReason) {
    // A read-only file (a folder the user may not write, a read-only mount), an I/O error, a
    // damaged file: the next message would fail the same way, so the run ends at the first.
    for (const int code : {SQLITE_READONLY, SQLITE_IOERR, SQLITE_CORRUPT}) {
        prompts_.prompts.clear();
        db_.SetWriteFault(db::WriteFault{1, code, true});
        const ImportTotals totals =
            Run({WriteLog("a", TwoRecipientMessages(20)), WriteLog("b", TwoRecipientMessages(20))});
        db_.SetWriteFault(std::nullopt);
        EXPECT_TRUE(totals.stopped) << code;
        EXPECT_EQ(totals.files.size(), 1u) << code;
        EXPECT_EQ(totals.failed, 1) << code;
        ASSERT_EQ(prompts_.prompts.size(), 1u) << code;
        EXPECT_NE(prompts_.prompts[0].text.find(sqlite3_errstr(code)), std::string::npos)
            << prompts_.prompts[0].text;
    }
}

TEST_F(ImportRunTest, SingleFailedWriteLosesOnlyThatMessage) {
    // Write 6 stores the recipients of the third message (its row, then its recipients' rows),
    // and fails as a value too big for the engine would: a fault of that message alone.
    db_.SetWriteFault(db::WriteFault{6, SQLITE_TOOBIG, false});
    const ImportTotals totals = Run({WriteLog("five", TwoRecipientMessages(5))});
    db_.SetWriteFault(std::nullopt);
    EXPECT_EQ(totals.stored, 4);
    EXPECT_EQ(totals.failed, 1);
    ASSERT_EQ(prompts_.prompts.size(), 1u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails WHERE checksum = 'q2<q2>'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts"), 8);
}

TEST_F(ImportRunTest, DatabaseLockedByAnotherProgramStopsTheRunAfterOneWait) {
    if (std::system("command -v sqlcipher > /dev/null") != 0) {
        GTEST_SKIP() << "the sqlcipher shell is not installed";
    }
    // Another program holds the write lock (a transaction with a write in it) and keeps it.
    FILE* shell = ::popen(("sqlcipher '" + dbPath_.string() + "' > /dev/null 2>&1").c_str(), "w");
    ASSERT_NE(shell, nullptr);
    std::fputs(
        "PRAGMA key='qm48t2vxr9d';\nPRAGMA cipher_page_size = 4096;\n"
        "BEGIN IMMEDIATE;\nINSERT INTO dominios VALUES ('x.com');\n",
        shell);
    std::fflush(shell);
    db_.Close();
    db_.Open(dbPath_, ConnectString, {.busyTimeout = std::chrono::milliseconds(300)});
    // Wait until the shell has the lock: our own write lock is refused.
    bool locked = false;
    for (int i = 0; i < 100 && !locked; ++i) {
        try {
            db_.Execute("BEGIN IMMEDIATE");
            db_.Execute("ROLLBACK");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } catch (const db::DbError& e) {
            locked = e.code() == SQLITE_BUSY;
        }
    }
    ASSERT_TRUE(locked);

    const auto start = std::chrono::steady_clock::now();
    const ImportTotals totals =
        Run({WriteLog("first", TwoRecipientMessages(40)), WriteLog("second", kLog)});
    const auto took = std::chrono::steady_clock::now() - start;
    ::pclose(shell);

    EXPECT_TRUE(totals.stopped);
    EXPECT_EQ(totals.stored, 0);
    EXPECT_EQ(totals.failed, 1) << "one message met the lock; the rest were not tried";
    EXPECT_EQ(totals.files.size(), 1u) << "the second file is not started";
    ASSERT_EQ(prompts_.prompts.size(), 1u);
    EXPECT_NE(prompts_.prompts[0].text.find("database is locked"), std::string::npos)
        << prompts_.prompts[0].text;
    EXPECT_LT(took, std::chrono::seconds(5)) << "one busy wait, not one per message";
}

TEST_F(ImportRunTest, ManyRecipientsAreStoredEachWithItsOwnDelay) {
    // Nine recipients, each delivered on a line of its own with a transmission delay of its
    // own: the rows go in groups, and each must keep its address and its delay.
    std::string log =
        "Jan  5 10:00:00 mx sendmail[1]: q7: from=<a@b.cu>, size=10, class=0, nrcpts=9, "
        "msgid=<m7>, proto=ESMTP\n";
    for (int i = 1; i <= 9; ++i) {
        log += "Jan  5 10:00:0" + std::to_string(i) + " mx sendmail[2]: q7: to=<u" +
               std::to_string(i) + "@h" + std::to_string(i) +
               ".cu>, delay=00:00:09, xdelay=00:00:0" + std::to_string(i) +
               ", mailer=esmtp, pri=1, dsn=2.0.0, stat=Sent\n";
    }
    ASSERT_EQ(Run({WriteLog("nine", log)}).stored, 1);
    db::Statement rows(db_, "SELECT to_user, to_host, delay FROM rcpts ORDER BY rowid");
    int i = 0;
    while (rows.Step()) {
        ++i;
        EXPECT_EQ(rows.ColumnText(0), "u" + std::to_string(i));
        EXPECT_EQ(rows.ColumnText(1), "h" + std::to_string(i) + ".cu");
        EXPECT_EQ(rows.ColumnText(2), "00:00:0" + std::to_string(i));
    }
    EXPECT_EQ(i, 9);
}

// A run abandoned from the storing side (here the progress display throws) must stop the
// reading thread, even when it is waiting with a full queue, and leave whole messages only.
TEST_F(ImportRunTest, AbandonedRunStopsReadingAndKeepsWholeMessages) {
    class ThrowingProgress : public ImportProgress {
      public:
        void OnLine(long long processed) override {
            if (processed > 1000) {
                throw std::runtime_error("window closed");
            }
        }
    } throwing;
    const std::string path = WriteLog("big", TwoRecipientMessages(30000));
    EXPECT_THROW(RunImport({path}, db_, throwing, prompts_, "morvax", FixedNow),
                 std::runtime_error);
    const long long stored = Count("SELECT COUNT(*) FROM emails");
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, 30000);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts"), 2 * stored);

    // The file is fine afterwards: the rest comes with the next import.
    const ImportTotals again = Run({path});
    EXPECT_EQ(again.repeated, stored);
    EXPECT_EQ(again.stored, 30000 - stored);
}

// Fields a damaged or forged log gets wrong are stored as unknown or cleaned, never a failed
// message: a size that is no number is empty (NULL), and NUL bytes leave the names.
TEST_F(ImportRunTest, DamagedSizesAreEmptyAndNulBytesLeaveTheNames) {
    std::string log;
    const std::pair<std::string, std::string> messages[] = {
        {"q1", "size=12a"}, {"q2", "size=abc"}, {"q3", "size=-"}, {"q4", "size=77"}};
    for (const auto& [q, size] : messages) {
        log += "Jan  5 10:00:00 mx sendmail[1]: " + q + ": from=<a" + std::string(1, '\0') +
               "b@evil.com>, " + size + ", class=0, nrcpts=1, msgid=<" + q + ">, proto=ESMTP\n";
        log += "Jan  5 10:00:01 mx sendmail[1]: " + q + ": to=<c" + std::string(1, '\0') +
               "d@ejemplo.cu>, delay=00:00:01, xdelay=00:00:01, mailer=esmtp, pri=1, "
               "dsn=2.0.0, stat=Sent\n";
    }
    const ImportTotals totals = Run({WriteLog("damaged", log)});
    EXPECT_EQ(totals.stored, 4);
    EXPECT_EQ(totals.filesImported, 1);
    EXPECT_TRUE(prompts_.prompts.empty());
    db::Statement sizes(db_,
                        "SELECT group_concat(quote(size), ' ') FROM "
                        "(SELECT size FROM emails ORDER BY checksum)");
    ASSERT_TRUE(sizes.Step());
    EXPECT_EQ(sizes.ColumnText(0), "NULL NULL NULL 77");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails WHERE from_user = 'ab' AND "
                    "from_host = 'evil.com'"),
              4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts WHERE to_user = 'cd'"), 4);
}

}  // namespace
}  // namespace morvax
