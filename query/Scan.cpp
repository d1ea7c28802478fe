// SPDX-License-Identifier: MIT
#include "query/Scan.h"

#include <malloc.h>

#include <algorithm>
#include <cassert>
#include <exception>
#include <initializer_list>
#include <thread>
#include <utility>

#include "db/Statement.h"
#include "db/jet/JetDialect.h"
#include "query/NoCase.h"

namespace morvax::query {

using db::Database;
using db::DateValueLiteral;
using db::Statement;

namespace {

// An integer column that may be NULL: its value (0 for NULL) and whether it is NULL. Anything
// but an integer is not covered.
void ReadOptionalInteger(sqlite3_stmt* statement, int column, std::vector<std::int64_t>& values,
                         std::vector<std::uint8_t>& nulls) {
    sqlite3_value* value = sqlite3_column_value(statement, column);
    const int type = sqlite3_value_type(value);
    if (type != SQLITE_NULL && type != SQLITE_INTEGER) {
        throw NotCovered{};
    }
    nulls.push_back(type == SQLITE_NULL);
    values.push_back(type == SQLITE_NULL ? 0 : sqlite3_value_int64(value));
}

// ", a, NULL, c": the fields a scan reads, NULL in place of those it does not need.
std::string FieldList(std::initializer_list<MessageField> fields, const FieldSet& needed) {
    std::string list;
    for (MessageField field : fields) {
        list += ", ";
        list += needed[static_cast<int>(field)] ? MessageFieldName(field) : "NULL";
    }
    return list;
}

// The three text fields of a row from `column` on, those needed numbered in the rows' pools.
template <typename Rows>
void InternTextFields(sqlite3_stmt* statement, int column, const FieldSet& needed,
                      MessageField first, Rows& rows) {
    for (int t = 0; t < kTextFieldsPerTable; ++t) {
        if (needed[static_cast<int>(first) + t]) {
            rows.text[t].push_back(InternColumn(statement, column + t, rows.pools[t]));
        }
    }
}

std::string MessageScanSql(const ReportShape& plan, const FieldSet& needed, bool useDateIndex) {
    std::string sql = "SELECT email_id" +
                      FieldList({MessageField::Date, MessageField::Size, MessageField::FromUser,
                                 MessageField::FromHost, MessageField::FromDomain},
                                needed) +
                      " FROM emails";
    std::string_view glue = " WHERE ";
    for (std::size_t i = 0; i < plan.dateRanges.size(); ++i) {
        sql += glue;
        sql += (i == 0 && useDateIndex) ? "date" : "+date";
        sql += " BETWEEN " + DateValueLiteral(plan.dateRanges[i].first) + " AND " +
               DateValueLiteral(plan.dateRanges[i].second);
        glue = " AND ";
    }
    for (const std::string& size : plan.sizeAbove) {
        sql += glue;
        sql += "size > " + size;
        glue = " AND ";
    }
    return sql;
}

// Room for the rows a whole-table scan of `table` will read (its largest rowid, the count
// when no row was deleted), so that its vectors do not grow by doubling; 0 when unknown.
std::size_t RowsHint(Database& db, std::string_view table) {
    const std::optional<double> largest =
        NumberOfQuery(db, "SELECT max(rowid) FROM " + std::string(table));
    constexpr double kMostReserved = 1 << 28;
    return largest && *largest > 0 ? static_cast<std::size_t>(std::min(*largest, kMostReserved))
                                   : 0;
}

template <typename Rows>
void ReserveTexts(Rows& rows, const FieldSet& needed, MessageField first, std::size_t count) {
    for (int t = 0; t < kTextFieldsPerTable; ++t) {
        if (needed[static_cast<int>(first) + t]) {
            rows.text[t].reserve(count);
        }
    }
}

// The index on date pays when the range keeps a small part of the messages; for most of them
// one pass over the table is quicker than a lookup per message.
bool DateIndexPays(Database& db, const ReportShape& plan) {
    if (plan.dateRanges.empty()) {
        return false;
    }
    std::optional<double> first = NumberOfQuery(db, "SELECT min(date) FROM emails");
    std::optional<double> last = NumberOfQuery(db, "SELECT max(date) FROM emails");
    if (!first || !last || *last <= *first) {
        return false;
    }
    const auto [low, high] = plan.dateRanges.front();
    const double covered = std::min(high, *last) - std::max(low, *first);
    return covered < 0.3 * (*last - *first);
}

// The ranks that grouping or ordering will ask for, worked out on the scanning thread.
template <typename Rows>
void RankFields(Rows& rows, const FieldSet& ranked, MessageField first) {
    for (int t = 0; t < kTextFieldsPerTable; ++t) {
        if (ranked[static_cast<int>(first) + t]) {
            rows.ranks[t] = PoolRanks(rows.pools[t]);
        }
    }
}

// Vectors grown row by row hold up to twice their rows; a result of millions of rows keeps
// them for as long as the report lives, so they are cut to size once read.
void FitToSize(MessageRows& rows) {
    rows.id.shrink_to_fit();
    rows.date.shrink_to_fit();
    rows.dateType.shrink_to_fit();
    rows.size.shrink_to_fit();
    rows.sizeNull.shrink_to_fit();
    for (std::vector<std::uint32_t>& texts : rows.text) {
        texts.shrink_to_fit();
    }
}

void FitToSize(RecipientRows& rows) {
    rows.emailId.shrink_to_fit();
    rows.emailIdNull.shrink_to_fit();
    for (std::vector<std::uint32_t>& texts : rows.text) {
        texts.shrink_to_fit();
    }
}

// Every column of a scan holds as many values as the scan read rows.
void CheckLengths(const MessageRows& rows) {
    [[maybe_unused]] const std::size_t count = rows.id.size();
    assert(rows.date.size() == rows.dateType.size());
    assert(rows.date.empty() || rows.date.size() == count);
    assert(rows.size.size() == rows.sizeNull.size());
    assert(rows.size.empty() || rows.size.size() == count);
    for ([[maybe_unused]] const auto& texts : rows.text) {
        assert(texts.empty() || texts.size() == count);
    }
}

void CheckLengths(const RecipientRows& rows) {
    [[maybe_unused]] const std::size_t count = rows.emailId.size();
    assert(rows.emailIdNull.size() == count);
    for ([[maybe_unused]] const auto& texts : rows.text) {
        assert(texts.empty() || texts.size() == count);
    }
}

// The rows of a finished scan, cut to size, with the ranks grouping and ordering will ask for.
template <typename Rows>
Rows Finished(Rows rows, const FieldSet& ranked, MessageField first) {
    FitToSize(rows);
    CheckLengths(rows);
    RankFields(rows, ranked, first);
    return rows;
}

MessageRows ReadMessages(Database& db, const ReportShape& plan, const FieldSet& needed,
                         const FieldSet& ranked) {
    MessageRows rows;
    Statement statement(db, MessageScanSql(plan, needed, DateIndexPays(db, plan)));
    sqlite3_stmt* s = statement.Handle();
    const bool wantDate = needed[static_cast<int>(MessageField::Date)];
    const bool wantSize = needed[static_cast<int>(MessageField::Size)];
    if (plan.dateRanges.empty() && plan.sizeAbove.empty()) {
        const std::size_t hint = RowsHint(db, "emails");
        rows.id.reserve(hint);
        if (wantDate) {
            rows.date.reserve(hint);
            rows.dateType.reserve(hint);
        }
        if (wantSize) {
            rows.size.reserve(hint);
            rows.sizeNull.reserve(hint);
        }
        ReserveTexts(rows, needed, MessageField::FromUser, hint);
    }
    while (statement.Step()) {
        sqlite3_value* id = sqlite3_column_value(s, 0);
        if (sqlite3_value_type(id) != SQLITE_INTEGER) {
            throw NotCovered{};
        }
        rows.id.push_back(sqlite3_value_int64(id));
        if (wantDate) {
            sqlite3_value* date = sqlite3_column_value(s, 1);
            switch (sqlite3_value_type(date)) {
                case SQLITE_NULL:
                    rows.dateType.push_back(Stored::Null);
                    rows.date.push_back(0);
                    break;
                case SQLITE_INTEGER:
                    rows.dateType.push_back(Stored::Integer);
                    rows.date.push_back(static_cast<double>(sqlite3_value_int64(date)));
                    break;
                case SQLITE_FLOAT:
                    rows.dateType.push_back(Stored::Real);
                    rows.date.push_back(sqlite3_value_double(date));
                    break;
                default:
                    throw NotCovered{};
            }
        }
        if (wantSize) {
            ReadOptionalInteger(s, 2, rows.size, rows.sizeNull);
        }
        InternTextFields(s, 3, needed, MessageField::FromUser, rows);
    }
    return Finished(std::move(rows), ranked, MessageField::FromUser);
}

RecipientRows ReadRecipients(Database& db, const FieldSet& needed, const FieldSet& ranked) {
    RecipientRows rows;
    const std::string sql =
        "SELECT email_id" +
        FieldList({MessageField::ToUser, MessageField::ToHost, MessageField::ToDomain}, needed) +
        " FROM rcpts ORDER BY rowid";  // as SQLite walks the table (JoinAndGroup)
    const std::size_t hint = RowsHint(db, "rcpts");
    rows.emailId.reserve(hint);
    rows.emailIdNull.reserve(hint);
    ReserveTexts(rows, needed, MessageField::ToUser, hint);
    Statement statement(db, sql);
    sqlite3_stmt* s = statement.Handle();
    while (statement.Step()) {
        ReadOptionalInteger(s, 0, rows.emailId, rows.emailIdNull);
        InternTextFields(s, 1, needed, MessageField::ToUser, rows);
    }
    return Finished(std::move(rows), ranked, MessageField::ToUser);
}

}  // namespace

// The scans take each column's value once and ask it for its type and contents: one lookup
// of the column per row instead of one per question.
std::uint32_t InternColumn(sqlite3_stmt* statement, int column, TextPool& pool) {
    sqlite3_value* value = sqlite3_column_value(statement, column);
    switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            return pool.Intern({text, static_cast<std::size_t>(sqlite3_value_bytes(value))});
        }
        default:
            throw NotCovered{};
    }
}

std::optional<double> NumberOfQuery(Database& db, const std::string& sql) {
    Statement statement(db, sql);
    if (!statement.Step() || statement.ColumnIsNull(0)) {
        return std::nullopt;
    }
    return statement.ColumnDouble(0);
}

void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

LookupRows ReadLookup(Database& db, LookupTable table) {
    const std::vector<std::string_view> names = LookupColumns(table);
    std::string sql = "SELECT ";
    for (std::size_t c = 0; c < names.size(); ++c) {
        sql += (c == 0 ? "" : ", ") + std::string(names[c]);
    }
    // In rowid order, the order of SQLite's scans of the table (OrderMatchesAsSqlite).
    sql += " FROM " + std::string(LookupTableName(table)) + " ORDER BY rowid";
    LookupRows rows;
    rows.columns.resize(names.size());
    Statement statement(db, sql);
    sqlite3_stmt* s = statement.Handle();
    while (statement.Step()) {
        for (std::size_t c = 0; c < names.size(); ++c) {
            const int column = static_cast<int>(c);
            switch (sqlite3_column_type(s, column)) {
                case SQLITE_NULL:
                    rows.columns[c].emplace_back();
                    break;
                case SQLITE_TEXT:
                    rows.columns[c].emplace_back(std::string(TextOfColumn(s, column)));
                    break;
                default:
                    throw NotCovered{};
            }
        }
    }
    return rows;
}

// Reads `rcpts` on a second connection while this thread reads `emails`; on one connection
// when a second one cannot see the same data (a transaction is open) or cannot be opened.
// The two reads are two snapshots: a message that another program stores or deletes between
// them is seen on one side only and left out whole (a message and its recipients are always
// written together), never counted in part.
void ScanBothTables(Database& db, const ReportShape& plan, const FieldSet& needed,
                    const FieldSet& ranked, MessageRows& messages, RecipientRows& recipients) {
    const bool parallel = !db.InTransaction() && !db.Path().empty();
    if (!parallel) {
        messages = ReadMessages(db, plan, needed, ranked);
        recipients = ReadRecipients(db, needed, ranked);
        return;
    }
    bool opened = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            Database second;
            db::OpenOptions options;
            options.readOnly = true;
            second.Open(db.Path(), db.ConnectText(), options);
            opened = true;
            recipients = ReadRecipients(second, needed, ranked);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    try {
        messages = ReadMessages(db, plan, needed, ranked);
    } catch (...) {
        worker.join();
        throw;
    }
    worker.join();
    if (!opened) {
        recipients = ReadRecipients(db, needed, ranked);
    } else if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace morvax::query
