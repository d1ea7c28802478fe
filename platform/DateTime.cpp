// SPDX-License-Identifier: MIT
// Date arithmetic on the proleptic Gregorian calendar, with day numbers counted the way the
// database counts them (day 0 = 30 December 1899).
#include "platform/DateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

namespace morvax {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 to a civil date (H. Hinnant's algorithm, valid for any year).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counting years from March puts 29 February at the end of a year, so the leap day never
    // shifts the month offsets; January and February are counted in the previous year.
    y -= m <= 2;
    // Floor division into 400-year eras of 146097 days each, also for negative years, so that yoe
    // always lands in 0-399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // doy is the day within the March-based year; the (153 * m + 2) / 5 term adds up the month
    // lengths before month m.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: a day number since 1970-01-01 goes back to year, month and day
// through the same March-based eras, and January and February move the year forward by one.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// Day numbers since 1970 of the database's day 0 and of 0001-01-01. Subtracting them turns
// DaysFromCivil results into database day numbers or SerialSeconds days. They are computed at
// start-up because DaysFromCivil is not constexpr.
const std::int64_t kDay1899 = DaysFromCivil(1899, 12, 30);
const std::int64_t kDay0001 = DaysFromCivil(1, 1, 1);

// Both callers pass a second of day in 0-86399, so the cast to int loses nothing. FromParts then
// turns day numbers outside years 100-9999 into an invalid value.
DateTime FromDayAndSeconds(std::int64_t daysSince1970, std::int64_t secondOfDay) {
    int y = 0, mo = 0, d = 0;
    CivilFromDays(daysSince1970, y, mo, d);
    const auto s = static_cast<int>(secondOfDay);
    return DateTime::FromParts(y, mo, d, s / 3600, s / 60 % 60, s % 60);
}

// False on empty text, so a missing field never reads as 0.
bool AllDigits(std::string_view s) {
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return !s.empty();
}

// Relies on AllDigits having checked the text; ParseIso hands it at most four digits, so int
// cannot overflow.
int Digits(std::string_view s) {
    int v = 0;
    for (char c : s) {
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Gives 0 for a month outside 1-12, so any day check against it fails.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text) {
    // "H:MM:SS" or "HH:MM:SS"; runs for every log line, so it reads the characters directly.
    auto digit = [](char c) { return static_cast<unsigned>(c - '0') <= 9u; };
    auto value = [](char c) { return c - '0'; };
    const char* t = text.data();
    int hour = 0;
    std::size_t h = 0;
    // The length picks the form and keeps every index below in range: with h = 2 the last index
    // read is 7, with h = 1 it is 6. "7:05:09" takes h = 1 and reads 7, 05, 09.
    if (text.size() == 8 && digit(t[0]) && digit(t[1])) {
        hour = value(t[0]) * 10 + value(t[1]);
        h = 2;
    } else if (text.size() == 7 && digit(t[0])) {
        hour = value(t[0]);
        h = 1;
    } else {
        return std::nullopt;
    }
    if (t[h] != ':' || t[h + 3] != ':' || !digit(t[h + 1]) || !digit(t[h + 2]) ||
        !digit(t[h + 4]) || !digit(t[h + 5])) {
        return std::nullopt;
    }
    const TimeOfDay result{hour, value(t[h + 1]) * 10 + value(t[h + 2]),
                           value(t[h + 4]) * 10 + value(t[h + 5])};
    // Two digits allow values up to 99, so the ranges are checked after reading: "24:00:00" and
    // "12:60:00" give nullopt.
    if (result.hour > 23 || result.minute > 59 || result.second > 59) {
        return std::nullopt;
    }
    return result;
}

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second) {
    DateTime t;
    // On any out-of-range part the default is returned with every field zero.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return t;
    }
    t.valid_ = true;
    t.year_ = year;
    t.month_ = month;
    t.day_ = day;
    t.hour_ = hour;
    t.minute_ = minute;
    t.second_ = second;
    return t;
}

DateTime DateTime::FromDateValue(double value) {
    // Years 100-9999 lie well inside +-3,000,000 days.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) {
        return DateTime();
    }
    // trunc keeps the sign on the whole part and fabs keeps the fraction positive: -2.5 splits
    // into -2 days and half a day, which is 28 December 1899 12:00.
    double whole = std::trunc(value);
    double fraction = std::fabs(value - whole);
    auto days = static_cast<std::int64_t>(whole);
    auto seconds = static_cast<std::int64_t>(std::llround(fraction * kSecondsPerDay));
    // Rounding can reach a whole day: 0.999999 gives 86399.91 seconds, which llround makes 86400,
    // so the value becomes 31 December 1899 00:00:00.
    if (seconds >= kSecondsPerDay) {
        // Rounded up to midnight: the next day away from day 0's side, as the value says.
        seconds -= kSecondsPerDay;
        days += value < 0 ? -1 : 1;
    }
    return FromDayAndSeconds(kDay1899 + days, seconds);
}

DateTime DateTime::Now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec);
}

double DateTime::ToDateValue() const {
    if (!valid_) {
        return 0.0;
    }
    // 1 January 1900 12:00 is 2 days after day 0 with a fraction of 0.5, giving 2.5.
    const std::int64_t days =
        DaysFromCivil(year_, static_cast<unsigned>(month_), static_cast<unsigned>(day_)) - kDay1899;
    const double fraction = static_cast<double>(hour_ * 3600 + minute_ * 60 + second_) /
                            static_cast<double>(kSecondsPerDay);
    // Before day 0 the fraction still counts forward within the day, but the sign of the
    // whole value is negative: 29 December 1899 06:00 is -1.25.
    return days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction;
}

std::int64_t DateTime::SerialSeconds() const {
    if (!valid_) {
        return 0;
    }
    // Valid dates start at year 100, so days is never negative here and the result grows with the
    // moment.
    const std::int64_t days =
        DaysFromCivil(year_, static_cast<unsigned>(month_), static_cast<unsigned>(day_)) - kDay0001;
    return days * kSecondsPerDay + hour_ * 3600 + minute_ * 60 + second_;
}

DateTime DateTime::AddSeconds(std::int64_t seconds) const {
    if (!valid_) {
        return DateTime();
    }
    const std::int64_t total = SerialSeconds() + seconds;
    // Floor division, so a negative total still gives a second of day in 0-86399: a total of -1
    // gives days = -1 and second 86399, and FromParts then rejects the year.
    const std::int64_t days = (total >= 0 ? total : total - kSecondsPerDay + 1) / kSecondsPerDay;
    return FromDayAndSeconds(kDay0001 + days, total - days * kSecondsPerDay);
}

std::string DateTime::Format() const {
    if (!valid_) {
        return {};
    }
    // Valid fields are at most four digits wide, so the 19 characters fit.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", month_, day_, year_, hour_,
                  minute_, second_);
    return buf;
}

std::string DateTime::FormatIso() const {
    if (!valid_) {
        return {};
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year_, month_, day_, hour_,
                  minute_, second_);
    return buf;
}

DateTime DateTime::ParseIso(std::string_view text) {
    // The fixed length and separator positions leave exactly eight characters for ParseTimeOfDay,
    // so only its HH:MM:SS form can match.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' ||
        (text[10] != ' ' && text[10] != 'T')) {
        return DateTime();
    }
    const std::string_view y = text.substr(0, 4), mo = text.substr(5, 2), d = text.substr(8, 2);
    if (!AllDigits(y) || !AllDigits(mo) || !AllDigits(d)) {
        return DateTime();
    }
    const auto time = ParseTimeOfDay(text.substr(11));
    if (!time) {
        return DateTime();
    }
    // FromParts still rejects days the month lacks, such as 2023-02-30.
    return FromParts(Digits(y), Digits(mo), Digits(d), time->hour, time->minute, time->second);
}

bool operator==(const DateTime& a, const DateTime& b) {
    // Equality goes through the ordering, so two invalid values are equal whatever their fields
    // hold.
    return (a <=> b) == 0;
}

std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) {
    if (a.valid_ != b.valid_) {
        return a.valid_ ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    if (!a.valid_) {
        return std::strong_ordering::equal;
    }
    // Field by field: the same order as the moments, without the day arithmetic.
    for (auto [x, y] : {std::pair{a.year_, b.year_}, std::pair{a.month_, b.month_},
                        std::pair{a.day_, b.day_}, std::pair{a.hour_, b.hour_},
                        std::pair{a.minute_, b.minute_}, std::pair{a.second_, b.second_}}) {
        if (x != y) {
            return x <=> y;
        }
    }
    return std::strong_ordering::equal;
}

}  // namespace morvax
