// SPDX-License-Identifier: MIT
// morvax-cli import as a script would use it: output, exit status, bad input, and an import
// killed with SIGKILL in the middle, after which the file opens and a new import completes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "db/Database.h"
#include "db/Statement.h"
#include "store/ConnectString.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"

namespace morvax {
namespace {

namespace fs = std::filesystem;

// `before` goes in front of the program in the shell command: a pipe into it, or variables.
test::CommandResult RunCli(const std::string& args, const std::string& before = "") {
    // The trailing " 2>&1" sends stderr into the captured output, so each check finds counters and
    // error messages in one string. `before` is prepended as is, so it must end in a space or "|
    // ". The arguments reach the shell unquoted, so every path in them must be one shell word.
    return test::RunCommand(before + std::string(MORVAX_CLI) + " " + args + " 2>&1");
}

// Each test gets a new folder holding a newly created database, MORVAX.mdb. TearDown removes the
// folder together with every log, export and database the test wrote into it.
class CliImport : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = test::FreshTestFolder("morvax-cli");
        db_ = (dir_ / "MORVAX.mdb").string();
        // The database has to exist before the CLI runs: as the database-problems test shows, a
        // missing file is an open error with status 3 and is not created.
        test::CreateTestDatabase(db_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Asks the generator for `lines` lines with the seed fixed at 7, so runs with the same line
    // count request the same log. A nonzero status from system() is a non-fatal failure, and the
    // path is returned anyway.
    std::string Genlog(int lines, const std::string& name) {
        const std::string path = (dir_ / name).string();
        const std::string cmd = std::string(MORVAX_GENLOG) + " --lines " + std::to_string(lines) +
                                " --seed 7 --output " + path;
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return path;
    }

    // Opens a new connection on each call, so it reads only what a finished or killed CLI process
    // left on disk. The query must give one row with an integer in column 0. If Step fails, the
    // EXPECT records it and ColumnInt is still read.
    long long Count(const std::string& sql) {
        db::Database db;
        db.Open(db_, ConnectString);
        db::Statement s(db, sql);
        EXPECT_TRUE(s.Step());
        return s.ColumnInt(0);
    }

    fs::path dir_;
    std::string db_;
};

// The first import checks the line and message counters. The second import of the same file must
// add nothing: every stored message is reported as repeated, and the row counts of emails and
// rcpts stay the same.
TEST_F(CliImport, PrintsCountersAndTotalsAndIsIdempotent) {
    const std::string log = Genlog(3000, "maillog");
    const test::CommandResult first = RunCli("--db " + db_ + " import " + log);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("Total de líneas: 3000"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("Mensajes repetidos: 0"), std::string::npos);
    const long long stored = Count("SELECT COUNT(*) FROM emails");
    // Requiring more than 300 messages from 3000 lines keeps the later equality checks from
    // passing on zero rows.
    ASSERT_GT(stored, 300);
    // The printed number of new messages must equal the rows actually in emails.
    EXPECT_NE(first.output.find("Total de mensajes nuevos: " + std::to_string(stored)),
              std::string::npos)
        << first.output;

    // The recipient count is taken before the second import, to show that the second import adds
    // no rcpts rows either.
    const long long recipients = Count("SELECT COUNT(*) FROM rcpts");
    const test::CommandResult second = RunCli("--db " + db_ + " import " + log);
    ASSERT_EQ(second.status, 0);
    EXPECT_NE(second.output.find("Total de mensajes nuevos: 0"), std::string::npos);
    // On the second run each stored message comes back as repeated. For example, 412 messages
    // stored by the first run give "Total de mensajes repetidos: 412".
    EXPECT_NE(second.output.find("Total de mensajes repetidos: " + std::to_string(stored)),
              std::string::npos)
        << second.output;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), stored);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts"), recipients);
}

// Four files that are not Sendmail logs and two paths that cannot be opened. Each run must end
// with status 1, and none of them may store anything.
TEST_F(CliImport, BadInputIsRefusedWithSpanishMessagesAndStoresNothing) {
    // The literal is split so the "\x7f" escape stops after two hex digits. The explicit length of
    // 7 keeps the embedded NUL and the two bytes after it.
    std::ofstream(dir_ / "binary", std::ios::binary) << std::string(
        "\x7f"
        "ELF\0\x02\x01",
        7);
    // A temporary ofstream creates the file and closes it at the end of the statement, leaving
    // zero bytes.
    std::ofstream(dir_ / "empty");
    // 3 MB without a single line feed (longer lines are read errors).
    std::ofstream(dir_ / "oneline", std::ios::binary) << std::string(3 << 20, 'x');
    // The bytes after "kernel: " do not form valid UTF-8.
    std::ofstream(dir_ / "latin1", std::ios::binary) << "Jan  5 x kernel: \xE9\xE8\xFF\n";
    for (const char* name : {"binary", "empty", "oneline", "latin1"}) {
        const test::CommandResult r = RunCli("--db " + db_ + " import " + (dir_ / name).string());
        EXPECT_EQ(r.status, 1) << name;
        // The expected text includes a line break followed by a space, matched exactly as the CLI
        // prints it.
        EXPECT_NE(r.output.find("no parece \n corresponder al formato de Sendmail"),
                  std::string::npos)
            << name << ": " << r.output;
    }
    // A missing path and a directory both fail at opening. They report the open error, not the
    // format message, with the same status 1.
    for (const std::string& path : {(dir_ / "missing").string(), dir_.string()}) {
        const test::CommandResult r = RunCli("--db " + db_ + " import " + path);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find("Error, Abriendo archivo para importar datos"), std::string::npos);
    }
    // Checked once after all six runs: none of them stored a message.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 0);
}

// Failures to open the database end with status 3, and usage errors with status 2. Neither kind
// may create the database file or change it.
TEST_F(CliImport, DatabaseProblemsAreErrorsOfTheOpenAndCreateNothing) {
    const std::string log = Genlog(100, "maillog");
    const std::string missing = (dir_ / "none.mdb").string();
    test::CommandResult r = RunCli("--db " + missing + " import " + log);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.output.find("Error, Abriendo Base de Datos"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(missing));

    const std::string notDb = (dir_ / "text.mdb").string();
    std::ofstream(notDb) << "esto no es una base de datos, sino texto suficiente para fallar";
    // An unchanged size shows that the failed open neither appended to the text file nor truncated
    // it.
    const auto before = fs::file_size(notDb);
    r = RunCli("--db " + notDb + " import " + log);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(fs::file_size(notDb), before);

    // "import" without --db, "--db" without a value, and an unknown command are each usage errors
    // with status 2.
    r = RunCli("import");
    EXPECT_EQ(r.status, 2);
    r = RunCli("--db");
    EXPECT_EQ(r.status, 2);
    r = RunCli("frobnicate");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("orden desconocida"), std::string::npos);
    r = RunCli("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("Uso: morvax-cli"), std::string::npos);
}

// 400,000 lines make the import long enough to be killed part way. A clean import of the same log
// into ref.mdb gives the totals that the resumed import must reach.
TEST_F(CliImport, KilledImportLeavesWholeMessagesAndReimportCompletes) {
    const std::string log = Genlog(400000, "big");
    // A clean import into a second database gives the expected totals.
    const std::string reference = (dir_ / "ref.mdb").string();
    test::CreateTestDatabase(reference);
    ASSERT_EQ(RunCli("--db " + reference + " import " + log).status, 0);
    long long expected = 0;
    {
        db::Database db;
        db.Open(reference, ConnectString);
        db::Statement s(db, "SELECT COUNT(*) FROM emails");
        ASSERT_TRUE(s.Step());
        expected = s.ColumnInt(0);
    }

    // The child's stdout and stderr go to /dev/null so the import does not write into the test's
    // output. _exit(127) runs only if execl fails, and it skips the exit handlers copied from the
    // test process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execl(MORVAX_CLI, MORVAX_CLI, "--db", db_.c_str(), "import", log.c_str(), nullptr);
        ::_exit(127);
    }
    // Kill it once it has committed something, or after at most 20 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 20 ms. The loop ends when the database reaches 512 * 1024 = 524,288 bytes or
    // when 20 s have passed, whichever comes first.
    while (std::chrono::steady_clock::now() < deadline && fs::file_size(db_) < 512 * 1024) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child, SIGKILL);
    // WIFSIGNALED holds only if SIGKILL reached the import before it finished. If it finished
    // first, nothing partial is left to examine, so the test stops.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended before it could be killed";

    // The file opens (the journal is rolled back), is intact, and holds whole messages only.
    {
        db::Database db;
        db.Open(db_, ConnectString);
        db::Statement check(db, "PRAGMA integrity_check");
        ASSERT_TRUE(check.Step());
        EXPECT_EQ(check.ColumnText(0), "ok");
    }
    const long long partial = Count("SELECT COUNT(*) FROM emails");
    // Fewer messages than the reference shows the kill came before the import finished.
    EXPECT_LT(partial, expected);
    // No email row may lack a rcpts row: after the kill, each stored message still has its
    // recipients.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails e WHERE NOT EXISTS "
                    "(SELECT 1 FROM rcpts r WHERE r.email_id = e.email_id)"),
              0);

    // The second import reports exactly the `partial` messages left by the killed run as repeated.
    // It then brings both emails and rcpts up to the reference counts.
    const test::CommandResult again = RunCli("--db " + db_ + " import " + log);
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("Total de mensajes repetidos: " + std::to_string(partial)),
              std::string::npos)
        << again.output;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), expected);
    // The lambda reads the rcpts count of the reference database on its own connection and is
    // evaluated as the argument.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts"), [&] {
        db::Database db;
        db.Open(reference, ConnectString);
        db::Statement s(db, "SELECT COUNT(*) FROM rcpts");
        EXPECT_TRUE(s.Step());
        return s.ColumnInt(0);
    }());
}

// Both texts carry the queue id 4ABCdEF012345, so a sender line and a delivery line together make
// one message with one recipient. The tests below expect "Total de mensajes nuevos: 1" from them.
const std::string kSenderText =
    "4ABCdEF012345: from=<u@a.b>, size=120, class=0, nrcpts=1, msgid=<m1@a.b>, proto=ESMTP, "
    "relay=a.b";
const std::string kDeliveryText =
    "4ABCdEF012345: to=<v@c.d>, delay=00:00:01, xdelay=00:00:01, mailer=esmtp, pri=1, "
    "relay=c.d, dsn=2.0.0, stat=Sent (ok)";

// One message in the systemd journal, 2025-03-08 01:05:01.5 to 01:05:02.5 UTC: its sender line
// tagged sm-mta, a line of cron, its delivery line tagged sendmail. The export stream becomes
// DIR/journal/remote.journal through systemd-journal-remote.
fs::path MakeMailJournal(const fs::path& dir) {
    const std::pair<const char*, std::string> entries[] = {
        {"sm-mta", kSenderText}, {"cron", "(root) CMD (run-parts)"}, {"sendmail", kDeliveryText}};
    std::ofstream out(dir / "mail.export", std::ios::binary);
    // Microseconds. Each entry first adds 500000, half a second, so the three entries are 0.5 s
    // apart. __MONOTONIC_TIMESTAMP is the same value minus a constant, so it advances in step.
    long long realtime = 1741395901000000;
    for (const auto& [ident, message] : entries) {
        realtime += 500000;
        // Journal export format: one KEY=value line per field, and an empty line ends each entry.
        out << "__REALTIME_TIMESTAMP=" << realtime
            << "\n__MONOTONIC_TIMESTAMP=" << realtime - 1741000000000000
            << "\n_BOOT_ID=0f1e2d3c4b5a69788796a5b4c3d2e1f0\n_HOSTNAME=mx1\n_TRANSPORT=syslog\n"
            << "PRIORITY=6\nSYSLOG_IDENTIFIER=" << ident << "\nSYSLOG_PID=812\nMESSAGE=" << message
            << "\n\n";
    }
    // Closing flushes the export before systemd-journal-remote reads it.
    out.close();
    fs::create_directories(dir / "journal");
    const std::string command = std::string(MORVAX_JOURNAL_REMOTE) +
                                " --output=" + (dir / "journal/remote.journal").string() + " " +
                                (dir / "mail.export").string() + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command << " (scripts/deps.sh)";
    return dir / "journal";
}

TEST_F(CliImport, ImportsTheSendmailEntriesOfAJournalThroughATemporaryFile) {
    const fs::path journal = MakeMailJournal(dir_);
    fs::create_directories(dir_ / "tmp");
    // These variables apply to the CLI's shell command only. TMPDIR points at a folder checked to
    // be empty at the end, so the import must remove the temporary file it writes there.
    const std::string tmpdir = "TZ=UTC TMPDIR=" + (dir_ / "tmp").string() + " ";

    test::CommandResult r = RunCli("--db " + db_ + " import --journal " + journal.string(), tmpdir);
    ASSERT_EQ(r.status, 0) << r.output;
    // Two entries are counted: the cron entry in between is not a Sendmail entry.
    EXPECT_NE(r.output.find("Entradas de Sendmail leídas del diario de systemd: 2"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Total de mensajes nuevos: 1"), std::string::npos) << r.output;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts"), 1);

    // A window without Sendmail entries imports nothing, and that is no failure.
    r = RunCli(
        "--db " + db_ + " import --journal " + journal.string() + " --since '2025-03-08 01:05:03'",
        tmpdir);
    // --since 01:05:03 starts after the last entry, at 01:05:02.5, so nothing is read. That still
    // gives status 0 and zero new messages.
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Total de mensajes nuevos: 0"), std::string::npos) << r.output;

    // An empty directory is not a journal, so reading it is a read error with status 1.
    fs::create_directories(dir_ / "nojournal");
    r = RunCli("--db " + db_ + " import --journal " + (dir_ / "nojournal").string(), tmpdir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Error, Leyendo el diario de systemd"), std::string::npos) << r.output;

    // After all three runs, the failed one included, no temporary file remains.
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 1);
}

// Each case is refused with status 2, with "Error: " and the usage line for import --journal. The
// database path never exists, and it must still not exist afterwards.
TEST_F(CliImport, BadJournalArgumentsAreUsageErrorsBeforeTheDatabaseOpens) {
    const std::string log = (dir_ / "maillog").string();
    // The log exists with content, so any refusal comes from the arguments and not from a missing
    // file.
    std::ofstream(log) << "x\n";
    const std::string missingDb = (dir_ / "none.mdb").string();
    const std::vector<std::string> cases = {
        "import --journal " + dir_.string() + " " + log,  // files and the journal mixed
        "import " + log + " --journal",
        "import - --journal",
        "import --since 2025-03-01 " + log,
        "import --journal --until",
        "import --journal --since 2025-02-30",
        "import --journal --until '2025-03-01 7:00:00'",
        "import --journal --since 2025-03-02 --until 2025-03-01",
        "import --frob " + log,
    };
    for (const std::string& args : cases) {
        const test::CommandResult r = RunCli("--db " + missingDb + " " + args);
        EXPECT_EQ(r.status, 2) << args << ": " << r.output;
        EXPECT_NE(r.output.find("Error: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("import --journal [DIRECTORIO]"), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::exists(missingDb));
}

// "-" makes the import read standard input, here fed by cat through a pipe. The kernel line
// between the two Sendmail lines is not part of the message.
TEST_F(CliImport, ReadsALogPipedToStandardInput) {
    const fs::path log = dir_ / "classic.log";
    std::ofstream(log) << "Mar  8 02:05:01 mx1 sendmail[812]: " << kSenderText << "\n"
                       << "Mar  8 02:05:01 mx1 kernel: eth0: link up\n"
                       << "Mar  8 02:05:02 mx1 sendmail[813]: " << kDeliveryText << "\n";
    const test::CommandResult r =
        RunCli("--db " + db_ + " import -", "cat " + log.string() + " | ");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Total de mensajes nuevos: 1"), std::string::npos) << r.output;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 1);
}

// Sendmail lines in a day/month/year layout are counted as unrecognized headers, and the import
// ends with status 1 instead of reporting zero messages.
TEST_F(CliImport, SendmailLinesOfNoKnownLayoutAreNeverASilentZero) {
    const fs::path odd = dir_ / "odd.log";
    std::ofstream(odd) << "08/03/2025 02:05:01 mx1 sm-mta[812]: " << kSenderText << "\n"
                       << "08/03/2025 02:05:02 mx1 sm-mta[813]: " << kDeliveryText << "\n";
    const test::CommandResult r = RunCli("--db " + db_ + " import " + odd.string());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Líneas de Sendmail con una cabecera no reconocida: 2"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("no se leyó"), std::string::npos) << r.output;

    // The same lines as rsyslog writes them, compressed, go in whole and quietly.
    const fs::path iso = dir_ / "maillog.1";
    std::ofstream(iso) << "2025-03-08T02:05:01.5+01:00 mx1 sm-mta[812]: " << kSenderText << "\n"
                       << "2025-03-08T02:05:02.5+01:00 mx1 sm-mta[813]: " << kDeliveryText << "\n";
    // gzip replaces maillog.1 with maillog.1.gz, hence the ".gz" added to the path on the next
    // line.
    ASSERT_EQ(std::system(("gzip " + iso.string()).c_str()), 0);
    const test::CommandResult ok = RunCli("--db " + db_ + " import " + iso.string() + ".gz");
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_EQ(ok.output.find("cabecera no reconocida"), std::string::npos) << ok.output;
    EXPECT_NE(ok.output.find("Total de mensajes nuevos: 1"), std::string::npos) << ok.output;
}

// A forged line of 5 MiB (one "to=" of 400,000 recipients) between two whole messages: the
// message before it is stored, the file is named with the reason, the next file goes in.
TEST_F(CliImport, ALineOverTheLimitIsAReadErrorOfItsFileAndTheNextFileIsImported) {
    std::string list = "<r0@c.d>";
    // Grows the list until it reaches 5 << 20 = 5,242,880 bytes, more than the 4 MiB line limit
    // named in the error.
    for (int i = 1; list.size() < (std::size_t{5} << 20); ++i) {
        list += ",<r" + std::to_string(i) + "@c.d>";
    }
    const fs::path giant = dir_ / "giant.log";
    std::ofstream(giant, std::ios::binary)
        << "Mar  8 02:05:01 mx1 sendmail[812]: " << kSenderText << "\n"
        << "Mar  8 02:05:02 mx1 sendmail[813]: " << kDeliveryText << "\n"
        << "Mar  8 02:05:03 mx1 sendmail[814]: q2: from=<u@a.b>, size=1, nrcpts=1000000, "
           "msgid=<m2@a.b>\n"
        << "Mar  8 02:05:04 mx1 sendmail[815]: q2: to=" << list
        << ", delay=00:00:01, xdelay=00:00:01, mailer=esmtp, stat=Sent\n";
    const fs::path next = dir_ / "next.log";
    std::ofstream(next) << "Mar  8 03:05:01 mx1 sendmail[912]: q3: from=<u@a.b>, size=5, "
                           "nrcpts=1, msgid=<m3@a.b>, proto=ESMTP\n"
                        << "Mar  8 03:05:02 mx1 sendmail[913]: q3: to=<v@c.d>, "
                           "delay=00:00:01, xdelay=00:00:01, mailer=esmtp, stat=Sent\n";
    const test::CommandResult r =
        RunCli("--db " + db_ + " import " + giant.string() + " " + next.string());
    EXPECT_EQ(r.status, 1) << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find("Error, Leyendo archivo para importar datos\n" + giant.string() +
                            ": una línea de más de 4 MiB"),
              std::string::npos)
        << r.output.substr(0, 2000);
    // Two messages: the 4ABCdEF012345 pair from giant.log and q3 from next.log. q2, whose delivery
    // line is the oversized one, is not stored.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails WHERE checksum = 'q3<m3@a.b>'"), 1);
}

}  // namespace
}  // namespace morvax
