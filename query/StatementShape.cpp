// SPDX-License-Identifier: MIT
// Reading a report statement's shape from its Jet tokens. Every rule says what it accepts; the
// first token it does not expect ends the reading with no plan.
#include "query/StatementShape.h"

#include <algorithm>
#include <array>

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/jet/JetDialect.h"
#include "db/jet/JetTokens.h"

namespace morvax::query {

using db::DbError;
using db::ParseJetDate;
using db::detail::EqualsNoCase;
using db::detail::IsSymbol;
using db::detail::IsWord;
using db::detail::MatchingParen;
using db::detail::NameOf;
using db::detail::Token;
using db::detail::Tokenize;
using db::detail::TokenKind;
using db::detail::TokenList;

namespace {

// Indexed by the numeric value of MessageField, so the order here must stay the enum's order:
// FieldNamed casts an index back to the enum and MessageFieldName indexes by it.
constexpr std::array<std::string_view, kMessageFieldCount> kFieldNames = {
    "date", "size", "from_user", "from_host", "from_domain", "to_user", "to_host", "to_domain"};

// The one view a report statement may read from; it is matched without regard to case, both in
// FROM and as the table part of a column.
constexpr std::string_view kMessagesView = "mensajes";

// Linear case-insensitive search over kFieldNames; for example "FROM_HOST" gives
// MessageField::FromHost, while "delay" or any name not in the list gives nullopt.
std::optional<MessageField> FieldNamed(std::string_view name) {
    for (int f = 0; f < kMessageFieldCount; ++f) {
        if (EqualsNoCase(kFieldNames[f], name)) {
            return static_cast<MessageField>(f);
        }
    }
    return std::nullopt;
}

// Matches against LookupTableName of each table, so "Dominios" gives Hosts and "domains" gives
// Countries; any other name gives nullopt.
std::optional<LookupTable> TableNamed(std::string_view name) {
    for (LookupTable table : {LookupTable::LocalDomains, LookupTable::Users, LookupTable::Hosts,
                              LookupTable::Countries}) {
        if (EqualsNoCase(LookupTableName(table), name)) {
            return table;
        }
    }
    return std::nullopt;
}

// Both kinds count as a name here; callers compare the text that NameOf gives for either kind.
bool IsNameToken(const Token& token) {
    return token.kind == TokenKind::Word || token.kind == TokenKind::Name;
}

// The literal '*' of "column LIKE '*' + column".
bool IsLeadingStar(const Token& token) {
    // The token text keeps its quotes, so a one-character literal is three characters long with
    // the character itself at index 1.
    return token.kind == TokenKind::String && token.text.size() == 3 && token.text[1] == '*';
}

// Digits with at most one dot, and no dot at either end: "1024" and "2.5" pass, while "1e3", ".5",
// "5.", "1.2.3" and "" fail.
bool IsPlainNumber(std::string_view text) {
    int dots = 0;
    for (char c : text) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return !text.empty() && dots <= 1 && text.front() != '.' && text.back() != '.';
}

// A recursive-descent reader over the token vector with one cursor, `at_`. Each rule returns false
// on the first token it does not expect, and `plan_` is filled as the rules succeed. The tokens
// are held by reference, so the vector must outlive the Reader.
class Reader {
  public:
    explicit Reader(const std::vector<Token>& tokens) : t_(tokens) {}

    // The clauses must come in this order: SELECT, FROM, optional WHERE, GROUP BY and ORDER BY, an
    // optional ';', then the end of the tokens.
    std::optional<ReportShape> Read() {
        if (!Word("SELECT")) {
            return std::nullopt;
        }
        std::vector<std::pair<std::size_t, std::size_t>> itemSpans;
        if (Symbol("*")) {
            plan_.selectAll = true;
        } else {
            // Items name tables joined later: keep their tokens and read them after FROM.
            do {
                // A span runs to the first comma or FROM at any depth, so an item such as
                // COUNT(mensajes.size) gives one span, and items are only checked once FROM has
                // been read.
                std::size_t start = at_;
                while (at_ < t_.size() && !IsSymbol(t_[at_], ",") && !IsWord(t_[at_], "FROM")) {
                    ++at_;
                }
                itemSpans.emplace_back(start, at_);
            } while (Symbol(","));
        }
        // Source counts each time it reads the view name; the plan needs that count to be exactly
        // 1.
        if (!Word("FROM") || !Source() || joinedView_ != 1) {
            return std::nullopt;
        }
        if (Word("WHERE") && !Condition()) {
            return std::nullopt;
        }
        if (Word("GROUP") &&
            !ByList([this](const ColumnRef& ref) { plan_.groupBy.push_back(ref); })) {
            return std::nullopt;
        }
        if (Word("ORDER") && !ByList([this](const ColumnRef& ref) {
                // Word("DESC") reads the token after the column, which is why ByList lets `take`
                // read what follows; without DESC an ASC is consumed if present, and the key stays
                // ascending.
                OrderKey key{ref, Word("DESC")};
                if (!key.descending) {
                    (void)Word("ASC");
                }
                plan_.orderBy.push_back(key);
            })) {
            return std::nullopt;
        }
        (void)Symbol(";");
        // Any token left over, such as HAVING or a second statement, means the text has no plan.
        if (at_ != t_.size()) {
            return std::nullopt;
        }
        // The end is remembered so that the cursor can be moved back to each item span and then
        // restored afterwards.
        const std::size_t end = at_;
        for (auto [start, stop] : itemSpans) {
            at_ = start;
            std::optional<SelectItem> item = Item();
            // An item must use up exactly its span; "mensajes.date foo" parses as a column and
            // stops early, so it is rejected.
            if (!item || at_ != stop) {
                return std::nullopt;
            }
            plan_.items.push_back(std::move(*item));
        }
        at_ = end;
        // The clause-by-clause reading only checks form; Consistent then checks grouping across
        // the whole plan.
        return Consistent() ? std::optional<ReportShape>(std::move(plan_)) : std::nullopt;
    }

  private:
    bool Word(std::string_view word) {
        if (at_ < t_.size() && IsWord(t_[at_], word)) {
            ++at_;
            return true;
        }
        return false;
    }
    bool Symbol(std::string_view symbol) {
        if (at_ < t_.size() && IsSymbol(t_[at_], symbol)) {
            ++at_;
            return true;
        }
        return false;
    }
    bool IsNameAt(std::size_t i) const { return i < t_.size() && IsNameToken(t_[i]); }

    // "BY column, column, ...", each column handed to `take` (which may read what follows it).
    template <typename Take>
    bool ByList(Take take) {
        if (!Word("BY")) {
            return false;
        }
        do {
            std::optional<ColumnRef> ref = Column();
            if (!ref) {
                return false;
            }
            take(*ref);
        } while (Symbol(","));
        return true;
    }

    // table.column, the table being the view or one joined so far.
    std::optional<ColumnRef> Column() {
        // Exactly three tokens, name '.' name, are needed; an unqualified column is not accepted.
        if (!IsNameAt(at_) || at_ + 2 >= t_.size() || !IsSymbol(t_[at_ + 1], ".") ||
            !IsNameAt(at_ + 2)) {
            return std::nullopt;
        }
        std::string_view table = NameOf(t_[at_]);
        std::string_view column = NameOf(t_[at_ + 2]);
        at_ += 3;
        ColumnRef ref;
        // A view reference keeps `join` at -1 and `column` at 0, while a lookup reference keeps
        // `field` at Date. Because ColumnRef compares every member, these fixed values let
        // Consistent match the same column as equal.
        if (EqualsNoCase(table, kMessagesView)) {
            std::optional<MessageField> field = FieldNamed(column);
            if (!field) {
                return std::nullopt;
            }
            ref.field = *field;
            return ref;
        }
        // Only tables already joined are searched, so a table named before its JOIN, or never
        // joined, gives nullopt; the column's index is its position in LookupColumns.
        for (std::size_t j = 0; j < plan_.joins.size(); ++j) {
            if (EqualsNoCase(LookupTableName(plan_.joins[j].table), table)) {
                std::vector<std::string_view> columns = LookupColumns(plan_.joins[j].table);
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    if (EqualsNoCase(columns[c], column)) {
                        ref.join = static_cast<int>(j);
                        ref.column = static_cast<int>(c);
                        return ref;
                    }
                }
            }
        }
        return std::nullopt;
    }

    // The FROM clause: the view, parenthesised as deep as it likes, joined to lookup tables.
    bool Source() {
        // Parentheses may nest to any depth, as in "((mensajes INNER JOIN a ON ...) INNER JOIN b
        // ON ...)"; the joins are recorded in the order they appear.
        if (Symbol("(")) {
            if (!Source() || !Symbol(")")) {
                return false;
            }
        } else if (IsNameAt(at_) && EqualsNoCase(NameOf(t_[at_]), kMessagesView)) {
            ++at_;
            ++joinedView_;
        } else {
            return false;
        }
        while (Word("INNER")) {
            if (!Word("JOIN") || !JoinedTable()) {
                return false;
            }
        }
        return true;
    }

    bool JoinedTable() {
        if (!IsNameAt(at_)) {
            return false;
        }
        std::optional<LookupTable> table = TableNamed(NameOf(t_[at_]));
        // Each lookup table may be joined at most once, which keeps name lookup in Column
        // unambiguous.
        if (!table || std::any_of(plan_.joins.begin(), plan_.joins.end(),
                                  [&](const Join& j) { return j.table == *table; })) {
            return false;
        }
        ++at_;
        if (!Word("ON")) {
            return false;
        }
        // The join is added before its ON columns are read so that Column can resolve this table's
        // own name; its field and column are placeholders until the end of the rule.
        plan_.joins.push_back(Join{*table, false, MessageField::Date, 0});
        const int self = static_cast<int>(plan_.joins.size()) - 1;
        std::optional<ColumnRef> left = Column();
        if (!left) {
            return false;
        }
        Join& join = plan_.joins.back();
        if (Word("LIKE")) {
            // Only the form "view column LIKE '*' + table column" is read, so for LIKE the view
            // column must come first.
            if (at_ >= t_.size() || !IsLeadingStar(t_[at_])) {
                return false;
            }
            ++at_;
            if (!Symbol("+")) {
                return false;
            }
            join.suffixLike = true;
        } else if (!Symbol("=")) {
            return false;
        }
        std::optional<ColumnRef> right = Column();
        if (!right) {
            return false;
        }
        Join& done = plan_.joins.back();
        // One side is a text column of the view, the other a column of the table joined here.
        if (!done.suffixLike && left->join == self && right->join == -1) {
            std::swap(left, right);
        }
        // The view side must be a text field, so "mensajes.size = dominios.dominio" is rejected;
        // the other side must belong to this join, not to one made earlier.
        if (left->join != -1 || !IsTextField(left->field) || right->join != self) {
            return false;
        }
        done.field = left->field;
        done.column = right->column;
        return true;
    }

    // WHERE: predicates joined by AND, any of them parenthesised.
    bool Condition() {
        do {
            if (!Term()) {
                return false;
            }
        } while (Word("AND"));
        return true;
    }
    bool Term() {
        // Predicate may consume tokens before it fails, so the cursor is restored before the term
        // is tried again as "( condition )". "(mensajes.date) BETWEEN ..." is read as a predicate,
        // while "(mensajes.size > 5 AND ...)" falls through to the parenthesised form.
        const std::size_t start = at_;
        if (Predicate()) {
            return true;
        }
        at_ = start;
        return Symbol("(") && Condition() && Symbol(")");
    }
    // (mensajes.date) BETWEEN #..# AND #..#, or mensajes.size > N.
    bool Predicate() {
        std::optional<ColumnRef> ref;
        if (Symbol("(")) {
            ref = Column();
            if (!ref || !Symbol(")")) {
                return false;
            }
        } else {
            ref = Column();
        }
        // Only columns of the view can be filtered; a column of a joined table is rejected.
        if (!ref || ref->join != -1) {
            return false;
        }
        if (ref->field == MessageField::Date && Word("BETWEEN")) {
            std::optional<double> low = DateLiteral();
            // The AND inside BETWEEN is consumed here, so Condition's loop over AND never sees it.
            if (!low || !Word("AND")) {
                return false;
            }
            std::optional<double> high = DateLiteral();
            if (!high) {
                return false;
            }
            // Predicates accumulate, and repeated ranges or thresholds all have to hold.
            plan_.dateRanges.emplace_back(*low, *high);
            return true;
        }
        if (ref->field == MessageField::Size && Symbol(">")) {
            if (at_ >= t_.size() || t_[at_].kind != TokenKind::Number ||
                !IsPlainNumber(t_[at_].text)) {
                return false;
            }
            // The threshold is kept as the text written, not as a converted number.
            plan_.sizeAbove.emplace_back(t_[at_].text);
            ++at_;
            return true;
        }
        return false;
    }
    std::optional<double> DateLiteral() {
        if (at_ >= t_.size() || t_[at_].kind != TokenKind::Date) {
            return std::nullopt;
        }
        std::string_view text = t_[at_++].text;
        // The first and last characters, the delimiters, are stripped before parsing; a nullopt
        // from ParseJetDate makes the predicate fail.
        return ParseJetDate(text.substr(1, text.size() - 2));
    }

    // column [AS alias] | COUNT(column) [AS alias] | SUM(mensajes.size) [AS alias]
    std::optional<SelectItem> Item() {
        SelectItem item;
        // A name followed by "(" is taken as a call, and only COUNT and SUM are known; `++at_`
        // then steps over the "(".
        if (IsNameAt(at_) && at_ + 1 < t_.size() && IsSymbol(t_[at_ + 1], "(")) {
            if (Word("COUNT")) {
                item.kind = ItemKind::Count;
            } else if (Word("SUM")) {
                item.kind = ItemKind::Sum;
            } else {
                return std::nullopt;
            }
            ++at_;
            std::optional<ColumnRef> ref = Column();
            if (!ref || !Symbol(")")) {
                return std::nullopt;
            }
            // SUM is only accepted on mensajes.size; COUNT may take any column, of the view or of
            // a joined table.
            if (item.kind == ItemKind::Sum &&
                (ref->join != -1 || ref->field != MessageField::Size)) {
                return std::nullopt;
            }
            item.ref = *ref;
        } else {
            std::optional<ColumnRef> ref = Column();
            if (!ref) {
                return std::nullopt;
            }
            item.ref = *ref;
        }
        if (Word("AS")) {
            if (!IsNameAt(at_)) {
                return std::nullopt;
            }
            item.alias = std::string(NameOf(t_[at_++]));
        }
        return item;
    }

    // Grouped: every plain item and every order key is grouped on, and there are aggregates
    // only with grouping.
    bool Consistent() const {
        // Membership compares the full ColumnRef, including the join index.
        auto grouped = [this](const ColumnRef& ref) {
            return std::find(plan_.groupBy.begin(), plan_.groupBy.end(), ref) !=
                   plan_.groupBy.end();
        };
        for (const SelectItem& item : plan_.items) {
            // Without GROUP BY an aggregate is rejected; with it, every plain column must be a
            // group key. For example, "SELECT mensajes.from_user, COUNT(mensajes.size) ... GROUP
            // BY mensajes.from_user" passes.
            if (item.kind != ItemKind::Column ? !plan_.Grouped()
                                              : plan_.Grouped() && !grouped(item.ref)) {
                return false;
            }
        }
        if (plan_.Grouped()) {
            if (plan_.selectAll) {
                return false;
            }
            for (const ColumnRef& ref : plan_.groupBy) {
                // Grouping on a date or size of the view is rejected; columns of joined tables are
                // allowed.
                if (ref.join == -1 && !IsTextField(ref.field)) {
                    return false;
                }
            }
            // When grouped, each order key must also be a group key, so adding "ORDER BY
            // mensajes.to_user" to the example above fails. Ungrouped order keys are not
            // restricted.
            for (const OrderKey& key : plan_.orderBy) {
                if (!grouped(key.ref)) {
                    return false;
                }
            }
        }
        return true;
    }

    const std::vector<Token>& t_;
    std::size_t at_ = 0;
    int joinedView_ = 0;
    ReportShape plan_;
};

// The text columns of the two message tables, as the distinct user list may name them.
std::optional<std::string> TableColumn(std::string_view table, std::string_view column) {
    // The lookups are case-insensitive but return the spelling from these lists, so "FROM_USER"
    // becomes "from_user". A column from the other table gives nullopt.
    static constexpr std::string_view kEmails[] = {"checksum", "from_user", "from_host",
                                                   "from_domain"};
    static constexpr std::string_view kRcpts[] = {"to_user", "to_host", "to_domain", "delay"};
    auto find = [&](const auto& names) -> std::optional<std::string> {
        for (std::string_view name : names) {
            if (EqualsNoCase(name, column)) {
                return std::string(name);
            }
        }
        return std::nullopt;
    };
    if (EqualsNoCase(table, "emails")) {
        return find(kEmails);
    }
    if (EqualsNoCase(table, "rcpts")) {
        return find(kRcpts);
    }
    return std::nullopt;
}

}  // namespace

std::optional<LocalUsersShape> ParseLocalUsersShape(std::string_view jetSql) {
    TokenList list;
    try {
        // A text the tokenizer rejects with DbError gives no shape instead of an error.
        list = Tokenize(jetSql);
    } catch (const DbError&) {
        return std::nullopt;
    }
    std::vector<Token>& t = list.tokens;
    // A trailing ';' is dropped so that the exact token counts checked below do not have to allow
    // for it.
    if (!t.empty() && IsSymbol(t.back(), ";")) {
        t.pop_back();
    }
    auto name = [&](std::size_t i) { return i < t.size() && IsNameToken(t[i]); };
    // SELECT DISTINCT [t.]c FROM t INNER JOIN localdomains ON [t.]h LIKE '*' +
    // localdomains.localdomain
    std::size_t i = 0;
    if (t.size() < 2 || !IsWord(t[0], "SELECT") || !IsWord(t[1], "DISTINCT")) {
        return std::nullopt;
    }
    i = 2;
    // Reads either "t.c" or a bare "c". For a bare column the table is left empty, and the check
    // after parsing accepts that.
    auto columnRef = [&](std::string& table, std::string& column) {
        if (!name(i)) {
            return false;
        }
        if (i + 2 < t.size() && IsSymbol(t[i + 1], ".") && name(i + 2)) {
            table = std::string(NameOf(t[i]));
            column = std::string(NameOf(t[i + 2]));
            i += 3;
        } else {
            column = std::string(NameOf(t[i]));
            i += 1;
        }
        return true;
    };
    std::string selectedTable;
    std::string selected;
    if (!columnRef(selectedTable, selected) || i >= t.size() || !IsWord(t[i], "FROM") ||
        !name(i + 1)) {
        return std::nullopt;
    }
    LocalUsersShape plan;
    plan.table = std::string(NameOf(t[i + 1]));
    i += 2;
    // The bound check ensures the four tokens INNER JOIN localdomains ON are all present before
    // they are indexed.
    if (i + 3 >= t.size() || !IsWord(t[i], "INNER") || !IsWord(t[i + 1], "JOIN") || !name(i + 2) ||
        !EqualsNoCase(NameOf(t[i + 2]), "localdomains") || !IsWord(t[i + 3], "ON")) {
        return std::nullopt;
    }
    i += 4;
    std::string hostTable;
    std::string host;
    if (!columnRef(hostTable, host)) {
        return std::nullopt;
    }
    // The count must be exactly six more tokens, so anything after localdomains.localdomain
    // rejects the statement.
    if (i + 6 != t.size() || !IsWord(t[i], "LIKE") || !IsLeadingStar(t[i + 1]) ||
        !IsSymbol(t[i + 2], "+") || !name(i + 3) ||
        !EqualsNoCase(NameOf(t[i + 3]), "localdomains") || !IsSymbol(t[i + 4], ".") ||
        !name(i + 5) || !EqualsNoCase(NameOf(t[i + 5]), "localdomain")) {
        return std::nullopt;
    }
    for (const std::string* table : {&selectedTable, &hostTable}) {
        // A qualifier, where one is given, must name the FROM table.
        if (!table->empty() && !EqualsNoCase(*table, plan.table)) {
            return std::nullopt;
        }
    }
    // TableColumn also rejects any FROM table other than emails or rcpts, so both calls succeed
    // only for those two.
    std::optional<std::string> column = TableColumn(plan.table, selected);
    std::optional<std::string> hostColumn = TableColumn(plan.table, host);
    if (!column || !hostColumn) {
        return std::nullopt;
    }
    // Only emails or rcpts can reach this line, so anything not matching "emails" is rcpts, and
    // the spelling is normalised to lower case.
    plan.table = EqualsNoCase(plan.table, "emails") ? "emails" : "rcpts";
    plan.column = *column;
    plan.hostColumn = *hostColumn;
    return plan;
}

std::string_view MessageFieldName(MessageField field) {
    return kFieldNames[static_cast<int>(field)];
}

std::string_view LookupTableName(LookupTable table) {
    // Countries leaves the switch and returns "domains" after it; a value outside the enum gets
    // the same result.
    switch (table) {
        case LookupTable::LocalDomains:
            return "localdomains";
        case LookupTable::Users:
            return "usuarios";
        case LookupTable::Hosts:
            return "dominios";
        case LookupTable::Countries:
            break;
    }
    return "domains";
}

std::vector<std::string_view> LookupColumns(LookupTable table) {
    switch (table) {
        case LookupTable::LocalDomains:
            return {"localdomain"};
        case LookupTable::Users:
            return {"usuario"};
        case LookupTable::Hosts:
            return {"dominio"};
        case LookupTable::Countries:
            break;
    }
    // Countries is the only table with two columns, so a column reference to its "name" has index
    // 1.
    return {"domain", "name"};
}

std::optional<ReportShape> ParseReportShape(std::string_view jetSql) {
    try {
        TokenList list = Tokenize(jetSql);
        // The Reader refers to `list.tokens`, which lives until this call returns; any DbError
        // from Tokenize gives nullopt.
        return Reader(list.tokens).Read();
    } catch (const DbError&) {
        return std::nullopt;
    }
}

}  // namespace morvax::query
