// SPDX-License-Identifier: MIT
// The rows a report reads: the fields its definition uses, fetched from its named query or
// table, and the period of the request from `reportdates`.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/Variant.h"
#include "platform/DateTime.h"
#include "query/ReportQuery.h"

namespace morvax::db {
class Database;
}

namespace morvax::printengine {

struct ReportDefinition;

// The fields of the rows in the order `names` gives. The rows are either kept here value by
// value (what SQLite returned), or read from the report plan's result, which keeps each distinct
// text once and every row as numbers: a million rows of a report then cost a few bytes each
// instead of a string per field.
class RowSet {
  public:
    RowSet() = default;
    explicit RowSet(std::vector<std::string> names) : names_(std::move(names)) {}
    // Rows read from `result`: field i is the result's column `columns[i]`.
    RowSet(std::vector<std::string> names, query::ReportRows result, std::vector<int> columns);

    [[nodiscard]] const std::vector<std::string>& Names() const { return names_; }
    [[nodiscard]] std::size_t RowCount() const;
    // Index of the field, compared without regard to ASCII case; -1 when absent.
    [[nodiscard]] int IndexOf(std::string_view name) const;
    [[nodiscard]] db::Variant At(std::size_t row, std::size_t field) const {
        if (direct_) {
            return direct_->Value(row, columns_[field]);
        }
        return values_[row * names_.size() + field];
    }
    // Appends PlainText(At(row, field)) to `out`, without a value in between for the texts
    // of the report plan's result.
    void AppendPlainText(std::size_t row, std::size_t field, std::string& out) const;
    // Appends one row; `row` holds one value per name. Only for rows kept here.
    void AddRow(std::vector<db::Variant> row);
    void Reserve(std::size_t rows) { values_.reserve(rows * names_.size()); }

  private:
    std::vector<std::string> names_;
    std::vector<db::Variant> values_;
    std::optional<query::ReportRows> direct_;
    std::vector<int> columns_;
};

struct Period {
    DateTime start;
    DateTime end;
};

struct DataSource;

// The rows of `source` with `fields`, in the source's order. Throws ReportError when the
// source or one of the fields does not exist or the engine fails.
[[nodiscard]] RowSet FetchRows(db::Database& database, const DataSource& source,
                               const std::vector<std::string>& fields);
// The rows of the definition's source with the fields it uses.
[[nodiscard]] RowSet FetchRows(db::Database& database, const ReportDefinition& definition);
// The same rows, shared: a report's tables keep them to make their lines when asked for.
[[nodiscard]] std::shared_ptr<const RowSet> FetchSharedRows(db::Database& database,
                                                            const DataSource& source,
                                                            const std::vector<std::string>& fields);

// The first row of `reportdates`; nullopt when the table has no row or holds no valid date.
// Throws ReportError when the table cannot be read.
[[nodiscard]] std::optional<Period> ReadPeriod(db::Database& database);

// The value as plain text: Null is empty, integers in digits, doubles without trailing zeros,
// date-times as "dd/mm/yyyy hh:mm:ss".
[[nodiscard]] std::string PlainText(const db::Variant& value);
// The value as a number; nullopt for Null and for text that is not a number.
[[nodiscard]] std::optional<double> NumberOf(const db::Variant& value);

}  // namespace morvax::printengine
