// SPDX-License-Identifier: MIT
// Conversion of field values to and from what SQLite stores.
#include "db/ValueConversion.h"

#include <charconv>
#include <cmath>

#include "db/DbError.h"
#include "db/jet/JetDialect.h"

namespace morvax::db::detail {

namespace {

// Strips only spaces and tabs from both ends; newlines and other whitespace stay, so text carrying
// them fails the number and date parses below.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The message quotes the text as the caller passed it, before trimming.
[[noreturn]] void ConversionError(std::string_view text) {
    throw DbError(kConversionError, "Data type conversion error: '" + std::string(text) + "'");
}

}  // namespace

SqlValue NumberFromText(std::string_view text, BadNumber bad) {
    std::string_view digits = Trim(text);
    if (digits.empty()) {
        return std::monostate{};
    }
    // from_chars rejects a leading plus, so it is dropped; "+-5" keeps its plus, fails both parses
    // and is treated as a bad number.
    if (digits.front() == '+' && digits.size() > 1 && digits[1] != '-') {
        digits.remove_prefix(1);  // from_chars takes no plus sign
    }
    std::int64_t integer = 0;
    // Integer first, and the whole trimmed text must be consumed: "12a" and "1.5" fail here. A
    // value beyond int64, such as 9999999999999999999, is out of range and falls to the double
    // parse.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), integer);
    if (ec == std::errc() && end == digits.data() + digits.size()) {
        return integer;
    }
    double real = 0;
    auto [realEnd, realEc] = std::from_chars(digits.data(), digits.data() + digits.size(), real);
    // from_chars accepts "inf" and "nan"; isfinite turns them away so they end as bad numbers.
    // "1e3" is not an integer here but becomes the real 1000.0.
    if (realEc == std::errc() && realEnd == digits.data() + digits.size() && std::isfinite(real)) {
        return real;
    }
    // Null is the header's default for `bad`, so callers that choose nothing get NULL rather than
    // an exception.
    if (bad == BadNumber::Null) {
        return std::monostate{};
    }
    ConversionError(text);
}

SqlValue DateFromText(std::string_view text) {
    std::string_view trimmed = Trim(text);
    if (trimmed.empty()) {
        return std::monostate{};
    }
    // Order matters: Jet date text is tried before ISO text, and a bare number counts as a date
    // value only when neither parses.
    if (auto value = ParseJetDate(trimmed)) {
        return *value;
    }
    DateTime iso = DateTime::ParseIso(trimmed);
    if (iso.IsValid()) {
        return iso.ToDateValue();
    }
    double number = 0;
    auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
    if (ec == std::errc() && end == trimmed.data() + trimmed.size() && std::isfinite(number)) {
        return number;
    }
    ConversionError(text);
}

SqlValue ForColumn(const ColumnInfo& column, const Variant& value) {
    return std::visit(
        [&](const auto& v) -> SqlValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return std::monostate{};
            } else if constexpr (std::is_same_v<T, std::string>) {
                // The date check comes before affinity, so text for a date column goes through
                // DateFromText whatever its affinity.
                if (column.isDate) {
                    return DateFromText(v);
                }
                switch (column.affinity) {
                    case Affinity::Integer:
                    case Affinity::Real:
                    case Affinity::Numeric:
                        // Text set into a numeric column throws on a bad number; text columns and
                        // any other affinity keep the string as it is.
                        return NumberFromText(v, BadNumber::Throw);
                    default:
                        return v;
                }
            } else if constexpr (std::is_same_v<T, DateTime>) {
                if (!v.IsValid()) {
                    return std::monostate{};
                }
                // A date-time in a text column is stored as formatted text; in any other column,
                // integer ones included, it becomes the double date value.
                if (column.affinity == Affinity::Text) {
                    return v.Format();
                }
                return v.ToDateValue();
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                // Widened to the 64-bit integer alternative; the remaining alternative, double,
                // passes through unchanged.
                return static_cast<std::int64_t>(v);
            } else {
                return v;
            }
        },
        value);
}

Variant ToVariant(const SqlValue& value, bool isDate) {
    return std::visit(
        [&](const auto& v) -> Variant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return std::monostate{};
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else {
                // Any number, integer or real, becomes a date-time when the column is a date
                // column.
                if (isDate) {
                    return DateTime::FromDateValue(static_cast<double>(v));
                }
                if constexpr (std::is_same_v<T, std::int64_t>) {
                    // An int64 outside the 32-bit range comes back as a double, e.g. 3000000000
                    // becomes 3000000000.0.
                    return IntegerVariant(v);
                } else {
                    return v;
                }
            }
        },
        value);
}

SqlValue ReadColumn(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL:
            return std::monostate{};
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        // Text and blob both land here, a blob coming back as its raw bytes in a string. The text
        // is fetched before its byte count, the order SQLite needs for the count to match.
        default: {
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            int size = sqlite3_column_bytes(statement, column);
            return std::string(text != nullptr ? text : "", static_cast<std::size_t>(size));
        }
    }
}

int BindSqlValue(sqlite3_stmt* statement, int index, const SqlValue& value) {
    return std::visit(
        [&](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return sqlite3_bind_null(statement, index);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return sqlite3_bind_int64(statement, index, v);
            } else if constexpr (std::is_same_v<T, double>) {
                return sqlite3_bind_double(statement, index, v);
            } else {
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` may be destroyed before
                // the statement runs.
                return sqlite3_bind_text(statement, index, v.data(), static_cast<int>(v.size()),
                                         SQLITE_TRANSIENT);
            }
        },
        value);
}

}  // namespace morvax::db::detail
