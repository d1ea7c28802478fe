// SPDX-License-Identifier: MIT
// Civil local date-time to the second with a valid/invalid state, as the database stores it:
// a day number counted from 30 December 1899 with the time of day as the fraction.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvax {

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Reads "H:MM:SS" or "HH:MM:SS" (hours 0-23, minutes and seconds 0-59). Anything else,
// including blanks around the text or a day part such as "1+00:00:01", gives nullopt.
[[nodiscard]] std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text);

class DateTime {
  public:
    // An invalid date-time.
    DateTime() = default;

    // A valid date-time when the parts name a real moment (years 100-9999, the calendar's
    // month lengths, 29 February only in leap years); otherwise an invalid one.
    [[nodiscard]] static DateTime FromParts(int year, int month, int day, int hour, int minute,
                                            int second);
    // From a database date value: whole days since 30 December 1899; the fraction is the time
    // of day, also for negative values (-1.25 is 29 December 1899 06:00). Rounded to the second.
    // NaN, infinities and values outside years 100-9999 give an invalid date-time.
    [[nodiscard]] static DateTime FromDateValue(double value);
    // The current local date-time of this machine.
    [[nodiscard]] static DateTime Now();

    [[nodiscard]] bool IsValid() const { return valid_; }
    [[nodiscard]] int Year() const { return year_; }
    [[nodiscard]] int Month() const { return month_; }
    [[nodiscard]] int Day() const { return day_; }
    [[nodiscard]] int Hour() const { return hour_; }
    [[nodiscard]] int Minute() const { return minute_; }
    [[nodiscard]] int Second() const { return second_; }

    // The database date value; 0.0 for an invalid date-time.
    [[nodiscard]] double ToDateValue() const;
    // Seconds since 0001-01-01 00:00:00 (proleptic Gregorian); a total order for valid values.
    [[nodiscard]] std::int64_t SerialSeconds() const;
    // Adds whole seconds; the result is invalid when it leaves years 100-9999.
    [[nodiscard]] DateTime AddSeconds(std::int64_t seconds) const;

    // "%m/%d/%Y %H:%M:%S", the form of the database's date literals; empty when invalid.
    [[nodiscard]] std::string Format() const;
    // "YYYY-MM-DD HH:MM:SS"; empty when invalid.
    [[nodiscard]] std::string FormatIso() const;
    // Reads "YYYY-MM-DD HH:MM:SS" (also with a 'T' between date and time); invalid otherwise.
    [[nodiscard]] static DateTime ParseIso(std::string_view text);

    // Points in time compare by their moment; an invalid value sorts before every valid one
    // and equals another invalid one.
    friend bool operator==(const DateTime& a, const DateTime& b);
    friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b);

  private:
    bool valid_ = false;
    int year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0, second_ = 0;
};

[[nodiscard]] bool IsLeapYear(int year);
[[nodiscard]] int DaysInMonth(int year, int month);

}  // namespace morvax
