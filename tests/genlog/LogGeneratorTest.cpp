// SPDX-License-Identifier: MIT
// What the generated log must be for imports and benchmarks to mean something: reproducible,
// in the classic syslog layout, in time order, and holding every kind of Sendmail line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/genlog/LogGenerator.h"

namespace morvax::genlog {
namespace {

// A generated log kept whole, with views of its lines (terminators dropped).
struct Log {
    // Owns the bytes. lines views into text, so the views hold only while text is neither changed
    // nor destroyed.
    std::string text;
    std::vector<std::string_view> lines;
};

// One generator seeded with `seed` appends `count` lines, then the text is split on '\n'. Each
// line ends with one, so no empty entry is added at the end.
Log Generate(std::uint64_t seed, std::size_t count) {
    Log log;
    LogGenerator generator(seed);
    for (std::size_t i = 0; i < count; ++i) {
        generator.AppendLine(log.text);
    }
    std::string_view rest = log.text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        log.lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return log;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Queue id of a Sendmail line ("... sendmail[pid]: qid: ..."), empty when there is none.
std::string_view QueueId(std::string_view line) {
    // The tag ends at the first "]: ", so a line without a bracketed pid, such as "kernel: ",
    // yields empty.
    const std::size_t tag = line.find("]: ");
    if (tag == std::string_view::npos) {
        return {};
    }
    // Example: "sendmail[13313]: 57PBYYE4013313: from=<...>" gives "57PBYYE4013313". With no
    // further ": " after the tag, the result is empty.
    const std::string_view rest = line.substr(tag + 3);
    const std::size_t colon = rest.find(": ");
    return colon == std::string_view::npos ? std::string_view{} : rest.substr(0, colon);
}

// The value of "key=" up to the next ", " (or the end of the line).
std::string_view Field(std::string_view line, std::string_view key) {
    // Only the first occurrence of key counts, and the value stops at ", " with its blank. A
    // recipient list "<a>,<b>, ctladdr=..." therefore comes back whole as "<a>,<b>". An absent key
    // yields empty.
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = line.substr(at + key.size());
    return rest.substr(0, rest.find(", "));
}

// The comparison is exact, so callers lower-case the domain first.
bool IsLocalDomain(std::string_view domain) {
    const auto local = LocalDomains();
    return std::find(local.begin(), local.end(), domain) != local.end();
}

// Each byte goes through unsigned char before tolower, so no negative char value reaches it.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// stoi throws on an empty or non-numeric field, which fails the calling test.
int Number(std::string_view digits) {
    return std::stoi(std::string(digits));
}

const std::vector<std::string_view> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Seconds into the year of a line's time stamp, or -1 unless the line opens with the classic
// layout: "Mon dd hh:mm:ss " with an English month and a one-digit day after a blank.
long StampSeconds(std::string_view line) {
    // Fixed offsets of "Mon dd hh:mm:ss ": blanks at 3, 6 and 15, colons at 9 and 12. A shorter
    // line is rejected before any indexing.
    if (line.size() < 16 || line[3] != ' ' || line[6] != ' ' || line[9] != ':' || line[12] != ':' ||
        line[15] != ' ') {
        return -1;
    }
    const auto month = std::find(kMonths.begin(), kMonths.end(), line.substr(0, 3));
    const auto digit = [&](std::size_t i) { return line[i] >= '0' && line[i] <= '9'; };
    if (month == kMonths.end() || !digit(5) || !digit(7) || !digit(8) || !digit(10) || !digit(11) ||
        !digit(13) || !digit(14)) {
        return -1;
    }
    // The two digits at i and i + 1 as one number.
    const auto two = [&](std::size_t i) { return (line[i] - '0') * 10L + (line[i + 1] - '0'); };
    long day = 0;
    // A blank at offset 4 means a one-digit day, and '1' to '3' starts a two-digit day. Anything
    // else leaves day 0, which the range check rejects.
    if (line[4] == ' ') {
        day = line[5] - '0';
    } else if (line[4] >= '1' && line[4] <= '3') {
        day = two(4);
    }
    const long hour = two(7);
    const long minute = two(10);
    const long second = two(13);
    if (day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
        return -1;
    }
    // Every month counts as 31 days, so the value orders stamps within one year and days fall on
    // multiples of 86,400, though it is not the true second count. For "Aug 25 11:34:34": ((7 × 31
    // + 25) × 24 + 11) × 3600 + 34 × 60 + 34 = 20,950,474.
    return (((month - kMonths.begin()) * 31 + day) * 24 + hour) * 3600 + minute * 60 + second;
}

TEST(LogGenerator, SameSeedGivesSameBytesAndOtherSeedsDiffer) {
    const Log first = Generate(2025, 5000);
    EXPECT_EQ(Generate(2025, 5000).text, first.text);
    // The other seeds include 0 and the largest uint64; each must give a log different from seed
    // 2025.
    for (const std::uint64_t other : {2026ULL, 0ULL, 18'446'744'073'709'551'615ULL}) {
        EXPECT_NE(Generate(other, 5000).text, first.text) << other;
    }
}

TEST(LogGenerator, StreamIsPinnedForEveryCompilerAndLibrary) {
    // Only integer arithmetic and our own random source shape the log, so these lines come out
    // the same everywhere. Benchmark figures are compared across versions: a deliberate change
    // to the traffic model shows up here and has to be acknowledged by updating the lines.
    EXPECT_EQ(
        Generate(2025, 3).text,
        "Aug 25 11:34:34 correo sendmail[13313]: 57PBYYE4013313: from=<rrhh@ejemplo.cu>, "
        "size=20090, class=0, nrcpts=1, msgid=<202508251134.57PBYYE4013313@correo.ejemplo.cu>, "
        "bodytype=8BITMIME, proto=ESMTP, daemon=MTA, relay=localhost [127.0.0.1]\n"
        "Aug 25 11:34:36 correo sendmail[13327]: 57PBYYE4013313: to=<mary_rivera@yahoo.com>, "
        "ctladdr=<rrhh@ejemplo.cu> (1052/1052), delay=00:00:02, xdelay=00:00:00, mailer=esmtp, "
        "pri=50090, relay=mx2.yahoo.com. [27.238.232.79], dsn=2.0.0, stat=Sent (ok:  Message "
        "90626734 accepted)\n"
        "Aug 25 11:34:36 correo sendmail[13334]: 57PBYaE5013334: "
        "from=<fatimatorres97@prodigy.net.mx>, size=6676, class=0, nrcpts=1, "
        "msgid=<202508251134.skGG9bb2nKaevY@mail.prodigy.net.mx>, proto=ESMTP, daemon=MTA, "
        "relay=mx.prodigy.net.mx [95.240.85.146]\n");
}

TEST(LogGenerator, ShortLogIsPrefixOfLongerOne) {
    // Benchmarks compare runs of different sizes; the smaller log must be the start of the
    // larger, not another log.
    const Log shorter = Generate(77, 1000);
    const Log longer = Generate(77, 4000);
    ASSERT_EQ(shorter.lines.size(), 1000u);
    // The first bytes of the 4,000-line log must equal the whole 1,000-line log, so earlier lines
    // do not depend on how many lines are requested.
    EXPECT_EQ(longer.text.substr(0, shorter.text.size()), shorter.text);
}

TEST(LogLayout, EveryLineHasTheSyslogPrefixAndEndsWithLineFeed) {
    const Log log = Generate(5, 20'000);
    ASSERT_EQ(log.lines.size(), 20'000u);
    EXPECT_EQ(log.text.back(), '\n');
    // Exactly one '\n' per line, the last byte included. The loop also rejects any '\r'.
    EXPECT_EQ(std::count(log.text.begin(), log.text.end(), '\n'), 20'000);
    // The pattern lets the day start with a blank or 1 to 3. StampSeconds adds the range checks
    // the pattern lacks.
    static const std::regex prefix(R"(^[A-Z][a-z]{2} [ 1-3][0-9] \d\d:\d\d:\d\d correo \S)");
    for (const std::string_view line : log.lines) {
        ASSERT_GE(StampSeconds(line), 0) << line;
        ASSERT_TRUE(std::regex_search(line.begin(), line.end(), prefix)) << line;
        ASSERT_EQ(line.find('\r'), std::string_view::npos) << line;
    }
}

TEST(LogLayout, SendmailAppearsOnlyInLinesWithTheSendmailTag) {
    // The importer accepts a file by the word "sendmail" and skips lines without it: another
    // daemon's line must never carry it, in any case.
    const Log log = Generate(9, 20'000);
    // Fifteen characters cover a stamp such as "Aug 25 11:34:34", so the tag must follow " correo
    // " right after it.
    static const std::regex tagged(R"(^.{15} correo sendmail\[[0-9]+\]: \S)");
    int tags = 0;
    for (const std::string_view line : log.lines) {
        // The line is lower-cased, so the word is looked for in any case.
        const std::string lower = Lower(line);
        const bool isSendmail = std::regex_search(line.begin(), line.end(), tagged);
        tags += isSendmail ? 1 : 0;
        if (!isSendmail) {
            ASSERT_FALSE(Contains(lower, "sendmail")) << line;
        } else {
            // 15 stamp characters plus " correo " put the tag's "sendmail" at offset 23, and the
            // first occurrence must be that one.
            ASSERT_EQ(lower.find("sendmail"), 23u) << line;
        }
    }
    // Sendmail lines must be more than 15,000 and fewer than 19,900 of 20,000, so other daemons
    // are present too.
    EXPECT_GT(tags, 15'000);
    EXPECT_LT(tags, 19'900);
}

TEST(LogLayout, TimeNeverGoesBackAndRunsOverDaysIn2025) {
    // A day holds about 110,000 lines, so the long run crosses at least two midnights.
    struct Case {
        std::uint64_t seed;
        int lines;
        int midnights;
    };
    for (const Case c : {Case{1, 250'000, 2}, Case{2, 30'000, 0}, Case{3, 30'000, 0}}) {
        const std::uint64_t seed = c.seed;
        LogGenerator generator(seed);
        std::string text;
        long previous = -1;
        int midnights = 0;
        int busiestSecond = 0;
        int sameSecond = 0;
        // LastTime before any AppendLine gives the time the run starts from.
        const CivilTime start = generator.LastTime();
        EXPECT_EQ(start.year, 2025) << seed;
        EXPECT_LE(start.month, 10) << seed;
        for (int i = 0; i < c.lines; ++i) {
            // text holds one line at a time, so StampSeconds reads the newest stamp from its
            // start.
            text.clear();
            generator.AppendLine(text);
            const long now = StampSeconds(text);
            // Equal stamps are allowed; a smaller one means time went back.
            ASSERT_GE(now, previous) << "seed " << seed << ", line " << i << ": " << text;
            // With StampSeconds' 31-day months, integer division by 86,400 gives a day number, so
            // each change of day, month changes included, counts as a midnight.
            if (previous >= 0 && now / 86'400 != previous / 86'400) {
                ++midnights;
            }
            // Length of the current run of lines in one second, reset to 1 when the second
            // changes.
            sameSecond = now == previous ? sameSecond + 1 : 1;
            busiestSecond = std::max(busiestSecond, sameSecond);
            previous = now;
        }
        const CivilTime end = generator.LastTime();
        EXPECT_EQ(end.year, 2025) << seed;
        EXPECT_GE(midnights, c.midnights) << seed;
        // Fewer than 40 lines may share one second.
        EXPECT_LT(busiestSecond, 40) << seed;  // a few lines per second, bursts at queue runs
    }
}

TEST(QueueIds, LookLikeSendmailsAndEncodeTheReceiptTime) {
    const Log log = Generate(31, 20'000);
    static const std::regex shape("^[0-9A-Za-z]{14}$");
    // Base-60 digits: a character's index in this string is its value, so '7' is 7, 'A' is 10 and
    // 'P' is 25.
    const std::string_view base60 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";
    std::set<std::string_view> senders;
    int checked = 0;
    for (const std::string_view line : log.lines) {
        // Only sender and recipient lines are checked, and both must carry a 14-character
        // alphanumeric id.
        const bool from = Contains(line, ": from=");
        if (!from && !Contains(line, ": to=")) {
            continue;
        }
        const std::string_view id = QueueId(line);
        ASSERT_TRUE(std::regex_match(id.begin(), id.end(), shape)) << line;
        // Recipient lines and rejected envelopes (nrcpts=0) skip the uniqueness, time and pid
        // checks.
        if (!from || Field(line, "nrcpts=") == "0") {
            continue;
        }
        EXPECT_TRUE(senders.insert(id).second) << "queue id used twice: " << line;
        // Month, day, hour, minute and second of the id are those of the sender line.
        const long stamp = StampSeconds(line);
        // From the pinned log, "57PBYYE4013313" reads month '7' = 7, day 'P' = 25, hour 'B' = 11,
        // minute 'Y' = 34 and second 'Y' = 34. Put through StampSeconds' formula with its
        // zero-based month, this equals the stamp of "Aug 25 11:34:34".
        const long month = static_cast<long>(base60.find(id[1]));
        const long day = static_cast<long>(base60.find(id[2]));
        const long seconds =
            ((month * 31 + day) * 24 + static_cast<long>(base60.find(id[3]))) * 3600 +
            static_cast<long>(base60.find(id[4])) * 60 + static_cast<long>(base60.find(id[5]));
        ASSERT_EQ(seconds, stamp) << line;
        EXPECT_EQ(id[0], '5') << line;  // 2025: (2025 - 1900) mod 60
        // ... and it ends with the receiving process id in six digits.
        std::string pid(Field(line, "sendmail["));
        pid = pid.substr(0, pid.find(']'));
        // Left-pads the pid with zeros to six digits: pid 13313 expects "013313" from offset 8. A
        // pid of six or more digits gets no padding.
        EXPECT_EQ(id.substr(8), std::string(6 - std::min<std::size_t>(6, pid.size()), '0') + pid)
            << line;
        ++checked;
    }
    EXPECT_GT(checked, 3000);
}

TEST(Deliveries, DelaysAreSendmailTimesAndTransferFitsInTheTotal) {
    // The importer keeps xdelay as a time of day and drops a delivery whose xdelay it cannot
    // read; delay may carry a day part, xdelay never does.
    const Log log = Generate(12, 20'000);
    // delay allows an optional "days+" prefix and any two-digit hour. xdelay allows only hours 00
    // to 23.
    static const std::regex delay(R"(^(?:(\d+)\+)?(\d\d):([0-5]\d):([0-5]\d)$)");
    static const std::regex xdelay(R"(^([01]\d|2[0-3]):([0-5]\d):([0-5]\d)$)");
    int deliveries = 0;
    for (const std::string_view line : log.lines) {
        if (!Contains(line, ": to=")) {
            continue;
        }
        const std::string d(Field(line, ", delay="));
        const std::string x(Field(line, ", xdelay="));
        std::smatch dm;
        std::smatch xm;
        ASSERT_TRUE(std::regex_match(d, dm, delay)) << line;
        ASSERT_TRUE(std::regex_match(x, xm, xdelay)) << line;
        // Example: delay "1+02:00:00" gives 86,400 + 7,200 = 93,600 seconds.
        const long total = (dm[1].matched ? std::stol(dm[1]) * 86'400 : 0) +
                           std::stol(dm[2]) * 3600 + std::stol(dm[3]) * 60 + std::stol(dm[4]);
        const long transfer = std::stol(xm[1]) * 3600 + std::stol(xm[2]) * 60 + std::stol(xm[3]);
        // The transfer time may not exceed the whole delay.
        ASSERT_LE(transfer, total) << line;
        ++deliveries;
    }
    EXPECT_GT(deliveries, 5000);
}

TEST(Deliveries, MailboxesAreLocalAndSmtpGoesOutside) {
    // Reports split traffic by the local domains: the local mailer must serve only addresses
    // in them and SMTP deliveries only addresses outside them.
    const Log log = Generate(21, 20'000);
    static const std::regex address(R"(@([A-Za-z0-9.-]+))");
    int local = 0;
    int remote = 0;
    for (const std::string_view line : log.lines) {
        // Only local and esmtp deliveries are checked; prog and relay lines are skipped.
        const bool mailbox = Contains(line, "mailer=local");
        if (!Contains(line, ": to=") || (!mailbox && !Contains(line, "mailer=esmtp"))) {
            continue;
        }
        const std::string_view to = Field(line, ": to=");
        for (std::regex_iterator<std::string_view::const_iterator>
                 it(to.begin(), to.end(), address),
             end;
             it != end; ++it) {
            // Every "@domain" in the recipient field, lists included, is lower-cased and must be
            // local exactly when the mailer is local.
            ASSERT_EQ(IsLocalDomain(Lower((*it)[1].str())), mailbox) << line;
            // The conditional chooses which counter to increment.
            ++(mailbox ? local : remote);
        }
    }
    EXPECT_GT(local, 1000);
    EXPECT_GT(remote, 1000);
}

// How often each kind of line shows up in 20,000 lines: all of them must, in a plausible share.
TEST(TrafficMix, TwentyThousandLinesHoldEveryKindOfLine) {
    const Log log = Generate(20'000, 20'000);
    struct Kind {
        const char* name;
        const char* hint;  // a literal the line must hold before the pattern is tried
        const char* pattern;
        // The fewest lines of this kind the log must hold.
        int least;
    };
    const Kind kinds[] = {
        {"bracketed sender", ": from=<", R"(: from=<[^>]+@[^>]+>, size=\d+, class=0, nrcpts=[1-9])",
         2000},
        {"bare sender", ": from=", R"(: from=[a-z][-a-z]*, size=)", 20},
        {"bounce sender", ": from=<>", R"(: from=<>, size=)", 20},
        {"capitals in an address", "=<", R"(: (from|to)=<[^>]*[A-Z][^>]*>)", 20},
        {"sender without msgid", ": from=<",
         R"(: from=<[^>]+>, size=\d+, class=0, nrcpts=[1-9]\d*, proto=)", 20},
        {"rejected envelope", "nrcpts=0",
         R"(: from=<[^>]*>, size=0, class=0, nrcpts=0, proto=E?SMTP, )"
         R"(daemon=MTA, relay=)",
         50},
        {"check_rcpt reject", "ruleset=check_rcpt",
         R"(: ruleset=check_rcpt, arg1=<[^>]+>, relay=.*, reject=550 )", 50},
        {"recipient list", ">,<", R"(: to=<[^>]+>,<[^>]+>, )", 50},
        {"bare recipient list", ": to=", R"(: to=[a-z][^<>" ]*,[a-z][^<>" ]*, delay=)", 5},
        {"bare local recipient", ", ctladdr=<", R"(: to=[a-z][-a-z.]*, ctladdr=<)", 100},
        {"sent remotely", "mailer=esmtp",
         R"(mailer=esmtp, pri=\d+, relay=\S+\. \[[\d.]+\], dsn=2\.0\.0, )"
         R"(stat=Sent \()",
         1000},
        {"deferred", "stat=Deferred: ", R"(, dsn=4\.\d\.\d, stat=Deferred: )", 30},
        {"user unknown", "stat=User unknown", R"(, dsn=5\.1\.1, stat=User unknown$)", 5},
        {"local mailbox", "mailer=local",
         R"(, ctladdr=<[^>]+> \(\d+/\d+\), delay=[^,]+, xdelay=[^,]+, )"
         R"(mailer=local, pri=\d+, (relay=local, )?dsn=2\.0\.0, stat=Sent$)",
         1000},
        {"program, mailer last", "mailer=prog, stat=",
         R"(: to="\|[^"]+", ctladdr=\S+ \(\d+/\d+\), delay=[^,]+, )"
         R"(xdelay=[^,]+, mailer=prog, stat=Sent$)",
         50},
        {"program, fields between",
         "mailer=prog, pri=", R"(, mailer=prog, pri=\d+, dsn=2\.0\.0, stat=Sent$)", 30},
        {"delivery notice", ": DSN: ", R"(: [0-9A-Za-z]{14}: [0-9A-Za-z]{14}: DSN: )", 10},
        {"postmaster notify", "postmaster notify",
         R"(: [0-9A-Za-z]{14}: [0-9A-Za-z]{14}: postmaster notify: )", 1},
        {"STARTTLS without queue id",
         "STARTTLS=", R"(sendmail\[\d+\]: STARTTLS=(client|server), relay=)", 100},
        {"NOQUEUE", "NOQUEUE: ", R"(sendmail\[\d+\]: NOQUEUE: )", 30},
        {"relay to the daemon", "mailer=relay",
         R"(, mailer=relay, pri=\d+, relay=\[127\.0\.0\.1\] )", 20},
        {"kernel", " kernel: ", R"( correo kernel: \[)", 20},
        {"cron", " CRON[", R"( correo CRON\[\d+\]: )", 20},
        {"sshd", " sshd[", R"( correo sshd\[\d+\]: )", 20},
        {"dovecot", " dovecot: ", R"( correo dovecot: )", 20},
    };
    for (const Kind& kind : kinds) {
        const std::regex pattern(kind.pattern);
        int count = 0;
        for (const std::string_view line : log.lines) {
            // A line is counted only when it holds the hint literal and also matches the pattern.
            // The cheap substring test keeps the regex off most lines.
            if (Contains(line, kind.hint) && std::regex_search(line.begin(), line.end(), pattern)) {
                ++count;
            }
        }
        EXPECT_GE(count, kind.least) << kind.name;
        // Fewer than 15,000 keeps any one pattern from matching most of the log.
        EXPECT_LT(count, 15'000) << kind.name;
    }
}

TEST(TrafficMix, DeferredDeliveriesSucceedLaterAndBouncesNotifyTheSender) {
    const Log log = Generate(4, 20'000);
    std::map<std::string, std::string_view> deferred;  // queue id + recipients -> line
    int retriedLater = 0;
    std::set<std::string_view> bounced;
    int notified = 0;
    for (const std::string_view line : log.lines) {
        const std::string_view id = QueueId(line);
        // The key joins the queue id and the recipient field, so a later delivery of the same
        // recipients of the same message finds its deferral.
        const std::string key = std::string(id) + ' ' + std::string(Field(line, ": to="));
        // A deferral is stored under its key. A later Sent line with the same key counts as a
        // retry and must carry a later stamp.
        if (Contains(line, "stat=Deferred: ")) {
            deferred.emplace(key, line);
        } else if (Contains(line, "stat=Sent") && deferred.contains(key)) {
            EXPECT_GT(StampSeconds(line), StampSeconds(deferred[key])) << line;
            ++retriedLater;
        } else if (Contains(line, ", dsn=5.")) {
            bounced.insert(id);
        } else if ((Contains(line, ": DSN: ") || Contains(line, ": postmaster notify: ")) &&
                   bounced.contains(id)) {
            ++notified;
        }
    }
    EXPECT_GE(retriedLater, 20);
    EXPECT_GE(notified, 5);
    // Notices must cover at least 90 % of the bounced ids.
    EXPECT_GE(notified * 10, static_cast<int>(bounced.size()) * 9);
}

TEST(TrafficMix, AliasDeliversOneEnvelopeRecipientToSeveralMailboxes) {
    const Log log = Generate(8, 20'000);
    std::map<std::string_view, int> announced;
    std::map<std::string_view, int> localLines;
    for (const std::string_view line : log.lines) {
        const std::string_view id = QueueId(line);
        if (Contains(line, ": from=")) {
            // Each sender line records its announced recipient count under its queue id.
            announced[id] = Number(Field(line, "nrcpts="));
        } else if (Contains(line, "mailer=local") && Contains(line, "stat=Sent")) {
            const std::string_view to = Field(line, ": to=");
            // Counts addresses as commas + 1, summed over all local Sent lines of the id:
            // "<a>,<b>" counts 2.
            localLines[id] += static_cast<int>(std::count(to.begin(), to.end(), ',')) + 1;
        }
    }
    int expanded = 0;
    for (const auto& [id, delivered] : localLines) {
        const auto it = announced.find(id);
        // One announced recipient delivered to three or more local mailboxes counts as an alias
        // expansion.
        if (it != announced.end() && it->second == 1 && delivered >= 3) {
            ++expanded;
        }
    }
    EXPECT_GE(expanded, 20);
}

TEST(TrafficMix, RemoteDomainsSpanTheWorldWithSkewedPopularity) {
    const Log log = Generate(100, 20'000);
    static const std::regex address(R"(([A-Za-z0-9._-]+)@([A-Za-z0-9.-]+))");
    std::map<std::string, int> domains;
    std::set<std::string> topLevel;
    for (const std::string_view line : log.lines) {
        // Envelope addresses only: message ids and relays have an "@" or a domain too.
        const std::string_view envelope =
            Contains(line, ": to=") ? Field(line, ": to=") : Field(line, ": from=");
        for (std::regex_iterator<std::string_view::const_iterator>
                 it(envelope.begin(), envelope.end(), address),
             end;
             it != end; ++it) {
            const std::string domain = Lower((*it)[2].str());
            if (IsLocalDomain(domain)) {
                continue;
            }
            // The label after the last '.'. A domain without a dot yields itself, because npos + 1
            // wraps to 0.
            topLevel.insert(domain.substr(domain.rfind('.') + 1));
            ++domains[domain];
        }
    }
    std::vector<int> counts;
    for (const auto& [domain, count] : domains) {
        counts.push_back(count);
    }
    // Reverse iterators sort in descending order, so counts[0] belongs to the most used domain.
    std::sort(counts.rbegin(), counts.rend());
    // At least 60 remote domains, which also keeps counts[59] in range.
    ASSERT_GE(counts.size(), 60u);
    EXPECT_GE(topLevel.size(), 30u);
    for (const char* tld : {"com", "net", "org", "es", "mx", "ar", "de", "uk", "cu", "br"}) {
        EXPECT_TRUE(topLevel.contains(tld)) << tld;
    }
    // Skew: the top domain has at least three times the tenth's count, and the tenth at least
    // three times the sixtieth's.
    EXPECT_GE(counts[0], 3 * counts[9]);
    EXPECT_GE(counts[9], 3 * counts[59]);
}

// Assembles messages the way the importer does (a sender line opens one, "Sent" deliveries add
// distinct recipients, a program delivery with mailer=prog last counts its ctladdr) and checks
// that most generated messages would be stored.
TEST(TrafficMix, MostMessagesCompleteUnderTheImportRules) {
    const Log log = Generate(64, 20'000);
    std::map<std::string_view, int> announced;
    std::map<std::string_view, std::set<std::string>> delivered;
    std::set<std::string_view> complete;
    for (const std::string_view line : log.lines) {
        const std::string_view id = QueueId(line);
        if (Contains(line, ": from=")) {
            const int n = Number(Field(line, "nrcpts="));
            // A sender line with n > 0 opens the message, or reopens it, and clears recipients
            // gathered before. With nrcpts=0 the message is not opened.
            if (n > 0) {
                announced[id] = n;
                delivered[id].clear();
            }
            continue;
        }
        // Only Sent deliveries of an opened, not yet complete message add recipients.
        if (!Contains(line, ": to=") || !Contains(line, "stat=Sent") || !announced.contains(id) ||
            complete.contains(id)) {
            continue;
        }
        std::set<std::string>& got = delivered[id];
        // With mailer=prog last, the recipient is the ctladdr address, cut at the first blank:
        // "<user@host> (1052/1052)" gives "<user@host>".
        if (Contains(line, ", mailer=prog, stat=")) {
            const std::string_view ctladdr = Field(line, "ctladdr=");
            got.insert(std::string(ctladdr.substr(0, ctladdr.find(' '))));
        } else {
            std::string_view list = Field(line, ": to=");
            // Splits a recipient list at each ',' into set entries. Angle brackets stay, so
            // entries compare as written.
            for (std::size_t comma; (comma = list.find(',')) != std::string_view::npos;) {
                got.insert(std::string(list.substr(0, comma)));
                list.remove_prefix(comma + 1);
            }
            got.insert(std::string(list));
        }
        // The message is complete once its distinct recipients reach the announced count; a
        // repeated recipient counts once.
        if (static_cast<int>(got.size()) >= announced[id]) {
            complete.insert(id);
        }
    }
    ASSERT_GT(announced.size(), 3000u);
    // At least 85 % of the announced messages must complete.
    EXPECT_GE(complete.size() * 100, announced.size() * 85)
        << complete.size() << " of " << announced.size();
    EXPECT_LT(complete.size(), announced.size());  // bounces and the log's end leave some open
}

}  // namespace
}  // namespace morvax::genlog
