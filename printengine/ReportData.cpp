// SPDX-License-Identifier: MIT
// Reading a report's rows and period through the database engine, on the engine's own
// read connection.
#include "printengine/ReportData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Statement.h"
#include "printengine/Formatting.h"
#include "printengine/ReportDefinition.h"
#include "query/ReportQuery.h"

namespace morvax::printengine {

namespace {

// Names are compared by folding only ASCII A–Z to lower case, so "Fecha" equals "FECHA". Every
// other byte, including the bytes of accented letters in UTF-8, must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string Quoted(std::string_view name) {
    // The double quotes make the engine read the name as an identifier even when it matches an SQL
    // keyword. The names that ParseSource accepts hold only letters, digits and underscores.
    return "\"" + std::string(name) + "\"";
}

// Where each field the report uses stands among the source's columns `names`.
std::vector<int> FieldColumns(const DataSource& source, const std::vector<std::string>& fields,
                              const std::vector<std::string>& names) {
    // There is one entry per field, in the order of `fields`. Each entry takes the first column
    // that matches without regard to case, so with columns [id, FECHA, fecha] the field "Fecha"
    // maps to 1.
    std::vector<int> columns;
    for (const std::string& field : fields) {
        auto found = std::find_if(names.begin(), names.end(),
                                  [&](const std::string& name) { return SameName(name, field); });
        if (found == names.end()) {
            throw ReportError("el origen \"" + source.object + "\" no tiene el campo \"" + field +
                              "\"");
        }
        columns.push_back(static_cast<int>(found - names.begin()));
    }
    return columns;
}

// A report's named query read by the report plan, when it has one for it.
std::optional<RowSet> FetchDirect(db::Database& database, const DataSource& source,
                                  const std::vector<std::string>& fields) {
    std::optional<query::ReportRows> result;
    try {
        result = query::ReadReportQuery(database, source.object, source.orderBy);
    } catch (const db::DbError& e) {  // the plan's strict mode
        throw ReportError("no se pueden leer los datos de \"" + source.object +
                          "\": " + e.description());
    }
    // An empty result means the plan has no query under this name. FetchRows then falls back to
    // reading the object with plain SQL.
    if (!result) {
        return std::nullopt;
    }
    // Fields are checked against the plan's columns, so a missing field fails with the same
    // ReportError as on the SQL path.
    std::vector<int> columns = FieldColumns(source, fields, result->ColumnNames());
    return RowSet(fields, std::move(*result), std::move(columns));
}

}  // namespace

int RowSet::IndexOf(std::string_view name) const {
    // This is a linear search that returns the first match, so when two names differ only in case
    // the earlier one wins.
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (SameName(names_[i], name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

RowSet::RowSet(std::vector<std::string> names, query::ReportRows result, std::vector<int> columns)
    : names_(std::move(names)), direct_(std::move(result)), columns_(std::move(columns)) {}

std::size_t RowSet::RowCount() const {
    if (direct_) {
        return direct_->RowCount();
    }
    // Kept rows sit one after another in values_, with names_.size() values each: 3 fields and 12
    // values make 4 rows. With no names, the division is skipped and the count is 0.
    return names_.empty() ? 0 : values_.size() / names_.size();
}

void RowSet::AppendPlainText(std::size_t row, std::size_t field, std::string& out) const {
    // The plan's result is asked to append the text itself. When it returns false, or when the
    // rows are kept here, the value is fetched through At and converted by PlainText.
    if (direct_ && direct_->AppendText(row, columns_[field], out)) {
        return;
    }
    out += PlainText(At(row, field));
}

void RowSet::AddRow(std::vector<db::Variant> row) {
    // Values are moved onto the end of values_. The caller must pass exactly names_.size() values,
    // or every later row is read from the wrong offset.
    for (db::Variant& value : row) {
        values_.push_back(std::move(value));
    }
}

std::shared_ptr<const RowSet> FetchSharedRows(db::Database& database, const DataSource& source,
                                              const std::vector<std::string>& fields) {
    return std::make_shared<const RowSet>(FetchRows(database, source, fields));
}

RowSet FetchRows(db::Database& database, const ReportDefinition& definition) {
    return FetchRows(database, definition.source, definition.FieldsUsed());
}

RowSet FetchRows(db::Database& database, const DataSource& source,
                 const std::vector<std::string>& fields) {
    // The plan's query is tried first. Plain SQL reads the table or query only when the plan has
    // nothing under this name.
    if (std::optional<RowSet> rows = FetchDirect(database, source, fields)) {
        return std::move(*rows);
    }
    // For object "mail" ordered by ["domain", "size"], this builds: SELECT * FROM "mail" ORDER BY
    // "domain", "size".
    std::string sql = "SELECT * FROM " + Quoted(source.object);
    for (std::size_t i = 0; i < source.orderBy.size(); ++i) {
        sql += (i == 0 ? " ORDER BY " : ", ") + Quoted(source.orderBy[i]);
    }
    try {
        db::Statement statement(database, sql);
        std::vector<std::string> names;
        for (int c = 0; c < statement.ColumnCount(); ++c) {
            names.emplace_back(statement.ColumnName(c));
        }
        // Column positions are resolved once, before any row is stepped, so an unknown field fails
        // before any data is read.
        const std::vector<int> columns = FieldColumns(source, fields, names);
        RowSet rows(fields);
        // One buffer is reused for every row. AddRow takes its argument by value, so each call
        // receives a copy and the buffer keeps its size for the next row.
        std::vector<db::Variant> row(fields.size());
        while (statement.Step()) {
            for (std::size_t f = 0; f < columns.size(); ++f) {
                row[f] = statement.ColumnValue(columns[f]);
            }
            rows.AddRow(row);
        }
        return rows;
    } catch (const db::DbError& e) {
        throw ReportError("no se pueden leer los datos de \"" + source.object +
                          "\": " + e.description());
    }
}

std::optional<Period> ReadPeriod(db::Database& database) {
    try {
        // "end" is quoted because END is an SQL keyword. Only the first row of the table is read.
        db::Statement statement(database, "SELECT start, \"end\" FROM reportdates LIMIT 1");
        if (!statement.Step()) {
            return std::nullopt;
        }
        // A column may hold a DateTime, or a number, including numeric text, which is taken as a
        // date value. Any other value, such as Null, yields a default DateTime.
        auto dateOf = [&statement](int column) -> DateTime {
            db::Variant value = statement.ColumnValue(column);
            if (const auto* date = std::get_if<DateTime>(&value)) {
                return *date;
            }
            if (auto number = NumberOf(value)) {
                return DateTime::FromDateValue(*number);
            }
            return DateTime();
        };
        Period period{dateOf(0), dateOf(1)};
        // The period is refused only when both dates are invalid. With one valid date it is
        // returned, and the other date is left as read.
        if (!period.start.IsValid() && !period.end.IsValid()) {
            return std::nullopt;
        }
        return period;
    } catch (const db::DbError& e) {
        throw ReportError("no se puede leer el período del reporte: " + e.description());
    }
}

std::string PlainText(const db::Variant& value) {
    // The cases follow db::Variant's alternatives: Null, int32, double, string, then DateTime.
    switch (value.index()) {
        case 0:
            return {};
        case 1:
            return std::to_string(std::get<std::int32_t>(value));
        case 2: {
            double number = std::get<double>(value);
            // Whole doubles below 10^15 in magnitude print as integers, so 42.0 gives "42". Other
            // values use 15 significant digits: 0.1 gives "0.1" and 1e15 gives "1e+15".
            if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
                return std::to_string(static_cast<std::int64_t>(number));
            }
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.15g", number);
            return buffer;
        }
        case 3:
            return std::get<std::string>(value);
        default:
            return FormatDateTime(std::get<DateTime>(value));
    }
}

std::optional<double> NumberOf(const db::Variant& value) {
    switch (value.index()) {
        case 1:
            return static_cast<double>(std::get<std::int32_t>(value));
        case 2:
            return std::get<double>(value);
        case 3: {
            const std::string& text = std::get<std::string>(value);
            double number = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
            // The whole text must be one number. "12.5" gives 12.5, while "12 KB", "" and, since
            // std::from_chars accepts no leading plus or space, "+5" and " 5" give nullopt.
            if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
                return std::nullopt;
            }
            return number;
        }
        case 4:
            // A DateTime becomes its date value, on the same scale that DateTime::FromDateValue
            // reads in ReadPeriod.
            return std::get<DateTime>(value).ToDateValue();
        default:
            return std::nullopt;
    }
}

}  // namespace morvax::printengine
