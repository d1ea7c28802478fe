// SPDX-License-Identifier: MIT
// The date range of a report request or of a deletion: how it is first proposed from the stored
// messages, how it is checked, and how its ends are written into Jet statements.
#pragma once

#include <string>
#include <string_view>

#include "db/Variant.h"
#include "platform/DateTime.h"

namespace morvax {

class UserPrompts;

namespace db {
class Database;
}

struct DateRange {
    // Both ends start valid at the date value 0.0 (30 December 1899, midnight).
    DateTime initial = DateTime::FromDateValue(0.0);
    DateTime final = DateTime::FromDateValue(0.0);

    // True when the range must be refused: both ends valid and `initial` strictly later.
    [[nodiscard]] bool IsReversed() const {
        return initial.IsValid() && final.IsValid() && initial > final;
    }
};

// The Jet date literal of `value`: "#03/07/2006 14:05:09#" (month first whatever the locale).
// An invalid date-time gives "##", which the engine refuses.
[[nodiscard]] std::string DateLiteral(const DateTime& value);

// The date of `datePart` with the time of day of `timePart`, as a date picker and a time picker
// hold them; invalid when either is invalid.
[[nodiscard]] DateTime CombineDateAndTime(const DateTime& datePart, const DateTime& timePart);

// A field value as a date-time: a date as it stands, a number as a date value, text in the
// engine's date forms; anything else (Null, text that is no date) is invalid.
[[nodiscard]] DateTime DateTimeFromField(const db::Variant& value);

// The statement whose first and last rows propose a range: every stored message, by date.
inline constexpr std::string_view kMessageDatesSql = "SELECT date FROM [emails] ORDER BY date";

// The range from the earliest to the latest stored message. Without messages both ends are the
// current local time; so they are after a database error too, which is told first with
// "Error, Accediendo a la Base de Datos", error icon and `errorCaption`. Never throws DbError.
[[nodiscard]] DateRange ReadMessageDateRange(db::Database& db, UserPrompts& prompts,
                                             std::string_view errorCaption);

}  // namespace morvax
