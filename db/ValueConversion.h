// SPDX-License-Identifier: MIT
// Internal: how the engine converts a value handed to a column into what SQLite stores, the
// way Jet converted text for numeric and date columns.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "db/Connection.h"
#include "db/Variant.h"

namespace morvax::db::detail {

// A value ready to bind: NULL, integer, real or text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// What NumberFromText makes of text that is no number.
enum class BadNumber {
    Null,   // a value read from outside, such as a log's "size=12a": the number is unknown
    Throw,  // a field set through a row set: DbError kConversionError, as Jet refused it
};

// Decimal text for a numeric column: blank → NULL, an integer → integer, a decimal fraction
// or exponent → real; any other text (trailing letters, infinities) as `bad` says.
[[nodiscard]] SqlValue NumberFromText(std::string_view text, BadNumber bad = BadNumber::Null);
// Text for a date-time column: blank → NULL, a Jet date ("03/07/2006 14:05:09", "2006-03-07
// 14:05:09", a time alone) or a plain date value. Throws DbError kConversionError otherwise.
[[nodiscard]] SqlValue DateFromText(std::string_view text);
// `value` converted for `column`: text to the column's type, a date-time to its date value
// (NULL when invalid) or to its formatted text in a text column.
[[nodiscard]] SqlValue ForColumn(const ColumnInfo& column, const Variant& value);
// A stored value as the field's Variant; `isDate` turns a number into a date-time.
[[nodiscard]] Variant ToVariant(const SqlValue& value, bool isDate);
// Reads a result column of a stepped statement.
[[nodiscard]] SqlValue ReadColumn(sqlite3_stmt* statement, int column);
// Binds; returns SQLite's result code.
int BindSqlValue(sqlite3_stmt* statement, int index, const SqlValue& value);

}  // namespace morvax::db::detail
