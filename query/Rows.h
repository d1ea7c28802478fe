// SPDX-License-Identifier: MIT
// Internal: what the report plan reads and what it gives. The scans keep the rows of `emails`
// and `rcpts` column by column, each text as a number into its column's pool; a result row
// is a reference to a recipient, its message and the lookup rows it was joined with.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "db/Database.h"
#include "db/ValueConversion.h"
#include "query/ReportQuery.h"
#include "query/StatementShape.h"
#include "query/TextPool.h"

namespace morvax::query {

// Why a statement goes to SQLite.
inline constexpr const char* kOtherShape = "la sentencia no tiene la forma de un reporte";
inline constexpr const char* kNotCovered =
    "un valor o una parte de la sentencia que el plan no cubre";
inline constexpr const char* kNoMemory = "falta memoria";

// Thrown for a value or statement outside what the plan covers: SQLite reads the view instead.
struct NotCovered {
    const char* why = kNotCovered;
};

inline constexpr std::uint32_t kNoRow = std::numeric_limits<std::uint32_t>::max();
inline constexpr int kMaxJoins = 4;         // the four lookup tables, each joined at most once
inline constexpr int kMaxGroupColumns = 4;  // the pages group on three at most
inline constexpr int kTextFieldsPerTable = 3;

// How a date is stored: the view gives it back as it is.
enum class Stored : std::uint8_t { Null, Integer, Real };

// The `emails` side of the view, for the messages the WHERE clause keeps.
struct MessageRows {
    std::vector<std::int64_t> id;
    std::vector<double> date;
    std::vector<Stored> dateType;
    std::vector<std::int64_t> size;
    std::vector<std::uint8_t> sizeNull;
    std::array<std::vector<std::uint32_t>, kTextFieldsPerTable> text;
    std::array<TextPool, kTextFieldsPerTable> pools;
    std::array<std::vector<std::uint32_t>, kTextFieldsPerTable> ranks;  // by text id, if asked
};

// The `rcpts` side: every row.
struct RecipientRows {
    std::vector<std::int64_t> emailId;
    std::vector<std::uint8_t> emailIdNull;
    std::array<std::vector<std::uint32_t>, kTextFieldsPerTable> text;
    std::array<TextPool, kTextFieldsPerTable> pools;
    std::array<std::vector<std::uint32_t>, kTextFieldsPerTable> ranks;  // by text id, if asked
};

// The slot of a text field among its table's three.
inline int TextSlot(MessageField field) {
    assert(IsTextField(field));
    return IsRecipientField(field)
               ? static_cast<int>(field) - static_cast<int>(MessageField::ToUser)
               : static_cast<int>(field) - static_cast<int>(MessageField::FromUser);
}

// The fields of the view a statement uses (or whose ranks it needs), by MessageField.
using FieldSet = std::array<bool, kMessageFieldCount>;

struct LookupRows {
    std::vector<std::vector<std::optional<std::string>>> columns;  // [column][row]
    [[nodiscard]] std::size_t RowCount() const { return columns.front().size(); }
};

// One row of the view: a recipient, its message and the lookup rows it was joined with. A
// grouped result keeps the row that names each group (JoinAndGroup), beside its aggregates.
struct RowRef {
    std::uint32_t message = 0;
    std::uint32_t recipient = 0;
    std::array<std::uint32_t, kMaxJoins> match{};
};

struct OutColumn {
    ItemKind kind = ItemKind::Column;
    ColumnRef ref;
    int aggregate = -1;  // the index among the Count items, for kind Count
    bool isDate = false;
};

struct ReportRows::Data {
    std::vector<std::string> names;
    std::vector<OutColumn> columns;
    MessageRows messages;
    RecipientRows recipients;
    std::vector<LookupRows> lookups;
    std::vector<RowRef> rows;
    std::vector<std::uint32_t> order;  // result row → index into rows
    // Grouped results: counts[group * countItems + k], and the sum of sizes.
    std::size_t countItems = 0;
    std::vector<std::int64_t> counts;
    std::vector<std::int64_t> sums;
    std::vector<std::uint8_t> sumNull;

    [[nodiscard]] std::uint32_t TextId(MessageField field, const RowRef& row) const {
        const int slot = TextSlot(field);
        return IsRecipientField(field) ? recipients.text[slot][row.recipient]
                                       : messages.text[slot][row.message];
    }
    [[nodiscard]] const TextPool& PoolOf(MessageField field) const {
        const int slot = TextSlot(field);
        return IsRecipientField(field) ? recipients.pools[slot] : messages.pools[slot];
    }
    [[nodiscard]] const std::optional<std::string>& LookupValue(const ColumnRef& ref,
                                                                const RowRef& row) const {
        return lookups[ref.join].columns[ref.column][row.match[ref.join]];
    }
    [[nodiscard]] bool IsNullAt(const ColumnRef& ref, const RowRef& row) const {
        if (ref.join >= 0) {
            return !LookupValue(ref, row).has_value();
        }
        switch (ref.field) {
            case MessageField::Date:
                return messages.dateType[row.message] == Stored::Null;
            case MessageField::Size:
                return messages.sizeNull[row.message];
            default:
                return TextId(ref.field, row) == 0;
        }
    }

    // Texts straight into the Variant; numbers as SQLite hands them out.
    [[nodiscard]] Variant RefValue(const ColumnRef& ref, const RowRef& row, bool isDate) const {
        if (IsNullAt(ref, row)) {
            return std::monostate{};
        }
        if (ref.join >= 0) {
            return *LookupValue(ref, row);
        }
        switch (ref.field) {
            case MessageField::Date:
                if (messages.dateType[row.message] == Stored::Integer) {
                    return db::detail::ToVariant(
                        static_cast<std::int64_t>(messages.date[row.message]), isDate);
                }
                return db::detail::ToVariant(messages.date[row.message], isDate);
            case MessageField::Size:
                return db::detail::ToVariant(messages.size[row.message], isDate);
            default:
                return std::string(PoolOf(ref.field).Text(TextId(ref.field, row)));
        }
    }

    bool AppendTextAt(std::size_t resultRow, int column, std::string& text) const {
        const OutColumn& out = columns[static_cast<std::size_t>(column)];
        if (out.kind != ItemKind::Column) {
            return false;
        }
        const RowRef& row = rows[order[resultRow]];
        if (out.ref.join >= 0) {
            if (const std::optional<std::string>& value = LookupValue(out.ref, row)) {
                text += *value;
            }
            return true;
        }
        if (!IsTextField(out.ref.field)) {
            return false;
        }
        text += PoolOf(out.ref.field).Text(TextId(out.ref.field, row));
        return true;
    }

    [[nodiscard]] Variant ValueAt(std::size_t resultRow, int column) const {
        const std::uint32_t index = order[resultRow];
        const OutColumn& out = columns[static_cast<std::size_t>(column)];
        switch (out.kind) {
            case ItemKind::Column:
                return RefValue(out.ref, rows[index], out.isDate);
            case ItemKind::Count:
                return db::detail::ToVariant(
                    counts[index * countItems + static_cast<std::size_t>(out.aggregate)],
                    out.isDate);
            case ItemKind::Sum:
                break;
        }
        return sumNull[index] ? Variant() : db::detail::ToVariant(sums[index], out.isDate);
    }
};

// The result's columns as the plan names them, checked against the view's own names (which
// go to `names`): a view whose columns differ is not covered.
std::vector<OutColumn> ResultColumns(db::Database& db, std::string_view name,
                                     const ReportShape& plan, std::vector<std::string>& names);

}  // namespace morvax::query
