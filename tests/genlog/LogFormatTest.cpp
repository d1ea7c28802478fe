// SPDX-License-Identifier: MIT
// The log in every dress: each header layout and program tag carries the same lines, times and
// texts as the classic log, read back here with readers of each layout written from the
// layouts' descriptions, not from the generator's code.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/genlog/LogFiles.h"
#include "tools/genlog/LogGenerator.h"

namespace morvax::genlog {
namespace {

// Three letters per month in calendar order, so the offset of a name divided by 3 gives a
// zero-based month.
constexpr std::string_view kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";

// Header readers, one per layout, all with the same groups, left empty where the layout has no
// such part: 1 PRI, 2 year, 3 month (name or number), 4 day, 5-7 time, 8 microseconds,
// 9 offset, 10 program, 11 pid (or "-"), 12 structured data. A match ends where the message
// starts. In RFC 5424 structured data, '"', '\' and ']' in a value are escaped with '\'.
const std::map<LogFormat, std::regex> kReaders = {
    {LogFormat::Classic,
     std::regex(R"(^()()([A-Z][a-z]{2}) ([ 1-3]\d) (\d\d):(\d\d):(\d\d)()() correo )"
                R"(([^\s\[:]+)(?:\[(\d+)\])?: ())")},
    {LogFormat::Precise,
     std::regex(R"(^()()([A-Z][a-z]{2}) ([ 1-3]\d) (\d\d):(\d\d):(\d\d)\.(\d{6})() correo )"
                R"(([^\s\[:]+)(?:\[(\d+)\])?: ())")},
    {LogFormat::Iso,
     std::regex(R"(^()(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.(\d{6})(Z|[+-]\d\d:\d\d) )"
                R"(correo ([^\s\[:]+)(?:\[(\d+)\])?: ())")},
    {LogFormat::ShortIso,
     std::regex(R"(^()(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)()([+-]\d{4}) correo )"
                R"(([^\s\[:]+)(?:\[(\d+)\])?: ())")},
    {LogFormat::Rfc5424,
     std::regex(R"(^<(\d{1,3})>1 (\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.(\d{6}))"
                R"((Z|[+-]\d\d:\d\d) correo (\S+) (\d+|-) - )"
                R"((-|(?:\[[^\s=\]"]+(?: [^\s=\]"]+="(?:[^"\\\]]|\\.)*")*\])+) )")},
};

// One header read back into numbers and text, so that two layouts can be compared field by field.
// The defaults of -1 and 0 mark parts a layout lacks, and the comparisons depend on them.
struct Reading {
    int pri = -1;
    int year = 0;                // 0 where the layout has none
    std::array<int, 5> clock{};  // month, day, hour, minute, second
    int micros = -1;             // -1 where the layout has none
    std::string program;
    std::string pid;  // empty for a line without one
    std::string structuredData;
    std::string_view message;
};

// Reads one line in `format`'s layout; fails the calling test when it does not fit.
::testing::AssertionResult Read(LogFormat format, std::string_view line, Reading& r) {
    // The match works over string_view iterators, so the message is cut from the caller's line
    // without a copy. The line must outlive the Reading, because message views into it.
    std::match_results<std::string_view::const_iterator> m;
    // Every reader is anchored with ^, so a match starts at the line's first byte and its length
    // is also the offset where the message begins. kReaders.at throws for a format without a
    // reader.
    if (!std::regex_search(line.begin(), line.end(), m, kReaders.at(format))) {
        return ::testing::AssertionFailure() << "unreadable: " << line;
    }
    // Turns a group into a number, or into `none` when the layout left it empty. Each reader keeps
    // all twelve groups, with "()" where a part is absent, so a group number means the same part
    // in every layout.
    const auto number = [&](int group, int none) {
        return m[group].length() > 0 ? std::stoi(m[group].str()) : none;
    };
    const std::string month = m[3].str();
    // ISO layouts write the month as digits and the syslog layouts as a name. For "Aug", find
    // returns 21, and 21 / 3 + 1 gives 8, the same value stoi reads from "08".
    const int monthNumber = std::isdigit(static_cast<unsigned char>(month[0]))
                                ? std::stoi(month)
                                : static_cast<int>(kMonthNames.find(month)) / 3 + 1;
    // Fields are filled in declaration order. A pid group of "-", RFC 5424's nil value, becomes
    // empty, so it compares equal to a classic line without brackets.
    r = Reading{number(1, -1),
                number(2, 0),
                {monthNumber, number(4, 0), number(5, 0), number(6, 0), number(7, 0)},
                number(8, -1),
                m[10].str(),
                m[11].str() == "-" ? "" : m[11].str(),
                m[12].str(),
                line.substr(static_cast<std::size_t>(m.length(0)))};
    return ::testing::AssertionSuccess();
}

// Splits on '\n' into views of `text`. A last line without a terminator is kept, and a trailing
// '\n' adds no empty entry, so "a\nb\n" gives {"a", "b"}.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // Without a further '\n', the rest is the last line; the whole view is consumed and the
        // loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// Builds the default log once as the reference. Then, for every layout and program tag, it
// regenerates the log with the same seed and compares each line with its reference line.
TEST(LineFormat, EveryDressCarriesTheSameLinesTimesAndTexts) {
    // This seed's log opens on 1 January: days written with one digit.
    constexpr std::uint64_t kSeed = 9;
    constexpr int kCount = 6000;
    std::string classic;
    std::vector<CivilTime> times;
    // A generator without options writes the default dress. LastTime after each AppendLine records
    // that line's time, used to check the classic reader itself.
    LogGenerator reference(kSeed);
    for (int i = 0; i < kCount; ++i) {
        reference.AppendLine(classic);
        times.push_back(reference.LastTime());
    }
    const std::vector<std::string_view> expected = Lines(classic);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kCount));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Reading r;
        // The classic reader must return the generator's own times before it is used to judge the
        // other dresses.
        ASSERT_TRUE(Read(LogFormat::Classic, expected[i], r));
        const CivilTime& t = times[i];
        ASSERT_EQ(r.clock, (std::array{t.month, t.day, t.hour, t.minute, t.second})) << expected[i];
    }
    // Confirms the seed still opens on day 1, so the one-digit day with a leading blank is
    // exercised.
    ASSERT_EQ(times.front().day, 1);

    for (const auto& [format, reader] : kReaders) {
        for (const LogProgram program :
             {LogProgram::Sendmail, LogProgram::SmMta, LogProgram::Mixed}) {
            SCOPED_TRACE(::testing::Message() << "format " << static_cast<int>(format)
                                              << ", program " << static_cast<int>(program));
            // Classic and ShortIso carry no fraction of a second, so their micros stay -1.
            const bool fractions = format != LogFormat::Classic && format != LogFormat::ShortIso;
            std::string text;
            LogGenerator generator(kSeed, {format, program});
            for (int i = 0; i < kCount; ++i) {
                generator.AppendLine(text);
            }
            const std::vector<std::string_view> lines = Lines(text);
            ASSERT_EQ(lines.size(), expected.size());

            // sendmailTags counts lines per tag among those that read "sendmail" in the classic
            // log. tagOfPid keeps the first tag seen for each pid. tagsOfQueueId gathers every tag
            // under which a queue id appears.
            std::map<std::string, int> sendmailTags;
            std::map<std::string, std::string> tagOfPid;
            std::map<std::string, std::set<std::string>> tagsOfQueueId;
            std::set<int> micros;
            // previous starts with a zero clock. The i > 0 guard keeps it out of the first
            // comparison.
            Reading previous;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                Reading want;
                Reading got;
                ASSERT_TRUE(Read(LogFormat::Classic, expected[i], want));
                ASSERT_TRUE(Read(format, lines[i], got)) << "line " << i;
                ASSERT_EQ(got.message, want.message) << lines[i];
                ASSERT_EQ(got.pid, want.pid) << lines[i];
                ASSERT_EQ(got.clock, want.clock) << lines[i];
                // Classic and Precise carry no year, so their reader leaves 0.
                const bool hasYear = format != LogFormat::Classic && format != LogFormat::Precise;
                ASSERT_EQ(got.year, hasYear ? times[i].year : 0) << lines[i];
                // Within one second the fractions keep the lines in order.
                if (fractions && i > 0 && got.clock == previous.clock) {
                    ASSERT_GE(got.micros, previous.micros) << lines[i];
                }
                // For layouts without fractions every value is -1, so the set ends with one
                // member, and the later check asks only for more than zero.
                micros.insert(got.micros);
                previous = got;

                // Lines of other daemons keep their program name in every dress; only the Sendmail
                // tag may change.
                if (want.program != "sendmail") {
                    ASSERT_EQ(got.program, want.program) << lines[i];
                    continue;
                }
                ++sendmailTags[got.program];
                // emplace keeps an existing entry, so a later line from the same pid under another
                // tag fails the next check.
                const auto known = tagOfPid.emplace(got.pid, got.program).first;
                ASSERT_EQ(known->second, got.program) << "process renamed: " << lines[i];
                const std::size_t colon = got.message.find(": ");
                // A 14-character text before the first ": " is taken as a queue id, the length the
                // queue ids have in this log.
                if (colon == 14) {
                    tagsOfQueueId[std::string(got.message.substr(0, colon))].insert(got.program);
                }
            }

            // With fractions, more than half the lines must hold distinct microsecond values, so
            // the fraction is not a constant.
            EXPECT_GT(micros.size(), fractions ? expected.size() / 2 : 0);
            int total = 0;
            for (const auto& [tag, count] : sendmailTags) {
                total += count;
            }
            // More than 3,000 of the 6,000 lines must be Sendmail lines.
            EXPECT_GT(total, kCount / 2);
            switch (program) {
                case LogProgram::Sendmail:
                    EXPECT_EQ(sendmailTags["sendmail"], total);
                    break;
                case LogProgram::SmMta:
                    EXPECT_EQ(sendmailTags["sm-mta"], total);
                    break;
                case LogProgram::Mixed: {
                    // Mixed uses exactly these three tags, each on more than a tenth of the
                    // Sendmail lines.
                    ASSERT_EQ(sendmailTags.size(), 3u);
                    for (const char* tag : {"sendmail", "sm-mta", "sm-msp-queue"}) {
                        EXPECT_GT(sendmailTags[tag], total / 10) << tag;
                    }
                    const auto differing =
                        std::count_if(tagsOfQueueId.begin(), tagsOfQueueId.end(),
                                      [](const auto& entry) { return entry.second.size() > 1; });
                    // More than a quarter of the queue ids must show up under two or more tags, so
                    // one message's lines are spread across tags.
                    EXPECT_GT(differing * 4, static_cast<long>(tagsOfQueueId.size()));
                    break;
                }
            }
        }
    }
}

// Reads every RFC 5424 line of a mixed log. PRI must split as facility × 8 + severity, and a share
// of lines must carry structured data, some with escapes and some with several elements.
TEST(LineFormat, Rfc5424CarriesFacilitiesAndStructuredDataToStepOver) {
    const std::string text =
        GenerateLog(Options{20'000, 8, "m", 1, LogFormat::Rfc5424, LogProgram::Mixed}).front();
    // Each program logs under its usual facility.
    const std::map<std::string, int> facility = {
        {"sendmail", 2}, {"sm-mta", 2}, {"sm-msp-queue", 2}, {"dovecot", 2},
        {"kernel", 0},   {"CRON", 9},   {"sshd", 10},        {"systemd", 3},
    };
    // severities counts lines per PRI remainder. withData, escaped and twoElements count lines
    // with any structured data, with an escaped ']', and with at least two elements.
    std::map<int, int> severities;
    int withData = 0;
    int escaped = 0;
    int twoElements = 0;
    for (const std::string_view line : Lines(text)) {
        Reading r;
        ASSERT_TRUE(Read(LogFormat::Rfc5424, line, r));
        ASSERT_TRUE(facility.contains(r.program)) << line;
        // Example: PRI 22 gives facility 22 / 8 = 2 and severity 22 % 8 = 6.
        ASSERT_EQ(r.pri / 8, facility.at(r.program)) << line;
        ++severities[r.pri % 8];
        // "-" is the nil value written when a line has no structured data.
        if (r.structuredData != "-") {
            ++withData;
            escaped += r.structuredData.find("\\]") != std::string::npos ? 1 : 0;
            // A closing quote followed directly by "][" means one element ends and the next
            // begins.
            twoElements += r.structuredData.find("\"][") != std::string::npos ? 1 : 0;
        }
    }
    // Lines with structured data must be more than 400 and fewer than 5,000. More than 100 must
    // hold an escaped ']', and more than 100 must hold two elements.
    EXPECT_GT(withData, 20'000 / 50);
    EXPECT_LT(withData, 20'000 / 4);
    EXPECT_GT(escaped, 20'000 / 200);
    EXPECT_GT(twoElements, 20'000 / 200);
    for (const int severity : {4, 5, 6}) {
        EXPECT_GT(severities[severity], 20) << severity;
    }
    // Together with the loop above, exactly the severities 4, 5 and 6 occur, each more than 20
    // times.
    EXPECT_EQ(severities.size(), 3u);
}

// FNV-1a of the bytes.
std::uint64_t Fingerprint(std::string_view text) {
    // FNV-1a 64-bit offset basis.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        // XOR each byte in, then multiply by the FNV prime. The multiplication wraps modulo 2^64.
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    return hash;
}

// The default options and the explicitly chosen Classic format with the Sendmail tag must give
// byte-identical logs, tied to one stored fingerprint.
TEST(LineFormat, DefaultDressIsTheLogOfEarlierVersions) {
    // Benchmarks and stored expectations were made with the classic log: its bytes must not
    // move when other dresses are added or changed.
    Options options{50'000, 2025, "m", 1};
    EXPECT_EQ(Fingerprint(GenerateLog(options).front()), 0x0b32efd23da11f46ULL);
    options.format = LogFormat::Classic;
    options.program = LogProgram::Sendmail;
    EXPECT_EQ(Fingerprint(GenerateLog(options).front()), 0x0b32efd23da11f46ULL);
}

}  // namespace
}  // namespace morvax::genlog
