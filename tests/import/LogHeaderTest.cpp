// SPDX-License-Identifier: MIT
// Header layouts brought to the classic one: what each layout becomes, the date kept where the
// header has a year, and the lines left alone. Then the Sendmail program tags.
#include <gtest/gtest.h>

#include "import/LogHeader.h"

namespace morvax {
namespace {

const char* kTail = " mx sendmail[7]: q1: from=<a@b.c>, size=1, nrcpts=1";

struct Case {
    std::string line;
    HeaderLayout layout;
    std::string classic;  // the expected line in classic layout
    DateTime dated;       // invalid when the header has no year
};

TEST(LogHeader, EachLayoutBecomesTheClassicOne) {
    const std::string classic = std::string("Mar  8 02:05:01") + kTail;
    const DateTime march8 = DateTime::FromParts(2025, 3, 8, 2, 5, 1);
    const std::vector<Case> cases = {
        {classic, HeaderLayout::Classic, classic, {}},
        {std::string("Dec 18 23:59:59") + kTail,
         HeaderLayout::Classic,
         std::string("Dec 18 23:59:59") + kTail,
         {}},
        {std::string("Mar  8 02:05:01.123456") + kTail, HeaderLayout::ClassicFraction, classic, {}},
        // rsyslog's RFC 3339 stamps, with every form of fraction and zone, and short-iso.
        {std::string("2025-03-08T02:05:01.123456+01:00") + kTail, HeaderLayout::Iso, classic,
         march8},
        {std::string("2025-03-08T02:05:01,5-05:00") + kTail, HeaderLayout::Iso, classic, march8},
        {std::string("2025-03-08T02:05:01Z") + kTail, HeaderLayout::Iso, classic, march8},
        {std::string("2025-03-08T02:05:01+0100") + kTail, HeaderLayout::Iso, classic, march8},
        {std::string("2025-03-08T02:05:01-03") + kTail, HeaderLayout::Iso, classic, march8},
        {std::string("2025-03-08 02:05:01") + kTail, HeaderLayout::Iso, classic, march8},
        // The offset is not applied: the wall-clock time is kept as written, even across midnight.
        {std::string("2024-12-31T23:30:00-05:00") + kTail, HeaderLayout::Iso,
         std::string("Dec 31 23:30:00") + kTail, DateTime::FromParts(2024, 12, 31, 23, 30, 0)},
        {"2024-02-29T10:00:00+01:00 mx sm-mta[5]: q2: to=x", HeaderLayout::Iso,
         "Feb 29 10:00:00 mx sm-mta[5]: q2: to=x", DateTime::FromParts(2024, 2, 29, 10, 0, 0)},
        // RFC 5424: the process id in brackets, structured data skipped, a BOM dropped.
        {"<22>1 2025-03-08T02:05:01.003Z mx sendmail 7 - - q1: from=<a@b.c>, size=1, nrcpts=1",
         HeaderLayout::Rfc5424, classic, march8},
        {"<22>1 2025-03-08T02:05:01Z mx sendmail 7 - [timeQuality tzKnown=\"1\"]"
         "[origin ip=\"192.0.2.1\" software=\"a\\]b \\\"c\\\"\"] q1: from=<a@b.c>, size=1, "
         "nrcpts=1",
         HeaderLayout::Rfc5424, classic, march8},
        {"<22>1 2025-03-08T02:05:01Z mx sendmail 7 ID47 - \xEF\xBB\xBFq1: from=<a@b.c>, size=1, "
         "nrcpts=1",
         HeaderLayout::Rfc5424, classic, march8},
        {"<13>1 2025-03-08T02:05:01Z mx sm-msp-queue - - - starting daemon", HeaderLayout::Rfc5424,
         "Mar  8 02:05:01 mx sm-msp-queue: starting daemon", march8},
        // A Solaris message-ID tag after the program tag's ": " is dropped, in any layout.
        {"Mar  8 02:05:01 mx sendmail[7]: [ID 801593 mail.info] q1: from=<a@b.c>, size=1, "
         "nrcpts=1",
         HeaderLayout::Classic,
         classic,
         {}},
        {"2025-03-08T02:05:01+01:00 mx sendmail[7]: [ID 801593 mail.info] q1: from=<a@b.c>, "
         "size=1, nrcpts=1",
         HeaderLayout::Iso, classic, march8},
    };
    for (const Case& c : cases) {
        std::string buffer;
        const ClassicHeader header = ReadLogHeader(c.line, buffer);
        EXPECT_EQ(header.layout, c.layout) << c.line;
        EXPECT_EQ(header.line, c.classic) << c.line;
        EXPECT_EQ(header.dated, c.dated) << c.line;
    }
}

TEST(LogHeader, LinesOfNoKnownLayoutAreLeftAsTheyAre) {
    const std::vector<std::string> lines = {
        std::string("2025-02-29T10:00:00+01:00") + kTail,  // a day that does not exist
        std::string("2025-13-01T10:00:00Z") + kTail,
        std::string("2025-03-08T25:00:00Z") + kTail,
        std::string("2025-03-08T02:05:01+1") + kTail,  // a zone of one digit
        std::string("2025-03-08T02:05:01.") + kTail,   // a point without digits
        std::string("2025-03-08T02:05:01"),            // nothing after the stamp
        std::string("Foo  8 02:05:01") + kTail,        // no month by that name
        std::string("Mar  8 02:05:01.12x") + kTail,
        "<22>1 - mx sendmail 7 - - q1: from=<a@b.c>",  // no time stamp
        "<22>1 2025-03-08T02:05:01Z mx sendmail 7 - [open q1: from=<a@b.c>",
        "<22>2 2025-03-08T02:05:01Z mx sendmail 7 - - q1: from=<a@b.c>",
        "",
        "\x01\x02\x03 binary",
        // A Solaris-like tag that is not one stays.
        "Mar  8 02:05:01 mx sendmail[7]: [ID x mail.info] q1: from=<a@b.c>",
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string buffer;
        const ClassicHeader header = ReadLogHeader(lines[i], buffer);
        if (i + 1 < lines.size()) {
            EXPECT_EQ(header.layout, HeaderLayout::Unknown) << lines[i];
        }
        EXPECT_EQ(header.line, lines[i]);
        EXPECT_FALSE(header.dated.IsValid()) << lines[i];
    }
}

TEST(LogHeader, SendmailProgramTags) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"x mx sendmail[12]: q1: from=<a@b>", true},
        {"x mx sendmail: q1: from=<a@b>", true},
        {"x mx sm-mta[12]: q1: from=<a@b>", true},
        {"sm-mta[12]: q1: from=<a@b>", true},
        {"x mx:sm-msp-queue[3]: q1: from=<a@b>", true},
        {"x mx sm-mta: no pid", false},
        {"x mx xsm-mta[12]: q1", false},
        {"x mx sm-mta[]: q1", false},
        {"x mx sm-mta[12] q1", false},
        {"x mx postfix/smtp[12]: sm-mta is mentioned", false},
        {"<22>1 2025-03-08T02:05:01Z mx sm-mta 12 - - q1: from=<a@b>", true},
        {"<22>1 2025-03-08T02:05:01Z mx postfix 12 - - sendmail", false},
    };
    for (const auto& [line, tagged] : cases) {
        EXPECT_EQ(HasSendmailTag(line), tagged) << line;
    }
    EXPECT_TRUE(HasSendmailDaemonTag("mar  8 02:05:01 mx sm-mta[1]: q"));
    EXPECT_FALSE(HasSendmailDaemonTag("mar  8 02:05:01 mx sendmail[1]: q"));
}

}  // namespace
}  // namespace morvax
