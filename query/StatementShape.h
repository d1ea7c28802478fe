// SPDX-License-Identifier: MIT
// Internal: the shape of a report's named query, read from its Jet text, for the report
// plan (ReportQuery.h). It knows the statements the report pages build — the message view
// `mensajes` joined to the local domains, the selected users, hosts or domains and the country
// names, a date range, a size threshold, grouping with COUNT and SUM, an order — and nothing
// else: any other text gives no plan, and the view runs through SQLite as always.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvax::query {

// The columns of the message view, in its order.
enum class MessageField : std::uint8_t {
    Date,
    Size,
    FromUser,
    FromHost,
    FromDomain,
    ToUser,
    ToHost,
    ToDomain,
};
inline constexpr int kMessageFieldCount = 8;
[[nodiscard]] std::string_view MessageFieldName(MessageField field);
// True for the fields the view takes from `rcpts`; the others come from `emails`.
[[nodiscard]] constexpr bool IsRecipientField(MessageField field) {
    return field >= MessageField::ToUser;
}
[[nodiscard]] constexpr bool IsTextField(MessageField field) {
    return field >= MessageField::FromUser;
}

// The small tables a report joins to the messages.
enum class LookupTable : std::uint8_t { LocalDomains, Users, Hosts, Countries };
[[nodiscard]] std::string_view LookupTableName(LookupTable table);
// The columns of a lookup table, in its order.
[[nodiscard]] std::vector<std::string_view> LookupColumns(LookupTable table);

// A column of the view or of a joined table.
struct ColumnRef {
    int join = -1;  // -1: the message view; otherwise the index into ReportShape::joins
    MessageField field = MessageField::Date;
    int column = 0;  // of the joined table

    bool operator==(const ColumnRef&) const = default;
};

struct Join {
    LookupTable table = LookupTable::LocalDomains;
    // "mensajes.X LIKE '*' + table.column" when true, "mensajes.X = table.column" otherwise.
    bool suffixLike = false;
    MessageField field = MessageField::FromHost;
    int column = 0;
};

enum class ItemKind : std::uint8_t { Column, Count, Sum };

struct SelectItem {
    ItemKind kind = ItemKind::Column;
    ColumnRef ref;
    std::string alias;  // empty without AS
};

struct OrderKey {
    ColumnRef ref;
    bool descending = false;
};

struct ReportShape {
    bool selectAll = false;         // SELECT *
    std::vector<SelectItem> items;  // when not selectAll
    std::vector<Join> joins;        // in the order the statement joins them
    // WHERE: date ranges (Jet date literals as date values) and sizes "greater than" (the
    // number as written), all of which must hold.
    std::vector<std::pair<double, double>> dateRanges;
    std::vector<std::string> sizeAbove;
    std::vector<ColumnRef> groupBy;
    std::vector<OrderKey> orderBy;

    [[nodiscard]] bool Grouped() const { return !groupBy.empty(); }
};

// The plan of `jetSql`, or nullopt when the statement is not of a shape the plan covers.
[[nodiscard]] std::optional<ReportShape> ParseReportShape(std::string_view jetSql);

// The list of a page's local users: "SELECT DISTINCT c FROM t INNER JOIN localdomains ON
// t.h LIKE '*' + localdomains.localdomain", `t` being `emails` or `rcpts` and `c`, `h` text
// columns of it.
struct LocalUsersShape {
    std::string table;
    std::string column;
    std::string hostColumn;
};
[[nodiscard]] std::optional<LocalUsersShape> ParseLocalUsersShape(std::string_view jetSql);

}  // namespace morvax::query
