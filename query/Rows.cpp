// SPDX-License-Identifier: MIT
#include "query/Rows.h"

#include "db/Connection.h"
#include "db/Statement.h"
#include "db/jet/JetDialect.h"

namespace morvax::query {

using db::Database;
using db::IsDateDeclType;
using db::Statement;

// Each accessor forwards to the shared Data, so copies of a ReportRows read the same rows.
const std::vector<std::string>& ReportRows::ColumnNames() const {
    return data_->names;
}
// Counts result rows through `order`, which maps each result row to an index into `rows`.
std::size_t ReportRows::RowCount() const {
    return data_->order.size();
}
Variant ReportRows::Value(std::size_t row, int column) const {
    return data_->ValueAt(row, column);
}
bool ReportRows::AppendText(std::size_t row, int column, std::string& out) const {
    return data_->AppendTextAt(row, column, out);
}

// Builds the columns from the statement's shape, then checks them against the view: a different
// column count or a different name throws NotCovered.
std::vector<OutColumn> ResultColumns(Database& db, std::string_view name, const ReportShape& plan,
                                     std::vector<std::string>& names) {
    std::vector<OutColumn> columns;
    std::vector<std::string_view> expected;
    // For SELECT *, the message fields come in MessageField order, then each join's lookup columns
    // in join order.
    if (plan.selectAll) {
        for (int f = 0; f < kMessageFieldCount; ++f) {
            OutColumn column;
            column.ref.field = static_cast<MessageField>(f);
            columns.push_back(column);
            expected.push_back(MessageFieldName(column.ref.field));
        }
        for (std::size_t j = 0; j < plan.joins.size(); ++j) {
            const std::vector<std::string_view> lookupColumns = LookupColumns(plan.joins[j].table);
            for (std::size_t c = 0; c < lookupColumns.size(); ++c) {
                OutColumn column;
                column.ref.join = static_cast<int>(j);
                column.ref.column = static_cast<int>(c);
                columns.push_back(column);
                expected.push_back(lookupColumns[c]);
            }
        }
    } else {
        int counts = 0;
        for (const SelectItem& item : plan.items) {
            // Count items are numbered in the order they appear, as offsets into `counts`. For
            // example, items Column, Count, Sum, Count get aggregates -1, 0, -1, 1.
            OutColumn column{item.kind, item.ref, item.kind == ItemKind::Count ? counts++ : -1};
            columns.push_back(column);
            if (!item.alias.empty()) {
                expected.push_back(item.alias);
            } else if (item.kind != ItemKind::Column) {
                throw NotCovered{};  // SQLite's own name for an unnamed aggregate
            } else if (item.ref.join >= 0) {
                expected.push_back(LookupColumns(plan.joins[item.ref.join].table)[item.ref.column]);
            } else {
                expected.push_back(MessageFieldName(item.ref.field));
            }
        }
    }
    // The view's SELECT * is only prepared and never stepped, to read its column names and
    // declared types.
    Statement view(db, "SELECT * FROM " + db::detail::QuoteIdentifier(name));
    if (view.ColumnCount() != static_cast<int>(columns.size())) {
        throw NotCovered{};
    }
    for (int c = 0; c < view.ColumnCount(); ++c) {
        // Names are compared ignoring case, and `names` keeps the view's own spelling.
        if (!db::detail::EqualsNoCase(view.ColumnName(c), expected[c])) {
            throw NotCovered{};
        }
        names.emplace_back(view.ColumnName(c));
        const char* declType = sqlite3_column_decltype(view.Handle(), c);
        // A column with no declared type (nullptr), such as an aggregate, is never treated as a
        // date.
        columns[c].isDate = declType != nullptr && IsDateDeclType(declType);
    }
    return columns;
}

}  // namespace morvax::query
