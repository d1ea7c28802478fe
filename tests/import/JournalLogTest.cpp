// SPDX-License-Identifier: MIT
// The journal reader on real journal files: an export stream turned into a journal by
// systemd-journal-remote, read back and compared line for line with journalctl's short-iso.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "import/JournalLog.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TestFolder.h"

namespace morvax {
namespace {

namespace fs = std::filesystem;

// Central European time with its summer rule: no time zone file needed, and the offset
// changes between the March and July entries.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// One syslog entry in the Journal Export Format; `extra` holds more "KEY=value\n" lines. A
// message with newlines goes in the format's binary form.
std::string Entry(std::uint64_t realtime, const std::string& ident, const std::string& message,
                  const std::string& extra = "") {
    std::string out = "__REALTIME_TIMESTAMP=" + std::to_string(realtime) +
                      "\n__MONOTONIC_TIMESTAMP=" + std::to_string(realtime - 1700000000000000) +
                      "\n_BOOT_ID=0f1e2d3c4b5a69788796a5b4c3d2e1f0\n_HOSTNAME=mx1\n"
                      "_TRANSPORT=syslog\nPRIORITY=6\nSYSLOG_IDENTIFIER=" +
                      ident + "\n" + extra;
    if (message.find('\n') == std::string::npos) {
        return out + "MESSAGE=" + message + "\n\n";
    }
    out += "MESSAGE\n";
    for (int b = 0; b < 8; ++b) {
        out += static_cast<char>((message.size() >> (8 * b)) & 0xFF);
    }
    return out + message + "\n\n";
}

const std::string kSender =
    "4ABCdEF012345: from=<u@a.b>, size=120, class=0, nrcpts=1, msgid=<m1@a.b>, proto=ESMTP, "
    "relay=a.b";
const std::string kDelivery =
    "4ABCdEF012345: to=<v@c.d>, delay=00:00:01, xdelay=00:00:01, mailer=esmtp, pri=1, "
    "relay=c.d, dsn=2.0.0, stat=Sent (ok)";

// Two lines of one message (sm-mta, then sendmail with a _PID that wins over SYSLOG_PID as in
// journalctl), a queue run in summer whose text has lines and a tab and is shown at its source
// time (09:59:58 UTC) though the journal took it at 10:00:00, and two other programs, one of
// them naming sendmail in its text.
const std::string kMailEntries =
    Entry(1741395901000000, "sm-mta", kSender, "SYSLOG_PID=812\n") +
    Entry(1741395901800000, "cron", "(root) CMD (run-parts /etc/cron.hourly)", "SYSLOG_PID=77\n") +
    Entry(1741395902500000, "sendmail", kDelivery, "SYSLOG_PID=813\n_PID=900\n") +
    Entry(1741395960000000, "postfix/smtpd", "connect from sendmail.a.b", "SYSLOG_PID=5\n") +
    Entry(1751364000000000, "sm-msp-queue", "first\nsecond\tcol\n",
          "_SOURCE_REALTIME_TIMESTAMP=1751363998000000\n");

const std::string kLine1 = "2025-03-08T02:05:01+0100 mx1 sm-mta[812]: " + kSender + "\n";
const std::string kLine2 = "2025-03-08T02:05:02+0100 mx1 sendmail[900]: " + kDelivery + "\n";
const std::string kLine3 =
    "2025-07-01T11:59:58+0200 mx1 sm-msp-queue: first\n"
    "                                           second        col\n";

class JournalLog : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = test::FreshTestFolder("morvax-journal-test");
        fs::create_directories(dir_ / "journal");
        const char* zone = std::getenv("TZ");
        savedZone_ = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
        ::setenv("TZ", kZone, 1);  // journalctl, run from here, inherits it
        ::tzset();
    }
    void TearDown() override {
        savedZone_ ? ::setenv("TZ", savedZone_->c_str(), 1) : ::unsetenv("TZ");
        ::tzset();
        fs::remove_all(dir_);
    }

    void MakeJournal(const std::string& exportStream) {
        std::ofstream(dir_ / "entries.export", std::ios::binary) << exportStream;
        const std::string command = "/lib/systemd/systemd-journal-remote --output=" +
                                    (dir_ / "journal/remote.journal").string() + " " +
                                    (dir_ / "entries.export").string() + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command << " (scripts/deps.sh)";
    }

    JournalLogResult Read(JournalQuery query, std::string& text) {
        if (query.directory.empty()) {
            query.directory = (dir_ / "journal").string();
        }
        const int fd = ::open((dir_ / "out.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const JournalLogResult result = WriteJournalLog(query, fd);
        ::close(fd);
        std::ifstream in(dir_ / "out.log", std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
        return result;
    }

    static std::string Slurp(const std::string& command) {
        test::CommandResult run = test::RunCommand(command);
        EXPECT_EQ(run.status, 0) << command;
        return std::move(run.output);
    }

    fs::path dir_;
    std::optional<std::string> savedZone_;
};

TEST_F(JournalLog, WritesSendmailEntriesAsJournalctlShortIsoWithinTheWindow) {
    ASSERT_NO_FATAL_FAILURE(MakeJournal(kMailEntries));
    struct Case {
        std::optional<std::string> since, until;
        std::string expected;
        long long entries;
    } const cases[] = {
        {{}, {}, kLine1 + kLine2 + kLine3, 3},
        {"2025-03-08 02:05:02", {}, kLine2 + kLine3, 2},
        {{}, "2025-03-08 02:05:02", kLine1, 1},  // 02:05:02.5 lies after 02:05:02
        {"2025-03-08 02:05:01", "2025-03-08 02:05:01", kLine1, 1},
        {"2025-07-01", "2025-07-01 11:59:59", "", 0},  // selected by the journal's time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.since.value_or("-") + " .. " + c.until.value_or("-"));
        std::string text;
        const JournalLogResult r = Read({{}, c.since, c.until}, text);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(r.entries, c.entries);

        // journalctl, asked for the same entries, prints the same bytes.
        EXPECT_EQ(text,
                  Slurp("journalctl -q -o short-iso --directory=" + (dir_ / "journal").string() +
                        (c.since ? " --since='" + *c.since + "'" : std::string()) +
                        (c.until ? " --until='" + *c.until + "'" : std::string()) +
                        " SYSLOG_IDENTIFIER=sendmail SYSLOG_IDENTIFIER=sm-mta"
                        " SYSLOG_IDENTIFIER=sm-msp-queue"));
    }
}

// journalctl would show "[... blob data]"; the import decodes Windows-1252 and needs the bytes.
TEST_F(JournalLog, WritesAMessageThatIsNotUtf8AsItIs) {
    ASSERT_NO_FATAL_FAILURE(MakeJournal(
        Entry(1741395901000000, "sendmail", "q1: from=<jos\xE9@a.b>", "SYSLOG_PID=1\n")));
    std::string text;
    ASSERT_TRUE(Read({}, text).ok);
    EXPECT_EQ(text, "2025-03-08T02:05:01+0100 mx1 sendmail[1]: q1: from=<jos\xE9@a.b>\n");
}

TEST_F(JournalLog, RefusesBadDatesAndMissingJournals) {
    ASSERT_NO_FATAL_FAILURE(MakeJournal(kMailEntries));
    std::string text;
    for (const char* bad : {"2025-02-29 00:00:00", "2025-03-08T02:05:01", "2025-3-8",
                            "2025-03-08 24:00:00", "2025-03-08 10:00", "ayer"}) {
        const JournalLogResult r = Read({{}, bad, {}}, text);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_NE(r.error.find("no es válida"), std::string::npos) << r.error;
    }
    EXPECT_FALSE(Read({{}, "2025-03-09", "2025-03-08"}, text).ok);

    fs::create_directories(dir_ / "empty");
    for (const fs::path& where : {dir_ / "empty", dir_ / "missing", dir_ / "entries.export"}) {
        const JournalLogResult r = Read({where.string(), {}, {}}, text);
        EXPECT_FALSE(r.ok) << where;
        EXPECT_NE(r.error.find(where.string()), std::string::npos) << r.error;
        EXPECT_TRUE(text.empty());
    }
}

}  // namespace
}  // namespace morvax
