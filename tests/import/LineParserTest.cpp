// SPDX-License-Identifier: MIT
// The field extractors of a Sendmail line: the values they cut and what they leave in `rest`,
// including the empty values that come from a missing key, and the year rule of the date.
#include <gtest/gtest.h>

#include "import/CSendmailImporter.h"
#include "import/TextOps.h"

namespace morvax {
namespace {

using C = CSendmailImporter;

// Each case shows how the cuts clamp. A negative start counts as 0, and a negative length gives
// nothing. A length past the end stops at the end, and a start at or past the end gives "". So a
// key that Find misses, reported as -1, still gives an empty or shortened value rather than a
// failure.
TEST(TextOps, ClampingTurnsMissingKeysIntoEmptyValues) {
    using namespace text;
    EXPECT_EQ(Mid("abcdef", -1, 2), "ab");
    EXPECT_EQ(Mid("abcdef", 2, -5), "");
    EXPECT_EQ(Mid("abcdef", 6, 1), "");
    EXPECT_EQ(Mid("abcdef", 4, 10), "ef");
    EXPECT_EQ(Mid("abcdef", -3), "abcdef");
    EXPECT_EQ(Left("abc", -2), "");
    EXPECT_EQ(Left("abc", 9), "abc");
    EXPECT_EQ(Right("abc", 2), "bc");
    EXPECT_EQ(Right("abc", 0), "");
    EXPECT_EQ(Find("a,b,c", ","), 1);
    EXPECT_EQ(Find("abc", ","), -1);
    EXPECT_EQ(FindLast("a,b,c", ','), 3);
    EXPECT_EQ(Number("  42, x"), 42);
    EXPECT_EQ(Number("-3"), -3);
    EXPECT_EQ(Number("+7"), 7);
    EXPECT_EQ(Number("x1"), 0);
    EXPECT_EQ(Number(""), 0);
    // Number reads leading blanks and one sign, then stops at the first non-digit, giving 0 when
    // no digit comes first. Too many digits saturate at 2147483647 instead of wrapping.
    EXPECT_EQ(Number("99999999999999"), 2147483647);
}

// "now" for the year rule: 2 January 2026, 10:00:00.
const DateTime kNow = DateTime::FromParts(2026, 1, 2, 10, 0, 0);

// Year rule with now at 2026-01-02 10:00:00. A date takes now's year unless that would put it
// after now, in which case it takes the year before. So "jan  1 09:00" gives 2026, "jan  5" gives
// 2025, and a stamp equal to now keeps 2026.
TEST(LineParser, DateOfEnglishAndSpanishMonthsAndOneDigitDays) {
    struct Case {
        const char* line;
        const char* expected;  // ISO, or "" for invalid
    };
    const Case cases[] = {
        {"jan  1 09:00:00 host sendmail[1]: x", "2026-01-01 09:00:00"},
        {"jan  5 09:00:00 host sendmail[1]: x", "2025-01-05 09:00:00"},
        {"jan 15 09:00:00 host", "2025-01-15 09:00:00"},
        {"ene 15 09:00:00 host", "2025-01-15 09:00:00"},
        {"abr  1 00:00:00 h", "2025-04-01 00:00:00"},
        {"ago 31 23:59:59 h", "2025-08-31 23:59:59"},
        {"dic 31 23:59:59 h", "2025-12-31 23:59:59"},
        {"dec 31 23:59:59 h", "2025-12-31 23:59:59"},
        {"may  9 12:00:00 h", "2025-05-09 12:00:00"},
        {"jan  2 10:00:00 h", "2026-01-02 10:00:00"},  // exactly now keeps the year
        {"jan  2 11:00:00 h", "2025-01-02 11:00:00"},  // an hour ahead of now: last year
        {"feb 30 10:00:00 h", ""},
        {"xyz  5 10:00:00 h", ""},
        {"jan  5 1+00:00:0 h", ""},
        {"jan  5 10:00", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string_view rest = c.line;
        const DateTime d = C::ParseLogDate(rest, kNow);
        EXPECT_EQ(d.FormatIso(), c.expected) << c.line;
        // The 15 characters of "Mmm dd hh:mm:ss" are always cut from rest, even when the date is
        // invalid. For the empty line the same cut gives "".
        EXPECT_EQ(rest, text::Mid(c.line, 15)) << c.line;
    }
}

// With now at 2025-12-31 08:00, 09:00 on that day would lie an hour ahead and so falls back to
// 2024. 07:59:59 is before now and keeps 2025.
TEST(LineParser, YearRuleOnTheLastDayOfTheYear) {
    const DateTime now = DateTime::FromParts(2025, 12, 31, 8, 0, 0);
    std::string_view later = "dec 31 09:00:00 h";
    EXPECT_EQ(C::ParseLogDate(later, now).FormatIso(), "2024-12-31 09:00:00");
    std::string_view earlier = "dec 31 07:59:59 h";
    EXPECT_EQ(C::ParseLogDate(earlier, now).FormatIso(), "2025-12-31 07:59:59");
}

// The search steps back to a leap year in which 29 February at that time is not after now. From
// 2101 it reaches 2096, because 2100 is a century year that is not a leap year. With now at
// 2028-02-29 09:59:59, 10:00 that day is still ahead, so the result is 2024. An impossible hour or
// day stays invalid whatever now is.
TEST(LineParser, TwentyNinthOfFebruaryFallsInTheLatestLeapYearNotAfterNow) {
    struct Case {
        DateTime now;
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {DateTime::FromParts(2026, 12, 9, 12, 0, 0), "feb 29 10:00:00 h", "2024-02-29 10:00:00"},
        {DateTime::FromParts(2028, 2, 1, 0, 0, 0), "feb 29 10:00:00 h", "2024-02-29 10:00:00"},
        {DateTime::FromParts(2028, 2, 29, 10, 0, 0), "feb 29 10:00:00 h", "2028-02-29 10:00:00"},
        {DateTime::FromParts(2028, 2, 29, 9, 59, 59), "feb 29 10:00:00 h", "2024-02-29 10:00:00"},
        {DateTime::FromParts(2101, 3, 1, 0, 0, 0), "feb 29 10:00:00 h", "2096-02-29 10:00:00"},
        {DateTime::FromParts(2026, 12, 9, 12, 0, 0), "feb 29 25:00:00 h", ""},
        {DateTime::FromParts(2026, 12, 9, 12, 0, 0), "feb 30 10:00:00 h", ""},
    };
    for (const Case& c : cases) {
        std::string_view rest = c.line;
        EXPECT_EQ(C::ParseLogDate(rest, c.now).FormatIso(), c.expected) << c.now.FormatIso();
    }
}

// The queue id is the text between the ": " after the program tag and the next colon. Rest then
// moves past that colon and its blank.
TEST(LineParser, QueueIdAndLineTag) {
    std::string_view rest = " mail sendmail[41]: k2p3ab1x012345: from=<u@a.b>, size=1";
    EXPECT_EQ(C::ParseQueueId(rest), "k2p3ab1x012345");
    EXPECT_EQ(rest, "from=<u@a.b>, size=1");
    // The line tag consumes its key, here "from=", and leaves rest at the value.
    EXPECT_EQ(C::ParseLineTag(rest), TAG_FROM);
    EXPECT_EQ(rest, "<u@a.b>, size=1");

    std::string_view noSecondColon = " mail sendmail[41]: starttls=client, relay=x";
    // With no colon after the program tag's, the id is empty.
    EXPECT_EQ(C::ParseQueueId(noSecondColon), "");

    std::string_view noColon = " mail kernel no colon";
    EXPECT_EQ(C::ParseQueueId(noColon), "");
    // With no colon at all, rest is not touched.
    EXPECT_EQ(noColon, " mail kernel no colon");

    // "from=" wins over the "to=" inside "proto=".
    std::string_view both = "proto=esmtp, from=<a@b>";
    // "from=" is looked for before "to=", so the "to=" inside "proto=" never decides the tag.
    EXPECT_EQ(C::ParseLineTag(both), TAG_FROM);
    std::string_view to = "to=<v@c.d>, delay=1";
    EXPECT_EQ(C::ParseLineTag(to), TAG_TO);
    EXPECT_EQ(to, "<v@c.d>, delay=1");
    std::string_view none = "dsn: user unknown";
    EXPECT_EQ(C::ParseLineTag(none), TAG_NONE);
    // TAG_NONE leaves rest unchanged for the next extractor.
    EXPECT_EQ(none, "dsn: user unknown");
}

// The extractors run in the order Sendmail writes the fields. The size and the count each consume
// rest through their own value, so a field that comes earlier than the one before it is already
// gone. The sender is read up to the first comma and gives "ERROR" when that value is empty or
// there is no comma. A count with no comma after it gives 0.
TEST(LineParser, SenderFieldsInSendmailOrder) {
    struct Case {
        const char* rest;
        const char* sender;
        const char* size;
        int count;
        const char* msgid;
    };
    const Case cases[] = {
        {"<u@a.b>, size=120, class=0, nrcpts=2, msgid=<m1@a.b>, proto=esmtp", "<u@a.b>", "120", 2,
         "<m1@a.b>"},
        // "nrcpts=" as the last field: no comma after it gives 0.
        {"<u@a.b>, size=120, class=0, nrcpts=2", "<u@a.b>", "120", 0, ""},
        // no message id
        {"<u@a.b>, size=5, nrcpts=1, proto=smtp", "<u@a.b>", "5", 1, ""},
        // message id before the count: cut away by the count's extractor
        {"<u@a.b>, size=5, msgid=<m@x>, nrcpts=1, proto=smtp", "<u@a.b>", "5", 1, ""},
        // empty sender value and no comma at all
        {", size=5, nrcpts=1, msgid=<m>, x", "ERROR", "5", 1, "<m>"},
        {"<u@a.b>", "ERROR", "", 0, ""},
        // size missing
        {"<u@a.b>, class=0, nrcpts=3, msgid=<q>, x", "<u@a.b>", "", 3, "<q>"},
    };
    for (const Case& c : cases) {
        std::string_view rest = c.rest;
        EXPECT_EQ(C::ParseSenderValue(rest), c.sender) << c.rest;
        EXPECT_EQ(rest, c.rest) << "the sender value leaves rest as it was";
        EXPECT_EQ(C::ParseSize(rest), c.size) << c.rest;
        EXPECT_EQ(C::ParseRecipientCount(rest), c.count) << c.rest;
        EXPECT_EQ(C::ParseMessageId(rest), c.msgid) << c.rest;
    }
}

// The key is present but no comma ends its value. The size comes out empty, and rest loses only
// its first character, as the clamped cuts give.
TEST(LineParser, KeyedFieldWithoutCommaDropsOneCharacter) {
    std::string_view rest = "size=99";
    EXPECT_EQ(C::ParseSize(rest), "");
    EXPECT_EQ(rest, "ize=99");
}

// ParseStatus gives TAG_SENT only for a "sent" status, and TAG_NONE for deferrals. The delay
// reported is xdelay's, not delay's, and only in plain hh:mm:ss form. A day part such as "1+" or a
// missing xdelay gives "". The mailer is TAG_PROG only when its value is exactly "prog".
TEST(LineParser, DeliveryFieldsFromTheEnd) {
    struct Case {
        const char* rest;  // after "to="
        LineTag status;
        LineTag mailer;
        const char* delay;
    };
    const Case cases[] = {
        {"<v@c.d>,<w@e.f>, delay=00:00:02, xdelay=00:00:01, mailer=esmtp, pri=1, relay=c.d, "
         "dsn=2.0.0, stat=sent (ok)",
         TAG_SENT, TAG_NONE, "00:00:01"},
        {"\"|/bin/p\", ctladdr=<u@h> (1/1), delay=00:00:00, xdelay=00:00:01, mailer=prog, "
         "stat=sent",
         TAG_SENT, TAG_PROG, "00:00:01"},
        // fields between mailer=prog and stat= make the mailer value longer than "prog"
        {"\"|/bin/p\", ctladdr=<u@h> (1/1), delay=00:00:00, xdelay=00:00:01, mailer=prog, "
         "pri=30000, dsn=2.0.0, stat=sent",
         TAG_SENT, TAG_NONE, "00:00:01"},
        {"<v@c.d>, delay=1+00:00:02, xdelay=1+00:00:01, mailer=esmtp, stat=sent", TAG_SENT,
         TAG_NONE, ""},
        {"<v@c.d>, delay=00:00:02, xdelay=00:00:01, mailer=esmtp, stat=deferred: connection "
         "refused",
         TAG_NONE, TAG_NONE, "00:00:01"},
        {"<v@c.d>, delay=00:00:02, mailer=esmtp, stat=sent", TAG_SENT, TAG_NONE, ""},
    };
    for (const Case& c : cases) {
        std::string_view rest = c.rest;
        EXPECT_EQ(C::ParseStatus(rest), c.status) << c.rest;
        // ParseMailer and ParseTransmissionDelay work on what ParseStatus leaves. So every case
        // must leave rest ending in the comma before "stat=".
        EXPECT_EQ(rest.back(), ',') << "rest ends with the comma before stat=: " << c.rest;
        EXPECT_EQ(C::ParseMailer(rest), c.mailer) << c.rest;
        EXPECT_EQ(C::ParseTransmissionDelay(rest), c.delay) << c.rest;
    }
}

// The address runs from after "ctladdr=" to the first blank. Rest is cut back to the text before
// the key, keeping its comma.
TEST(LineParser, ControllingAddressUpToTheFirstBlank) {
    std::string_view rest = "\"|/bin/p\", ctladdr=<u@h.cu> (1001/1001), delay=00:00:00,";
    EXPECT_EQ(C::ParseControllingAddress(rest), "<u@h.cu>");
    EXPECT_EQ(rest, "\"|/bin/p\",");
    // Without the key the value is cut from the whole text, as the clamping gives.
    std::string_view none = "\"|/bin/program\" x";
    // Without the key the clamped cuts give the value ending at the first blank, here "rogram\"",
    // and rest ends up empty.
    EXPECT_EQ(C::ParseControllingAddress(none), "rogram\"");
    EXPECT_EQ(none, "");
}

// Items are split on commas up to the limit, and trailing blanks or tabs are trimmed. The list
// ends at the first comma followed by a blank. Text with no such comma gives a single empty item,
// and two commas in a row give an empty item.
TEST(LineParser, RecipientListUpToTheLimit) {
    struct Case {
        const char* rest;
        int limit;
        std::vector<std::string_view> items;
    };
    const Case cases[] = {
        {"<a@x>,<b@y>,<c@z>, delay=1", 2, {"<a@x>", "<b@y>"}},
        {"<a@x>,<b@y>,<c@z>, delay=1", 5, {"<a@x>", "<b@y>", "<c@z>"}},
        {"<a@x>, delay=1", 1, {"<a@x>"}},
        {"user , delay=1", 1, {"user"}},
        {"<a@x> ,<b@y>\t, delay=1", 3, {"<a@x>", "<b@y>"}},
        {"no comma blank", 3, {""}},
        {"<a@x>,, delay", 3, {"<a@x>", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(C::SplitRecipientList(c.rest, c.limit), c.items) << c.rest;
    }
}

}  // namespace
}  // namespace morvax
