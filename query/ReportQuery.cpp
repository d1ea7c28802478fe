// SPDX-License-Identifier: MIT
// Reading a report's named query with the engine's own plan: scan, match, group, order.
#include "db/DirectQuery.h"

#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>

#include "db/Connection.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/DirectPlan.h"
#include "db/JetDialect.h"
#include "db/JetLike.h"
#include "db/QueryDefs.h"
#include "db/Statement.h"
#include "db/TextPool.h"
#include "db/ValueConversion.h"

namespace morvax::db {

namespace {

using detail::ColumnRef;
using detail::DirectPlan;
using detail::IsRecipientField;
using detail::IsTextField;
using detail::ItemKind;
using detail::MessageField;
using detail::TextPool;

// Why a statement goes to SQLite.
constexpr const char* kOtherShape = "la sentencia no tiene la forma de un reporte";
constexpr const char* kNotCovered = "un valor o una parte de la sentencia que el plan no cubre";
constexpr const char* kNoMemory = "falta memoria";

// A value or statement outside what the plan covers: SQLite reads the view instead.
struct NotCovered {
    const char* why = kNotCovered;
};

constexpr std::uint32_t kNoRow = std::numeric_limits<std::uint32_t>::max();
constexpr int kMaxJoins = 4;         // the four lookup tables, each joined at most once
constexpr int kMaxGroupColumns = 4;  // the pages group on three at most
constexpr int kTextFieldsPerTable = 3;

// ---- texts compared as SQLite's NOCASE compares them ---------------------------------------

using detail::FoldAscii;

// Appends `text` with ASCII letters in lower case.
void AppendFolded(std::string& out, std::string_view text) {
    for (char c : text) {
        out.push_back(FoldAscii(c));
    }
}

// `text` with ASCII letters in lower case, into `folded` (reused from call to call).
void FoldInto(std::string& folded, std::string_view text) {
    folded.clear();
    AppendFolded(folded, text);
}

// Ranks of `count` texts in NOCASE order, texts that compare equal sharing one; NULL (a text
// that `present` denies) ranks 0, below every text, as SQLite orders NULL first. The texts are
// folded once, so that the sort compares plain bytes: NOCASE order is the folded texts' byte
// order, shorter first on a common start.
template <typename TextOf, typename Present>
std::vector<std::uint32_t> NoCaseRanks(std::size_t count, TextOf textOf, Present present) {
    std::vector<std::uint32_t> order;
    std::string folded;
    std::vector<std::size_t> starts(count + 1, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        starts[i] = folded.size();
        if (present(i)) {
            order.push_back(i);
            AppendFolded(folded, textOf(i));
        }
    }
    starts[count] = folded.size();
    auto foldedOf = [&](std::uint32_t i) {
        return std::string_view(folded.data() + starts[i], starts[i + 1] - starts[i]);
    };
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return foldedOf(a) < foldedOf(b); });
    std::vector<std::uint32_t> ranks(count, 0);
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k == 0 || foldedOf(order[k - 1]) != foldedOf(order[k])) {
            ++rank;
        }
        ranks[order[k]] = rank;
    }
    return ranks;
}

// A number as an unsigned key in numeric order; 0 is kept for NULL.
std::uint64_t NumberKey(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// ---- what the scans read -------------------------------------------------------------------

std::string_view TextOfColumn(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// The scans take each column's value once and ask it for its type and contents: one lookup
// of the column per row instead of one per question.

// A text column into its pool: NULL is 0, anything but text is not covered.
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

// NOCASE ranks of a pool's texts by id; NULL (id 0) ranks 0.
std::vector<std::uint32_t> PoolRanks(const TextPool& pool) {
    return NoCaseRanks(
        pool.Size(), [&](std::uint32_t i) { return pool.Text(i); },
        [](std::uint32_t i) { return i != 0; });
}

int TextSlot(MessageField field) {
    return IsRecipientField(field)
               ? static_cast<int>(field) - static_cast<int>(MessageField::ToUser)
               : static_cast<int>(field) - static_cast<int>(MessageField::FromUser);
}

using FieldSet = std::array<bool, detail::kMessageFieldCount>;

// ", a, NULL, c": the fields a scan reads, NULL in place of those it does not need.
std::string FieldList(std::initializer_list<MessageField> fields, const FieldSet& needed) {
    std::string list;
    for (MessageField field : fields) {
        list += ", ";
        list += needed[static_cast<int>(field)] ? detail::MessageFieldName(field) : "NULL";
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

std::string MessageScanSql(const DirectPlan& plan, const FieldSet& needed, bool useDateIndex) {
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

std::optional<double> NumberOfQuery(Database& db, const std::string& sql) {
    Statement statement(db, sql);
    if (!statement.Step() || statement.ColumnIsNull(0)) {
        return std::nullopt;
    }
    return statement.ColumnDouble(0);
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
bool DateIndexPays(Database& db, const DirectPlan& plan) {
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

// Gives the pages of freed blocks back to the system. The allocator keeps them otherwise, and
// the scans and the sort free hundreds of megabytes that the report would carry to its end.
void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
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

MessageRows ReadMessages(Database& db, const DirectPlan& plan, const FieldSet& needed,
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
    FitToSize(rows);
    RankFields(rows, ranked, MessageField::FromUser);
    return rows;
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
    FitToSize(rows);
    RankFields(rows, ranked, MessageField::ToUser);
    return rows;
}

// ---- the lookup tables and what each distinct text matches ---------------------------------

struct LookupRows {
    std::vector<std::vector<std::optional<std::string>>> columns;  // [column][row]
    [[nodiscard]] std::size_t RowCount() const { return columns.front().size(); }
};

LookupRows ReadLookup(Database& db, detail::LookupTable table) {
    const std::vector<std::string_view> names = detail::LookupColumns(table);
    std::string sql = "SELECT ";
    for (std::size_t c = 0; c < names.size(); ++c) {
        sql += (c == 0 ? "" : ", ") + std::string(names[c]);
    }
    // In rowid order, the order of SQLite's scans of the table (OrderMatchesAsSqlite).
    sql += " FROM " + std::string(detail::LookupTableName(table)) + " ORDER BY rowid";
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

// For every text of a pool, the lookup rows its join condition pairs it with.
struct MatchLists {
    std::vector<std::uint32_t> start;  // text id → first entry; start[id + 1] ends it
    std::vector<std::uint32_t> rows;

    [[nodiscard]] std::pair<const std::uint32_t*, std::uint32_t> Of(std::uint32_t id) const {
        return {rows.data() + start[id], start[id + 1] - start[id]};
    }
};

MatchLists MatchJoin(const detail::Join& join, const TextPool& pool, const LookupRows& lookup) {
    const std::vector<std::optional<std::string>>& keys = lookup.columns[join.column];
    MatchLists lists;
    lists.start.reserve(pool.Size() + 1);
    lists.start.push_back(0);
    lists.start.push_back(0);  // NULL matches nothing
    if (join.suffixLike) {
        for (std::uint32_t id = 1; id < pool.Size(); ++id) {
            for (std::uint32_t row = 0; row < keys.size(); ++row) {
                if (keys[row] && JetLikeSuffixMatch(*keys[row], pool.Text(id))) {
                    lists.rows.push_back(row);
                }
            }
            lists.start.push_back(static_cast<std::uint32_t>(lists.rows.size()));
        }
        return lists;
    }
    std::unordered_map<std::string, std::vector<std::uint32_t>> byKey;
    std::string folded;
    for (std::uint32_t row = 0; row < keys.size(); ++row) {
        if (keys[row]) {
            FoldInto(folded, *keys[row]);
            byKey[folded].push_back(row);
        }
    }
    for (std::uint32_t id = 1; id < pool.Size(); ++id) {
        FoldInto(folded, pool.Text(id));
        if (auto found = byKey.find(folded); found != byKey.end()) {
            lists.rows.insert(lists.rows.end(), found->second.begin(), found->second.end());
        }
        lists.start.push_back(static_cast<std::uint32_t>(lists.rows.size()));
    }
    return lists;
}

// ---- rows of the result --------------------------------------------------------------------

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

}  // namespace

struct DirectResult::Data {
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
                    return detail::ToVariant(static_cast<std::int64_t>(messages.date[row.message]),
                                             isDate);
                }
                return detail::ToVariant(messages.date[row.message], isDate);
            case MessageField::Size:
                return detail::ToVariant(messages.size[row.message], isDate);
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
                return detail::ToVariant(
                    counts[index * countItems + static_cast<std::size_t>(out.aggregate)],
                    out.isDate);
            case ItemKind::Sum:
                break;
        }
        return sumNull[index] ? Variant() : detail::ToVariant(sums[index], out.isDate);
    }
};

const std::vector<std::string>& DirectResult::ColumnNames() const {
    return data_->names;
}
std::size_t DirectResult::RowCount() const {
    return data_->order.size();
}
Variant DirectResult::Value(std::size_t row, int column) const {
    return data_->ValueAt(row, column);
}
bool DirectResult::AppendText(std::size_t row, int column, std::string& out) const {
    return data_->AppendTextAt(row, column, out);
}

namespace {

// The result's columns as the plan names them, checked against the view's own names.
std::vector<OutColumn> ResultColumns(Database& db, std::string_view name, const DirectPlan& plan,
                                     std::vector<std::string>& names) {
    std::vector<OutColumn> columns;
    std::vector<std::string_view> expected;
    if (plan.selectAll) {
        for (int f = 0; f < detail::kMessageFieldCount; ++f) {
            OutColumn column;
            column.ref.field = static_cast<MessageField>(f);
            columns.push_back(column);
            expected.push_back(detail::MessageFieldName(column.ref.field));
        }
        for (std::size_t j = 0; j < plan.joins.size(); ++j) {
            const std::vector<std::string_view> lookupColumns =
                detail::LookupColumns(plan.joins[j].table);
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
        for (const detail::SelectItem& item : plan.items) {
            OutColumn column{item.kind, item.ref, item.kind == ItemKind::Count ? counts++ : -1};
            columns.push_back(column);
            if (!item.alias.empty()) {
                expected.push_back(item.alias);
            } else if (item.kind != ItemKind::Column) {
                throw NotCovered{};  // SQLite's own name for an unnamed aggregate
            } else if (item.ref.join >= 0) {
                expected.push_back(
                    detail::LookupColumns(plan.joins[item.ref.join].table)[item.ref.column]);
            } else {
                expected.push_back(detail::MessageFieldName(item.ref.field));
            }
        }
    }
    Statement view(db, "SELECT * FROM " + detail::QuoteIdentifier(name));
    if (view.ColumnCount() != static_cast<int>(columns.size())) {
        throw NotCovered{};
    }
    for (int c = 0; c < view.ColumnCount(); ++c) {
        if (!detail::EqualsNoCase(view.ColumnName(c), expected[c])) {
            throw NotCovered{};
        }
        names.emplace_back(view.ColumnName(c));
        const char* declType = sqlite3_column_decltype(view.Handle(), c);
        columns[c].isDate = declType != nullptr && IsDateDeclType(declType);
    }
    return columns;
}

// Reads `rcpts` on a second connection while this thread reads `emails`; on one connection
// when a second one cannot see the same data (a transaction is open) or cannot be opened.
// The two reads are two snapshots: a message that another program stores or deletes between
// them is seen on one side only and left out whole (a message and its recipients are always
// written together), never counted in part.
void ScanBothTables(Database& db, const DirectPlan& plan, const FieldSet& needed,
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
            OpenOptions options;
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

// Positions of the kept messages by email_id.
class MessageIndex {
  public:
    explicit MessageIndex(const std::vector<std::int64_t>& ids) {
        if (ids.empty()) {
            return;
        }
        const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
        low_ = *low;
        const auto span = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
        if (span < 4 * ids.size() + 1024) {
            dense_.assign(span + 1, kNoRow);
            for (std::uint32_t i = 0; i < ids.size(); ++i) {
                dense_[static_cast<std::uint64_t>(ids[i]) - static_cast<std::uint64_t>(low_)] = i;
            }
        } else {
            sparse_.reserve(ids.size());
            for (std::uint32_t i = 0; i < ids.size(); ++i) {
                sparse_.emplace(ids[i], i);
            }
        }
    }
    [[nodiscard]] std::uint32_t Find(std::int64_t id) const {
        if (!dense_.empty()) {
            const std::uint64_t at =
                static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(low_);
            return at < dense_.size() ? dense_[at] : kNoRow;
        }
        auto found = sparse_.find(id);
        return found == sparse_.end() ? kNoRow : found->second;
    }

  private:
    std::int64_t low_ = 0;
    std::vector<std::uint32_t> dense_;
    std::unordered_map<std::int64_t, std::uint32_t> sparse_;
};

struct GroupKey {
    std::array<std::uint32_t, kMaxGroupColumns> ranks{};
    bool operator==(const GroupKey&) const = default;
};

// Groups by their key, numbered in the order first seen.
class GroupTable {
  public:
    GroupTable() : slots_(1024, 0) {}

    // The group of `key`; `added` tells whether it is new.
    std::uint32_t FindOrAdd(const GroupKey& key, bool& added) {
        std::size_t mask = slots_.size() - 1;
        for (std::size_t s = HashOf(key) & mask;; s = (s + 1) & mask) {
            const std::uint32_t slot = slots_[s];
            if (slot == 0) {
                keys_.push_back(key);
                slots_[s] = static_cast<std::uint32_t>(keys_.size());
                if (keys_.size() * 2 > slots_.size()) {
                    Grow();
                }
                added = true;
                return static_cast<std::uint32_t>(keys_.size() - 1);
            }
            if (keys_[slot - 1] == key) {
                added = false;
                return slot - 1;
            }
        }
    }

  private:
    static std::size_t HashOf(const GroupKey& key) {
        std::uint64_t h = 0x9e3779b97f4a7c15ULL;
        for (std::uint32_t rank : key.ranks) {
            h = (h ^ rank) * 0xbf58476d1ce4e5b9ULL;
            h ^= h >> 29;
        }
        return static_cast<std::size_t>(h);
    }
    void Grow() {
        std::vector<std::uint32_t> slots(slots_.size() * 2, 0);
        const std::size_t mask = slots.size() - 1;
        for (std::uint32_t g = 0; g < keys_.size(); ++g) {
            std::size_t s = HashOf(keys_[g]) & mask;
            while (slots[s] != 0) {
                s = (s + 1) & mask;
            }
            slots[s] = g + 1;
        }
        slots_ = std::move(slots);
    }

    std::vector<GroupKey> keys_;
    std::vector<std::uint32_t> slots_;  // group + 1; 0 is an empty slot
};

// Ranks of every text source, worked out the first time they are asked for.
class RankCache {
  public:
    explicit RankCache(const DirectResult::Data& data) : data_(data) {}

    // The rank of every value of a text column of the view (by text id) or of a lookup
    // column (by lookup row).
    const std::vector<std::uint32_t>& Table(const ColumnRef& ref) {
        if (ref.join >= 0) {
            auto& ranks = lookup_[ref.join * 2 + ref.column];
            if (ranks.empty()) {
                const auto& values = data_.lookups[ref.join].columns[ref.column];
                ranks = NoCaseRanks(
                    values.size(), [&](std::uint32_t i) -> std::string_view { return *values[i]; },
                    [&](std::uint32_t i) { return values[i].has_value(); });
            }
            return ranks;
        }
        auto& ranks = field_[static_cast<int>(ref.field)];
        if (ranks == nullptr) {
            const int slot = TextSlot(ref.field);
            ranks = IsRecipientField(ref.field) ? &data_.recipients.ranks[slot]
                                                : &data_.messages.ranks[slot];
            if (ranks->empty()) {
                computed_[static_cast<int>(ref.field)] = PoolRanks(data_.PoolOf(ref.field));
                ranks = &computed_[static_cast<int>(ref.field)];
            }
        }
        return *ranks;
    }

    std::uint32_t RankOf(const ColumnRef& ref, const RowRef& row) {
        return Table(ref)[ref.join >= 0 ? row.match[ref.join] : data_.TextId(ref.field, row)];
    }

  private:
    const DirectResult::Data& data_;
    std::array<const std::vector<std::uint32_t>*, detail::kMessageFieldCount> field_{};
    std::array<std::vector<std::uint32_t>, detail::kMessageFieldCount> computed_;
    std::array<std::vector<std::uint32_t>, kMaxJoins * 2> lookup_;
};

// One key of the final order: a column of the view (by the result's own column) or of the
// statement's ORDER BY.
struct SortKey {
    int column = -1;  // an aggregate of the result, or -1 with `ref`
    ColumnRef ref;
    bool descending = false;
};

// Sorts `items` on bits [firstBit, lastBit) of keyOf(item) (the bits above being zero), 16 bits
// a pass from the lowest; stable, so items with equal keys keep their order.
template <typename Item, typename KeyOf>
void RadixSortBy(std::vector<Item>& items, int firstBit, int lastBit, KeyOf keyOf) {
    constexpr int kDigitBits = 16;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    if (firstBit >= lastBit) {
        return;
    }
    std::vector<Item> buffer(items.size());
    std::vector<std::size_t> starts(kBuckets + 1);
    for (int shift = firstBit; shift < lastBit; shift += kDigitBits) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const Item& item : items) {
            ++starts[((keyOf(item) >> shift) & (kBuckets - 1)) + 1];
        }
        for (std::size_t b = 1; b <= kBuckets; ++b) {
            starts[b] += starts[b - 1];
        }
        for (const Item& item : items) {
            buffer[starts[(keyOf(item) >> shift) & (kBuckets - 1)]++] = item;
        }
        items.swap(buffer);
    }
}

// (key, row) pairs by key.
void RadixSort(std::vector<std::pair<std::uint64_t, std::uint32_t>>& items, int bits) {
    RadixSortBy(items, 0, bits, [](const auto& item) { return item.first; });
}

using PackedKeys = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// When every key is a text column's rank and they fit one number together (the users pages'
// four names), each row's packed key comes straight from the rank tables in one pass; false
// when the keys need the general way.
bool PackRankKeys(const DirectResult::Data& data, const std::vector<SortKey>& keys,
                  RankCache& ranks, std::vector<std::uint64_t>& packed, int& bits) {
    enum class Side : std::uint8_t { Message, Recipient, Lookup };
    struct Source {
        const std::uint32_t* ranks;
        const std::uint32_t* ids;  // text ids of the message or recipient rows
        Side side;
        int join;
        std::uint32_t largest;
        int width;
        bool descending;
    };
    std::vector<Source> sources;
    bits = 0;
    for (const SortKey& key : keys) {
        if (key.column >= 0 || (key.ref.join < 0 && !IsTextField(key.ref.field))) {
            return false;
        }
        const std::vector<std::uint32_t>& table = ranks.Table(key.ref);
        Source source{table.data(), nullptr, Side::Lookup, key.ref.join, 0, 0, key.descending};
        if (key.ref.join < 0) {
            const int slot = TextSlot(key.ref.field);
            const bool recipient = IsRecipientField(key.ref.field);
            source.side = recipient ? Side::Recipient : Side::Message;
            source.ids =
                recipient ? data.recipients.text[slot].data() : data.messages.text[slot].data();
        }
        source.largest = table.empty() ? 0 : *std::max_element(table.begin(), table.end());
        source.width = static_cast<int>(std::bit_width(source.largest));
        bits += source.width;
        sources.push_back(source);
    }
    if (bits > 64) {
        return false;
    }
    const std::size_t count = data.rows.size();
    packed.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const RowRef& row = data.rows[i];
        std::uint64_t key = 0;
        for (const Source& source : sources) {
            std::uint32_t id = 0;
            switch (source.side) {
                case Side::Message:
                    id = source.ids[row.message];
                    break;
                case Side::Recipient:
                    id = source.ids[row.recipient];
                    break;
                case Side::Lookup:
                    id = row.match[source.join];
                    break;
            }
            std::uint32_t rank = source.ranks[id];
            if (source.descending) {
                rank = source.largest - rank;
            }
            key = (key << source.width) | rank;
        }
        packed[i] = key;
    }
    return true;
}

void OrderRows(DirectResult::Data& data, const std::vector<SortKey>& keys) {
    const std::size_t count = data.rows.size();
    auto inRowOrder = [&data, count] {
        data.order.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            data.order[i] = i;
        }
    };
    if (keys.empty() || count < 2) {
        inRowOrder();
        return;
    }
    RankCache ranks(data);
    std::vector<std::uint64_t> rankKeys;
    int packedBits = 0;
    if (PackRankKeys(data, keys, ranks, rankKeys, packedBits)) {
        const int indexBits = static_cast<int>(std::bit_width(count));
        if (packedBits + indexBits <= 64) {
            // Key and row in one number, half the memory of pairs: the rows, ascending in the
            // low bits, keep their order among equal keys, and only the key's bits are sorted.
            for (std::uint32_t i = 0; i < count; ++i) {
                rankKeys[i] = (rankKeys[i] << indexBits) | i;
            }
            RadixSortBy(rankKeys, indexBits, indexBits + packedBits,
                        [](std::uint64_t item) { return item; });
            // Made only now: the sort's buffer is gone, and a report's peak of memory is here.
            data.order.resize(count);
            const std::uint64_t rowMask = (std::uint64_t{1} << indexBits) - 1;
            for (std::uint32_t i = 0; i < count; ++i) {
                data.order[i] = static_cast<std::uint32_t>(rankKeys[i] & rowMask);
            }
            return;
        }
        PackedKeys packed(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            packed[i] = {rankKeys[i], i};
        }
        rankKeys = {};
        RadixSort(packed, packedBits);
        data.order.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            data.order[i] = packed[i].second;
        }
        return;
    }
    inRowOrder();
    // Each key as an unsigned number per row in ascending order (0 is NULL); a descending key
    // counts down from its largest value.
    const std::size_t width = keys.size();
    std::vector<std::vector<std::uint64_t>> columns(width, std::vector<std::uint64_t>(count));
    std::vector<int> widths(width);
    int bits = 0;
    for (std::size_t k = 0; k < width; ++k) {
        const SortKey& key = keys[k];
        std::vector<std::uint64_t>& values = columns[k];
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint64_t value = 0;
            const RowRef& row = data.rows[i];
            if (key.column >= 0) {
                const OutColumn& out = data.columns[key.column];
                if (out.kind == ItemKind::Count) {
                    value = NumberKey(
                        static_cast<double>(data.counts[i * data.countItems +
                                                        static_cast<std::size_t>(out.aggregate)]));
                } else if (!data.sumNull[i]) {
                    value = NumberKey(static_cast<double>(data.sums[i]));
                }
            } else if (key.ref.join >= 0 || IsTextField(key.ref.field)) {
                value = ranks.RankOf(key.ref, row);
            } else if (!data.IsNullAt(key.ref, row)) {
                value = NumberKey(key.ref.field == MessageField::Date
                                      ? data.messages.date[row.message]
                                      : static_cast<double>(data.messages.size[row.message]));
            }
            values[i] = value;
        }
        const std::uint64_t largest = *std::max_element(values.begin(), values.end());
        if (key.descending) {
            for (std::uint64_t& value : values) {
                value = largest - value;
            }
        }
        widths[k] = static_cast<int>(std::bit_width(largest));
        bits += widths[k];
    }
    if (bits <= 64) {
        // Ranks of a few columns fit one number: sort pairs of it and the row.
        PackedKeys packed(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint64_t key = 0;
            for (std::size_t k = 0; k < width; ++k) {
                key = widths[k] == 64 ? columns[k][i] : (key << widths[k]) | columns[k][i];
            }
            packed[i] = {key, i};
        }
        RadixSort(packed, bits);
        for (std::uint32_t i = 0; i < count; ++i) {
            data.order[i] = packed[i].second;
        }
        return;
    }
    std::sort(data.order.begin(), data.order.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t k = 0; k < width; ++k) {
            if (columns[k][a] != columns[k][b]) {
                return columns[k][a] < columns[k][b];
            }
        }
        return a < b;
    });
}

// ---- which row names a group ---------------------------------------------------------------
//
// Texts that differ only in case fall in one group, and SQLite shows the group with the texts of
// its last row in the order its plan walks the view's rows (its sort for GROUP BY keeps that
// order among equal keys). For the report statements the plan walks the messages through the
// date index and each message's recipients in rowid order; without a date range it walks the
// recipients in rowid order and looks up each one's message. The lookup tables come after
// those two loops, each giving the rows one text matches in an order of its own. This plan
// meets the recipients in rowid order, keeps each group's last row in SQLite's order, and puts
// the lookup rows that could name a group in the order SQLite gives them.

enum class ScanOrder : std::uint8_t {
    MessagesByDate,  // emails by (date, email_id), then each message's rcpts by rowid
    Recipients,      // rcpts by rowid, then each one's message
};

struct SqlitePlan {
    ScanOrder order = ScanOrder::Recipients;
    std::vector<std::string> loops;  // the step of each loop, the outermost first
};

// SQLite's plan for the grouped statement `jetSql`; a plan of another shape (or of another
// engine version, which words its plans otherwise) is not covered.
SqlitePlan ReadSqlitePlan(Database& db, std::string_view jetSql) {
    Statement explain(db, "EXPLAIN QUERY PLAN " + TranslateJet(jetSql));
    SqlitePlan plan;
    while (explain.Step()) {
        if (explain.ColumnInt(0) != 0) {
            throw NotCovered{};  // a subquery of its own
        }
        const std::string_view step = explain.ColumnText(3);
        if (step.starts_with("SCAN ") || step.starts_with("SEARCH ")) {
            plan.loops.emplace_back(step);
        }
    }
    const auto& loops = plan.loops;
    if (loops.size() >= 2 &&
        loops[0].starts_with("SEARCH TABLE emails USING INDEX emails_date (") &&
        loops[1] == "SEARCH TABLE rcpts USING INDEX rcpts_email_id (email_id=?)") {
        plan.order = ScanOrder::MessagesByDate;
    } else if (loops.size() >= 2 && loops[0] == "SCAN TABLE rcpts" &&
               loops[1] == "SEARCH TABLE emails USING INTEGER PRIMARY KEY (rowid=?)") {
        plan.order = ScanOrder::Recipients;
    } else {
        throw NotCovered{};
    }
    return plan;
}

// Where SQLite's walk meets a message: by date, then email_id. The key of a group's kept row is
// held beside the group, so that the comparison reads no other message's values.
struct ScanPosition {
    double date = 0;
    std::int64_t id = 0;

    bool operator>=(const ScanPosition& other) const {
        return date > other.date || (date == other.date && id >= other.id);
    }
};

bool SameColumn(const ColumnRef& a, std::size_t join, int column) {
    return a.join == static_cast<int>(join) && a.column == column;
}

// Whether some text matches lookup rows whose values in `column` differ only in case: only
// then does the order of its matches decide how a group is spelt.
bool SpeltTwoWays(const MatchLists& lists, const std::vector<std::optional<std::string>>& column) {
    for (std::size_t id = 0; id + 1 < lists.start.size(); ++id) {
        const auto [rows, count] = lists.Of(static_cast<std::uint32_t>(id));
        for (std::uint32_t a = 0; a < count; ++a) {
            for (std::uint32_t b = a + 1; b < count; ++b) {
                const auto& first = column[rows[a]];
                const auto& second = column[rows[b]];
                if (first && second && *first != *second && detail::EqualsNoCase(*first, *second)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Puts the rows each text matches in the order SQLite's plan gives them, for the joins whose
// columns name groups and where that order matters. A scan of the table gives them in rowid
// order, as they are. The automatic index SQLite builds on a table without one of its own
// (`domains`) sorts them by the table's other columns the statement uses, as bytes (NULL
// first), then by rowid. Any other way of reading the table is not covered.
void OrderMatchesAsSqlite(const DirectPlan& plan, const SqlitePlan& sqlite,
                          std::vector<MatchLists>& matches,
                          const std::vector<LookupRows>& lookups) {
    for (std::size_t j = 0; j < plan.joins.size(); ++j) {
        const detail::Join& join = plan.joins[j];
        const std::vector<std::string_view> names = detail::LookupColumns(join.table);
        bool matters = false;
        for (const ColumnRef& ref : plan.groupBy) {
            matters = matters || (ref.join == static_cast<int>(j) &&
                                  SpeltTwoWays(matches[j], lookups[j].columns[ref.column]));
        }
        if (!matters) {
            continue;
        }
        const std::string table(detail::LookupTableName(join.table));
        const auto read =
            std::find_if(sqlite.loops.begin(), sqlite.loops.end(), [&](const std::string& step) {
                return step == "SCAN TABLE " + table ||
                       step.starts_with("SCAN TABLE " + table + " ") ||
                       step.starts_with("SEARCH TABLE " + table + " ");
            });
        if (read == sqlite.loops.end()) {
            throw NotCovered{};
        }
        if (*read == "SCAN TABLE " + table) {
            continue;
        }
        if (*read != "SEARCH TABLE " + table + " USING AUTOMATIC COVERING INDEX (" +
                         std::string(names[join.column]) + "=?)") {
            throw NotCovered{};
        }
        std::vector<int> others;  // the index's columns after the joined one
        for (int c = 0; c < static_cast<int>(names.size()); ++c) {
            auto uses = [&](const ColumnRef& ref) { return SameColumn(ref, j, c); };
            const bool used =
                plan.selectAll || std::any_of(plan.groupBy.begin(), plan.groupBy.end(), uses) ||
                std::any_of(plan.items.begin(), plan.items.end(),
                            [&](const detail::SelectItem& item) { return uses(item.ref); }) ||
                std::any_of(plan.orderBy.begin(), plan.orderBy.end(),
                            [&](const detail::OrderKey& key) { return uses(key.ref); });
            if (c != join.column && used) {
                others.push_back(c);
            }
        }
        const LookupRows& lookup = lookups[j];
        auto before = [&](std::uint32_t a, std::uint32_t b) {
            for (int c : others) {
                const auto& x = lookup.columns[c][a];
                const auto& y = lookup.columns[c][b];
                if (x != y) {
                    return !x || (y && *x < *y);
                }
            }
            return a < b;
        };
        MatchLists& lists = matches[j];
        for (std::size_t id = 0; id + 1 < lists.start.size(); ++id) {
            std::sort(lists.rows.begin() + lists.start[id],
                      lists.rows.begin() + lists.start[id + 1], before);
        }
    }
}

// Every recipient row joined with its message and lookup rows: as view rows, or folded into
// groups.
void JoinAndGroup(const DirectPlan& plan, const std::vector<MatchLists>& matches, ScanOrder order,
                  DirectResult::Data& data) {
    const MessageIndex index(data.messages.id);
    const std::size_t joins = plan.joins.size();
    // In a grouped result only the joins whose columns it shows are walked row by row; the
    // others only multiply the counts and sums.
    std::array<bool, kMaxJoins> walked{};
    for (std::size_t j = 0; j < joins; ++j) {
        walked[j] = !plan.Grouped();
    }
    if (plan.Grouped()) {
        for (const ColumnRef& ref : plan.groupBy) {
            if (ref.join >= 0) {
                walked[ref.join] = true;
            }
        }
        for (const detail::SelectItem& item : plan.items) {
            if (item.ref.join >= 0) {
                walked[item.ref.join] = true;
            }
        }
    }
    std::vector<int> countColumns;
    for (const OutColumn& out : data.columns) {
        if (out.kind == ItemKind::Count) {
            countColumns.push_back(static_cast<int>(&out - data.columns.data()));
        }
    }
    data.countItems = countColumns.size();
    RankCache ranks(data);
    GroupTable groups;
    // Rows arrive by recipient rowid, each recipient's lookup combinations together: with
    // SQLite walking the recipients first every row comes later in its walk than the group's
    // kept one, and walking the messages first, every row of a later (or the same) message.
    const bool byDate = order == ScanOrder::MessagesByDate;
    std::vector<ScanPosition> keptAt;
    const bool wantsSum = std::any_of(data.columns.begin(), data.columns.end(),
                                      [](const OutColumn& c) { return c.kind == ItemKind::Sum; });

    const RecipientRows& recipients = data.recipients;
    if (!plan.Grouped()) {
        data.rows.reserve(recipients.emailId.size());
    }
    std::array<std::pair<const std::uint32_t*, std::uint32_t>, kMaxJoins> lists{};
    std::array<std::uint32_t, kMaxJoins> at{};
    for (std::uint32_t r = 0; r < recipients.emailId.size(); ++r) {
        if (recipients.emailIdNull[r]) {
            continue;
        }
        RowRef row;
        row.recipient = r;
        row.message = index.Find(recipients.emailId[r]);
        if (row.message == kNoRow) {
            continue;
        }
        std::int64_t multiplicity = 1;
        bool joined = true;
        for (std::size_t j = 0; j < joins && joined; ++j) {
            lists[j] = matches[j].Of(data.TextId(plan.joins[j].field, row));
            joined = lists[j].second != 0;
            if (!walked[j]) {
                multiplicity *= lists[j].second;
            }
            at[j] = 0;
        }
        if (!joined) {
            continue;
        }
        // Every combination of the walked joins' rows.
        while (true) {
            for (std::size_t j = 0; j < joins; ++j) {
                row.match[j] = lists[j].first[walked[j] ? at[j] : 0];
            }
            if (!plan.Grouped()) {
                data.rows.push_back(row);
            } else {
                GroupKey key;
                for (std::size_t g = 0; g < plan.groupBy.size(); ++g) {
                    key.ranks[g] = ranks.RankOf(plan.groupBy[g], row);
                }
                bool added = false;
                const std::uint32_t group = groups.FindOrAdd(key, added);
                const ScanPosition position = byDate ? ScanPosition{data.messages.date[row.message],
                                                                    data.messages.id[row.message]}
                                                     : ScanPosition{};
                if (added) {
                    data.rows.push_back(row);
                    keptAt.push_back(position);
                    data.counts.resize(data.counts.size() + data.countItems, 0);
                    data.sums.push_back(0);
                    data.sumNull.push_back(true);
                } else if (!byDate || position >= keptAt[group]) {
                    data.rows[group] = row;
                    keptAt[group] = position;
                }
                for (std::size_t k = 0; k < countColumns.size(); ++k) {
                    if (!data.IsNullAt(data.columns[countColumns[k]].ref, row)) {
                        data.counts[group * data.countItems + k] += multiplicity;
                    }
                }
                if (wantsSum && !data.messages.sizeNull[row.message]) {
                    std::int64_t part = 0;
                    if (__builtin_mul_overflow(data.messages.size[row.message], multiplicity,
                                               &part) ||
                        __builtin_add_overflow(data.sums[group], part, &data.sums[group])) {
                        throw NotCovered{};  // SQLite reports the overflow
                    }
                    data.sumNull[group] = false;
                }
            }
            std::size_t j = 0;
            for (; j < joins; ++j) {
                if (walked[j] && ++at[j] < lists[j].second) {
                    break;
                }
                at[j] = 0;
            }
            if (j == joins) {
                break;
            }
        }
    }
}

FieldSet NeededFields(const DirectPlan& plan, const std::vector<OutColumn>& columns) {
    FieldSet needed{};
    auto use = [&needed](const ColumnRef& ref) {
        if (ref.join < 0) {
            needed[static_cast<int>(ref.field)] = true;
        }
    };
    for (const OutColumn& column : columns) {
        use(column.ref);
    }
    for (const detail::Join& join : plan.joins) {
        needed[static_cast<int>(join.field)] = true;
    }
    for (const ColumnRef& ref : plan.groupBy) {
        use(ref);
    }
    for (const detail::OrderKey& key : plan.orderBy) {
        use(key.ref);
    }
    return needed;
}

std::shared_ptr<DirectResult::Data> Run(Database& db, std::string_view name,
                                        std::string_view jetSql, const DirectPlan& plan,
                                        const std::vector<std::string>& orderBy) {
    if (plan.groupBy.size() > kMaxGroupColumns) {
        throw NotCovered{};
    }
    const SqlitePlan sqlite = plan.Grouped() ? ReadSqlitePlan(db, jetSql) : SqlitePlan{};
    auto data = std::make_shared<DirectResult::Data>();
    data->columns = ResultColumns(db, name, plan, data->names);
    std::vector<SortKey> keys;
    for (const std::string& field : orderBy) {
        auto found =
            std::find_if(data->names.begin(), data->names.end(),
                         [&](const std::string& n) { return detail::EqualsNoCase(n, field); });
        if (found == data->names.end()) {
            throw NotCovered{};  // SQLite names the missing column
        }
        const OutColumn& out = data->columns[found - data->names.begin()];
        SortKey key;
        if (out.kind == ItemKind::Column) {
            key.ref = out.ref;
        } else {
            key.column = static_cast<int>(found - data->names.begin());
        }
        keys.push_back(key);
    }
    for (const detail::OrderKey& order : plan.orderBy) {
        keys.push_back(SortKey{-1, order.ref, order.descending});
    }
    FieldSet needed = NeededFields(plan, data->columns);
    if (plan.Grouped() && sqlite.order == ScanOrder::MessagesByDate) {
        needed[static_cast<int>(MessageField::Date)] = true;
    }
    for (const detail::Join& join : plan.joins) {
        data->lookups.push_back(ReadLookup(db, join.table));
    }
    FieldSet ranked{};
    for (const ColumnRef& ref : plan.groupBy) {
        if (ref.join < 0) {
            ranked[static_cast<int>(ref.field)] = true;
        }
    }
    for (const SortKey& key : keys) {
        if (key.column < 0 && key.ref.join < 0 && IsTextField(key.ref.field)) {
            ranked[static_cast<int>(key.ref.field)] = true;
        }
    }
    {
        // Each page is read once: a small cache serves the scan, and the memory goes to its
        // rows. The caller's cache comes back for SQLite's own plans.
        const std::optional<double> cacheSize = NumberOfQuery(db, "PRAGMA cache_size");
        struct RestoreCache {
            Database& db;
            std::optional<double> size;
            ~RestoreCache() {
                if (size) {
                    try {
                        db.ExecuteNative("PRAGMA cache_size = " +
                                         std::to_string(static_cast<long long>(*size)));
                    } catch (const DbError&) {  // a smaller cache is slower, not wrong
                    }
                }
            }
        } restore{db, cacheSize};
        db.ExecuteNative("PRAGMA cache_size = -2000");
        ScanBothTables(db, plan, needed, ranked, data->messages, data->recipients);
    }
    // Each table was read once: the pages in the connection's cache serve no one now, and the
    // join and the sort need the memory.
    db.ExecuteNative("PRAGMA shrink_memory");
    ReturnFreedMemory();
    std::vector<MatchLists> matches;
    for (std::size_t j = 0; j < plan.joins.size(); ++j) {
        matches.push_back(
            MatchJoin(plan.joins[j], data->PoolOf(plan.joins[j].field), data->lookups[j]));
    }
    if (plan.Grouped()) {
        OrderMatchesAsSqlite(plan, sqlite, matches, data->lookups);
    }
    JoinAndGroup(plan, matches, sqlite.order, *data);
    OrderRows(*data, keys);
    ReturnFreedMemory();
    return data;
}

bool DirectQueriesEnabled() {
    return DirectQueryMode() != DirectMode::Off;
}

std::mutex countsMutex;
DirectQueryCounts counts;

void CountRead() {
    const std::lock_guard lock(countsMutex);
    ++counts.read;
}

// The statement `name` goes to SQLite for `reason`: counted, and an error in mode Strict.
void LeaveToSqlite(std::string_view name, const std::string& reason) {
    {
        const std::lock_guard lock(countsMutex);
        ++counts.leftToSqlite;
        counts.lastReason = std::string(name) + ": " + reason;
    }
    if (DirectQueryMode() == DirectMode::Strict) {
        throw DbError(SQLITE_ERROR, "el plan propio de los reportes no leyó \"" +
                                        std::string(name) + "\" (" + reason + ")");
    }
}

// What `read` gives for the statement `name`, counted as read by the plan; nullopt, counted as
// left to SQLite, when it throws what the plan does not cover, a failure or a lack of memory
// (SQLite then reports the failure when it reads the view).
template <typename Read>
auto ReadThroughPlan(std::string_view name, Read read) -> decltype(read()) {
    std::string reason;
    try {
        auto result = read();
        if (result) {
            CountRead();
        }
        return result;
    } catch (const NotCovered& e) {
        reason = e.why;
    } catch (const DbError& e) {
        reason = e.description();
    } catch (const std::bad_alloc&) {
        reason = kNoMemory;
    }
    LeaveToSqlite(name, reason);
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<Variant>> ReadDistinctDirect(Database& db, std::string_view jetSql) {
    // A server runs the views itself.
    if (!DirectQueriesEnabled() || !db.IsOpen() || db.IsServer()) {
        return std::nullopt;
    }
    return ReadThroughPlan(jetSql, [&]() -> std::optional<std::vector<Variant>> {
        std::optional<detail::DistinctPlan> plan = detail::ParseDistinctPlan(jetSql);
        if (!plan) {
            throw NotCovered{kOtherShape};
        }
        const LookupRows locals = ReadLookup(db, detail::LookupTable::LocalDomains);
        // SQLite walks the table in rowid order and each row's local domains; DISTINCT keeps
        // the first value of each NOCASE class, NULL included.
        Statement scan(db,
                       "SELECT " + plan->column + ", " + plan->hostColumn + " FROM " + plan->table);
        sqlite3_stmt* s = scan.Handle();
        TextPool hosts;
        std::vector<std::int8_t> hostIsLocal(1, 0);  // by host id: -1 not worked out yet
        TextPool users;                              // every value met in a local row
        TextPool seen;                               // folded values listed so far
        std::string folded;
        bool nullListed = false;
        std::vector<Variant> values;
        while (scan.Step()) {
            const std::uint32_t host = InternColumn(s, 1, hosts);
            if (host >= hostIsLocal.size()) {
                hostIsLocal.resize(host + 1, -1);
            }
            if (hostIsLocal[host] < 0) {
                const bool local =
                    std::any_of(locals.columns[0].begin(), locals.columns[0].end(),
                                [&](const std::optional<std::string>& domain) {
                                    return domain && JetLikeSuffixMatch(*domain, hosts.Text(host));
                                });
                hostIsLocal[host] = local ? 1 : 0;
            }
            if (hostIsLocal[host] == 0) {
                continue;
            }
            switch (sqlite3_column_type(s, 0)) {
                case SQLITE_NULL:
                    if (!nullListed) {
                        values.emplace_back();
                        nullListed = true;
                    }
                    break;
                case SQLITE_TEXT: {
                    const std::string_view text = TextOfColumn(s, 0);
                    const std::size_t known = users.Size();
                    if (users.Intern(text) < known) {
                        break;  // this very text was met before
                    }
                    FoldInto(folded, text);
                    const std::size_t before = seen.Size();
                    if (seen.Intern(folded) == before) {
                        values.emplace_back(std::string(text));
                    }
                    break;
                }
                default:
                    throw NotCovered{};
            }
        }
        return values;
    });
}

DirectMode DirectQueryMode() {
    const char* setting = std::getenv("MORVAX_DIRECT_QUERIES");
    if (setting == nullptr) {
        return DirectMode::On;
    }
    const std::string_view value(setting);
    return value == "0" ? DirectMode::Off : value == "strict" ? DirectMode::Strict : DirectMode::On;
}

DirectQueryCounts DirectQueryStatistics() {
    const std::lock_guard lock(countsMutex);
    return counts;
}

std::optional<DirectResult> ReadNamedQueryDirect(Database& db, std::string_view name,
                                                 const std::vector<std::string>& orderBy) {
    // A server runs the views itself.
    if (!DirectQueriesEnabled() || !db.IsOpen() || db.IsServer()) {
        return std::nullopt;
    }
    return ReadThroughPlan(name, [&]() -> std::optional<DirectResult> {
        std::string jetSql;
        try {
            jetSql = GetQuerySql(db, name);
        } catch (const DbError& e) {
            if (e.code() == kItemNotFound) {
                return std::nullopt;  // a table, not a named query: SQLite reads it
            }
            throw;
        }
        std::optional<DirectPlan> plan = detail::ParseDirectPlan(jetSql);
        if (!plan) {
            throw NotCovered{kOtherShape};
        }
        return DirectResult(Run(db, name, jetSql, *plan, orderBy));
    });
}

}  // namespace morvax::db
