// SPDX-License-Identifier: MIT
// Date ranges: the check of their order, their Jet literals, the pickers' date and time joined,
// and stored values read as date-times.
#include "store/DateRange.h"

#include <gtest/gtest.h>

namespace morvax {
namespace {

DateTime At(int y, int mo, int d, int h, int mi, int s) {
    return DateTime::FromParts(y, mo, d, h, mi, s);
}

TEST(DateRange, RefusedOnlyWhenBothEndsAreValidAndReversed) {
    struct Case {
        DateTime initial, final;
        bool reversed;
    } cases[] = {
        {At(2006, 3, 7, 14, 5, 10), At(2006, 3, 7, 14, 5, 9), true},
        {At(2006, 3, 7, 14, 5, 9), At(2006, 3, 7, 14, 5, 9), false},
        {At(2006, 3, 7, 14, 5, 9), At(2006, 3, 7, 14, 5, 10), false},
        // Points in time, also before 30 December 1899.
        {At(1899, 12, 29, 6, 0, 0), At(1899, 12, 28, 18, 0, 0), true},
        {At(1899, 12, 28, 18, 0, 0), At(1899, 12, 29, 6, 0, 0), false},
        {At(2006, 3, 7, 14, 5, 10), DateTime(), false},
        {DateTime(), At(2006, 3, 7, 14, 5, 9), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial.FormatIso() + " .. " + c.final.FormatIso());
        DateRange range;
        range.initial = c.initial;
        range.final = c.final;
        EXPECT_EQ(range.IsReversed(), c.reversed);
    }
}

TEST(DateRange, StartsValidAtDayZero) {
    DateRange range;
    EXPECT_TRUE(range.initial.IsValid());
    EXPECT_EQ(range.final.ToDateValue(), 0.0);
}

TEST(DateLiteral, MonthFirstZeroPaddedTwentyFourHours) {
    EXPECT_EQ(DateLiteral(At(2006, 3, 7, 14, 5, 9)), "#03/07/2006 14:05:09#");
    EXPECT_EQ(DateLiteral(At(2006, 3, 5, 14, 7, 9)), "#03/05/2006 14:07:09#");
    EXPECT_EQ(DateLiteral(At(999, 12, 31, 0, 0, 0)), "#12/31/0999 00:00:00#");
    EXPECT_EQ(DateLiteral(DateTime()), "##");
}

TEST(CombineDateAndTime, TakesTheDateOfOneAndTheTimeOfTheOther) {
    EXPECT_EQ(CombineDateAndTime(At(2006, 3, 7, 23, 59, 59), At(1999, 1, 1, 8, 30, 15)),
              At(2006, 3, 7, 8, 30, 15));
    EXPECT_FALSE(CombineDateAndTime(DateTime(), At(1999, 1, 1, 8, 30, 15)).IsValid());
    EXPECT_FALSE(CombineDateAndTime(At(2006, 3, 7, 0, 0, 0), DateTime()).IsValid());
}

TEST(DateTimeFromField, ConvertsWhatCanBeADate) {
    struct Case {
        db::Variant value;
        DateTime expected;
    } cases[] = {
        {At(2006, 3, 7, 14, 5, 9), At(2006, 3, 7, 14, 5, 9)},
        {38783.5, At(2006, 3, 7, 12, 0, 0)},
        {std::int32_t{2}, At(1900, 1, 1, 0, 0, 0)},
        {std::string("03/07/2006 14:05:09"), At(2006, 3, 7, 14, 5, 9)},
        {std::string("no date"), DateTime()},
        {std::monostate{}, DateTime()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTimeFromField(c.value), c.expected) << c.expected.FormatIso();
    }
}

}  // namespace
}  // namespace morvax
