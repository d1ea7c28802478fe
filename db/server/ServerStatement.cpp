// SPDX-License-Identifier: MIT
// Statements on the server: parameter numbering, running, reading values.
#include "db/server/ServerStatement.h"

#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <utility>

#include "db/Connection.h"
#include "platform/DateTime.h"

namespace morvax::db::detail {

namespace {

// Type numbers of the server's built-in types.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184;

// Bytes at or above 0x80 count as name characters, so UTF-8 letters in names and parameters are
// kept whole.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Whether the statement only reads: it starts with SELECT, WITH, VALUES, SHOW or EXPLAIN.
bool ReadsOnly(std::string_view sql) {
    // Leading blanks and opening parentheses are skipped, so "(SELECT ...)" counts as a read.
    // Empty or all-blank text also counts as read-only. Only the first word is compared, without
    // regard to case.
    std::size_t start = sql.find_first_not_of(" \t\r\n(");
    if (start == std::string_view::npos) {
        return true;
    }
    std::size_t end = start;
    while (end < sql.size() && IsNameChar(sql[end])) {
        ++end;
    }
    std::string_view word = sql.substr(start, end - start);
    for (std::string_view reader : {"SELECT", "WITH", "VALUES", "SHOW", "EXPLAIN"}) {
        if (EqualsNoCase(word, reader)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Numbers follow the order in which parameters first appear. In "a = :x AND b = ?2 AND c = :x AND
// d = ?", :x is $1 and ?2 is $2, with names gaining "?2". The second :x reuses $1, and the bare ?
// becomes $3, named "?3".
std::string ToServerParameters(std::string_view sql, std::vector<std::string>& names) {
    std::string out;
    out.reserve(sql.size() + 8);
    int highest = 0;  // the largest number given so far
    auto numberOf = [&](const std::string& name) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                return static_cast<int>(i) + 1;
            }
        }
        names.push_back(name);
        return static_cast<int>(names.size());
    };
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        // A quote runs to its matching quote, stepping over doubled quotes. An unclosed quote
        // takes the rest of the text.
        if (c == '\'' || c == '"') {  // a text or a quoted name, doubled quotes inside
            std::size_t end = i + 1;
            while (end < sql.size()) {
                if (sql[end] == c) {
                    if (end + 1 < sql.size() && sql[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            end = std::min(end + 1, sql.size());
            out.append(sql.substr(i, end - i));
            i = end;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            std::size_t end = sql.find('\n', i);
            end = end == std::string_view::npos ? sql.size() : end;
            out.append(sql.substr(i, end - i));
            i = end;
        } else if (c == '?') {
            std::size_t end = i + 1;
            while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end]))) {
                ++end;
            }
            int number = highest + 1;  // a bare "?" takes the next number
            if (end > i + 1) {
                std::from_chars(sql.data() + i + 1, sql.data() + end, number);
            }
            while (static_cast<int>(names.size()) < number) {
                names.push_back(std::string(1, '?').append(std::to_string(names.size() + 1)));
            }
            highest = std::max(highest, number);
            out += '$';
            out += std::to_string(number);
            i = end;
        } else if ((c == ':' || c == '@') && i + 1 < sql.size() &&
                   std::isalpha(static_cast<unsigned char>(sql[i + 1])) &&
                   !(c == ':' && i > 0 && sql[i - 1] == ':')) {
            // A : or @ followed by a letter starts a named parameter, whose name keeps its prefix.
            // A ':' right after another ':' is a cast such as "x::text" and is left alone.
            std::size_t end = i + 1;
            while (end < sql.size() && IsNameChar(sql[end])) {
                ++end;
            }
            const int number = numberOf(std::string(sql.substr(i, end - i)));
            highest = std::max(highest, number);
            out += '$';
            out += std::to_string(number);
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Values arrive as text in the server's output format, and the column's type number chooses how
// each is read.
Variant ServerValue(const PGresult* result, int row, int column) {
    if (PQgetisnull(result, row, column)) {
        return std::monostate{};
    }
    const char* text = PQgetvalue(result, row, column);
    const std::size_t length = static_cast<std::size_t>(PQgetlength(result, row, column));
    const std::string_view value(text, length);
    switch (PQftype(result, column)) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid: {
            std::int64_t number = 0;
            // A value that from_chars cannot read leaves number at 0.
            std::from_chars(text, text + length, number);
            return IntegerVariant(number);
        }
        // A numeric becomes an integer only when all of its text parses as one. "1234" does, while
        // "12.50" stops at the point and is read by strtod as 12.5. A number past the int64 range
        // also goes to strtod.
        case kNumeric: {
            std::int64_t number = 0;
            auto [end, ec] = std::from_chars(text, text + length, number);
            if (ec == std::errc() && end == text + length) {
                return IntegerVariant(number);
            }
            return std::strtod(std::string(value).c_str(), nullptr);
        }
        case kFloat4:
        case kFloat8:
            return std::strtod(std::string(value).c_str(), nullptr);
        case kBool:
            // The server writes booleans as "t" or "f", and true becomes -1.
            return std::int32_t{value == "t" ? -1 : 0};
        case kDate:
            // ParseIso is given a full date-time, so a date gets a midnight time appended.
            return DateTime::ParseIso(std::string(value) + " 00:00:00");
        case kTimestamp:
        case kTimestampTz:
            // "YYYY-MM-DD HH:MM:SS", perhaps with a fraction or a zone after it.
            return DateTime::ParseIso(value.substr(0, 19));
        default:
            return std::string(value);
    }
}

// Members are initialised in declaration order. names_ comes before sql_, which fills it, and
// params_ comes after, sized by it. readOnly_ is judged on the original SQL.
ServerStatement::ServerStatement(std::shared_ptr<ServerConnection> server, std::string_view sql)
    : server_(std::move(server)),
      sql_(ToServerParameters(sql, names_)),
      params_(names_.size()),
      readOnly_(ReadsOnly(sql)) {
    server_->EnsureOpen();
}

void ServerStatement::Bind(int index, std::optional<std::string> text) {
    // Indexes run from 1 to the number of names ToServerParameters found. A bound value stays
    // across runs until it is replaced or cleared.
    if (index < 1 || index > static_cast<int>(params_.size())) {
        throw DbError(SQLITE_RANGE, "column index out of range");
    }
    params_[static_cast<std::size_t>(index - 1)] = std::move(text);
}

// The name must be written as it appears in the SQL, prefix included, such as ":x", or "?3" for a
// numbered parameter.
int ServerStatement::ParameterIndex(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) {
            return static_cast<int>(i) + 1;
        }
    }
    throw DbError(kItemNotFound, "no parameter named " + std::string(name));
}

void ServerStatement::ClearBindings() {
    for (auto& param : params_) {
        param.reset();
    }
}

void ServerStatement::Run() {
    // A write run a second time is prepared on the server: the importer's inserts run once a
    // message. Reads are not: a view they read may change its columns between two runs.
    const bool reuse = !readOnly_ && runs_ > 0;
    // runs_ counts every run, so the second run of a write prepares it and later runs reuse that
    // prepared statement. Writes are guarded, so a failure inside a transaction undoes only this
    // statement.
    ++runs_;
    result_ = server_->Run(sql_, params_, reuse, !readOnly_);
    // row_ starts before the first row so that Step's increment lands on row 0.
    row_ = -1;
}

// A result left by ColumnCount (fresh_) is read from its first row rather than run again, and a
// null result means a new run. Once row_ passes the last row, Step keeps returning false until
// Reset.
bool ServerStatement::Step() {
    server_->EnsureOpen();
    if (!result_) {
        Run();
    } else if (fresh_) {
        fresh_ = false;
    }
    ++row_;
    return row_ < PQntuples(result_.get());
}

int ServerStatement::Execute() {
    // A run made only to learn the columns serves as the execution, so the statement does not run
    // twice; any other state runs it again. The result is then dropped, so the next Step runs
    // anew.
    if (!result_ || !fresh_) {
        Run();
    }
    fresh_ = false;
    const int changes = server_->Changes();
    result_.reset();
    return changes;
}

// Bindings are kept; only the result and the row position are cleared.
void ServerStatement::Reset() noexcept {
    result_.reset();
    fresh_ = false;
    row_ = -1;
}

int ServerStatement::ColumnCount() {
    // Learning the columns needs a run, and fresh_ marks it so the next Step or Execute uses it
    // instead of running again.
    if (!result_) {
        Run();
        fresh_ = true;
    }
    return PQnfields(result_.get());
}

std::string_view ServerStatement::ColumnName(int column) {
    // An out-of-range column gives an empty view, and the check itself may run the statement.
    if (column < 0 || column >= ColumnCount()) {
        return {};
    }
    const char* name = PQfname(result_.get(), column);
    return name != nullptr ? name : "";
}

// A value can be read only after Step has returned true, and only for a column within the result.
void ServerStatement::RequireRow(int column) const {
    if (!result_ || row_ < 0 || row_ >= PQntuples(result_.get()) || column < 0 ||
        column >= PQnfields(result_.get())) {
        throw DbError(SQLITE_RANGE, "no row or column " + std::to_string(column));
    }
}

bool ServerStatement::ColumnIsNull(int column) const {
    RequireRow(column);
    return PQgetisnull(result_.get(), row_, column) != 0;
}

// The view points into the result and lasts until the next run, Reset or Execute.
std::string_view ServerStatement::ColumnText(int column) const {
    RequireRow(column);
    return {PQgetvalue(result_.get(), row_, column),
            static_cast<std::size_t>(PQgetlength(result_.get(), row_, column))};
}

Variant ServerStatement::ColumnValue(int column) const {
    RequireRow(column);
    return ServerValue(result_.get(), row_, column);
}

}  // namespace morvax::db::detail
