// SPDX-License-Identifier: MIT
// Date values as the database counts them, comparison as points in time, and the strict
// time-of-day reader the log parser relies on.
#include <gtest/gtest.h>

#include "platform/DateTime.h"

namespace morvax {
namespace {

// A date value counts days from 30 Dec 1899; 1 Mar 1900 is 2 + 31 + 28 = 61, so 1900 is not a leap
// year here. For negative values the fraction still runs forward from the day's midnight: -1.25 is
// 29 Dec at 06:00 and -1.75 is 29 Dec at 18:00.
TEST(DateTime, DateValueRoundTripsAroundDayZero) {
    struct Case {
        int y, mo, d, h, mi, s;
        double value;
    };
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1899, 12, 31, 0, 0, 0, 1.0},
        {1899, 12, 30, 6, 0, 0, 0.25},
        {1899, 12, 29, 6, 0, 0, -1.25},
        {1899, 12, 29, 18, 0, 0, -1.75},
        {1900, 3, 1, 0, 0, 0, 61.0},
        {2006, 3, 5, 14, 7, 9, 38781.588298611},
    };
    for (const Case& c : cases) {
        const DateTime t = DateTime::FromParts(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_TRUE(t.IsValid());
        // A tolerance of 1e-8 days is under a millisecond, below the precision the values are
        // given in.
        EXPECT_NEAR(t.ToDateValue(), c.value, 1e-8) << t.FormatIso();
        // The reverse conversion must give back exactly the same instant.
        EXPECT_EQ(DateTime::FromDateValue(c.value), t) << c.value;
    }
}

TEST(DateTime, FromDateValueRoundsToTheSecondAndCarriesMidnight) {
    // Half a second before midnight of 5 March 2006 rounds into 6 March.
    const double value = DateTime::FromParts(2006, 3, 6, 0, 0, 0).ToDateValue() - 0.4 / 86400;
    EXPECT_EQ(DateTime::FromDateValue(value).FormatIso(), "2006-03-06 00:00:00");
    // The same just before midnight on the negative side: -1.99999 is about 28 December 1899.
    EXPECT_EQ(DateTime::FromDateValue(-1.9999999).FormatIso(), "1899-12-28 00:00:00");
    EXPECT_FALSE(DateTime::FromDateValue(std::numeric_limits<double>::quiet_NaN()).IsValid());
    // 1e12 days lies far beyond year 9999, the last valid year.
    EXPECT_FALSE(DateTime::FromDateValue(1e12).IsValid());
}

TEST(DateTime, ImpossiblePartsAreInvalid) {
    // Month lengths and the leap-year rule: years divisible by 4 are leap years, except centuries
    // not divisible by 400, so 1900 is not and 2000 is.
    EXPECT_FALSE(DateTime::FromParts(2025, 4, 31, 0, 0, 0).IsValid());
    EXPECT_FALSE(DateTime::FromParts(2025, 2, 29, 0, 0, 0).IsValid());
    EXPECT_TRUE(DateTime::FromParts(2024, 2, 29, 0, 0, 0).IsValid());
    EXPECT_FALSE(DateTime::FromParts(1900, 2, 29, 0, 0, 0).IsValid());
    EXPECT_TRUE(DateTime::FromParts(2000, 2, 29, 0, 0, 0).IsValid());
    EXPECT_FALSE(DateTime::FromParts(2025, 1, 1, -1, -1, -1).IsValid());
    EXPECT_FALSE(DateTime::FromParts(2025, 13, 1, 0, 0, 0).IsValid());
    EXPECT_FALSE(DateTime::FromParts(2025, 1, 1, 24, 0, 0).IsValid());
}

// On negative values raw order and time order disagree, so comparison must use the instant and not
// the stored number.
TEST(DateTime, ComparesAsPointsInTimeAlsoBefore1899) {
    // As raw values -1.75 < -1.25, but 29 Dec 1899 18:00 is later than 29 Dec 1899 06:00.
    const DateTime morning = DateTime::FromDateValue(-1.25);
    const DateTime evening = DateTime::FromDateValue(-1.75);
    EXPECT_LT(morning, evening);
    EXPECT_LT(DateTime::FromParts(1850, 1, 1, 0, 0, 0), DateTime::FromParts(1899, 12, 30, 0, 0, 1));
    // A default-constructed, invalid value sorts before any valid date, even one in year 100, and
    // two of them compare equal.
    EXPECT_LT(DateTime(), DateTime::FromParts(100, 1, 1, 0, 0, 0));
    EXPECT_EQ(DateTime(), DateTime());
}

TEST(DateTime, FormatsForDatabaseLiteralsAndIso) {
    const DateTime t = DateTime::FromParts(2006, 3, 5, 14, 7, 9);
    // Format writes month before day, so 5 March appears as 03/05/2006.
    EXPECT_EQ(t.Format(), "03/05/2006 14:07:09");
    EXPECT_EQ(t.FormatIso(), "2006-03-05 14:07:09");
    EXPECT_EQ(DateTime::ParseIso("2006-03-05 14:07:09"), t);
    // ParseIso accepts a space or a "T" between date and time but rejects impossible dates and
    // other layouts.
    EXPECT_EQ(DateTime::ParseIso("2006-03-05T14:07:09"), t);
    EXPECT_FALSE(DateTime::ParseIso("2006-02-30 14:07:09").IsValid());
    EXPECT_FALSE(DateTime::ParseIso("05/03/2006 14:07:09").IsValid());
    EXPECT_EQ(DateTime().Format(), "");
}

TEST(DateTime, AddSecondsCrossesDaysAndYears) {
    const DateTime t = DateTime::FromParts(2025, 12, 31, 23, 59, 59);
    EXPECT_EQ(t.AddSeconds(1).FormatIso(), "2026-01-01 00:00:00");
    // 2025 has 365 days, so going back that many seconds lands on the same calendar date a year
    // earlier.
    EXPECT_EQ(t.AddSeconds(-86400 * 365).FormatIso(), "2024-12-31 23:59:59");
    EXPECT_FALSE(DateTime::FromParts(9999, 12, 31, 23, 59, 59).AddSeconds(1).IsValid());
}

TEST(TimeOfDay, AcceptsOnlyHoursMinutesSeconds) {
    struct Case {
        const char* text;
        bool ok;
        int h, m, s;
    };
    // Hours take one or two digits, while minutes and seconds take exactly two. Any surrounding
    // space, a day prefix such as "1+" or values out of range make the whole text fail.
    const Case cases[] = {
        {"00:00:01", true, 0, 0, 1},    {"9:05:07", true, 9, 5, 7},
        {"23:59:59", true, 23, 59, 59}, {"24:00:00", false, 0, 0, 0},
        {"12:60:00", false, 0, 0, 0},   {"12:00:60", false, 0, 0, 0},
        {"1+00:00:01", false, 0, 0, 0}, {" 1:00:00", false, 0, 0, 0},
        {"1:0:00", false, 0, 0, 0},     {"", false, 0, 0, 0},
        {"aa:bb:cc", false, 0, 0, 0},   {"12:00:00 ", false, 0, 0, 0},
        {"123:00:00", false, 0, 0, 0},  {"12-00-00", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto t = ParseTimeOfDay(c.text);
        // ASSERT stops the case before the fields are read from an empty result.
        ASSERT_EQ(t.has_value(), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(t->hour, c.h);
            EXPECT_EQ(t->minute, c.m);
            EXPECT_EQ(t->second, c.s);
        }
    }
}

}  // namespace
}  // namespace morvax
