// SPDX-License-Identifier: MIT
// Jet → SQLite statement translation, date literals and the single-table test of row sets.
#include "db/jet/JetDialect.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/jet/JetLike.h"
#include "db/jet/JetTokens.h"
#include "platform/DateTime.h"

namespace morvax::db {

using detail::IsSymbol;
using detail::IsWord;
using detail::Token;
using detail::TokenKind;

namespace {

// Every translation failure leaves through here, so callers see the one error code kJetSyntaxError
// and a message that always starts with "Syntax error: ".
[[noreturn]] void SyntaxError(const std::string& message) {
    throw DbError(kJetSyntaxError, "Syntax error: " + message);
}

// ---- date literals ------------------------------------------------------------------------

class DateScanner {
  public:
    // A cursor over the text of one date literal. Char and Word advance only when they match, but
    // Number leaves the cursor after the digits it read even when it fails, so the scanners save
    // Position() first and Rewind to it.
    explicit DateScanner(std::string_view text) : text_(text) {}

    // Skips spaces and tabs first, so trailing blanks still count as the end.
    bool AtEnd() {
        SkipBlanks();
        return pos_ == text_.size();
    }
    void SkipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) {
            ++pos_;
        }
    }
    // Reads 1 to maxDigits digits; the count read goes to `digits`.
    bool Number(int& value, int& digits, int maxDigits) {
        // Fails when no digit is read, or when another digit follows the maxDigits it may take.
        // With maxDigits 4, "12345" is refused rather than read as 1234 followed by 5.
        value = 0;
        digits = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' &&
               digits < maxDigits) {
            value = value * 10 + (text_[pos_] - '0');
            ++pos_;
            ++digits;
        }
        return digits > 0 && !(pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9');
    }
    bool Char(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    bool Word(std::string_view word) {
        // Case-insensitive match of `word` at the cursor, with no check that the word ends there.
        // Any text left after it is caught later by AtEnd.
        if (text_.size() - pos_ >= word.size() &&
            detail::EqualsNoCase(text_.substr(pos_, word.size()), word)) {
            pos_ += word.size();
            return true;
        }
        return false;
    }
    std::size_t Position() const { return pos_; }
    void Rewind(std::size_t pos) { pos_ = pos; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

struct DateParts {
    // A time given without a date falls on this day. Out-of-range parts are not checked here;
    // ParseJetDate leaves them to DateTime's IsValid.
    int year = 1899, month = 12, day = 30;
};

std::optional<DateParts> ScanDate(DateScanner& s) {
    std::size_t start = s.Position();
    int a, b, c, da, db, dc;
    if (!s.Number(a, da, 4)) {
        return std::nullopt;
    }
    // Both separators must be the same character, so "2006-03/07" does not scan as a date.
    char separator = s.Peek('/') ? '/' : s.Peek('-') ? '-' : '\0';
    if (separator == '\0' || !s.Char(separator) || !s.Number(b, db, 2) || !s.Char(separator) ||
        !s.Number(c, dc, 4)) {
        // The structure did not match, so the cursor goes back to where the date began, and
        // ScanTime can try the same text (for example "10:30").
        s.Rewind(start);
        return std::nullopt;
    }
    DateParts parts;
    // The first number fixes the order. Four digits mean year, month, day. Fewer digits mean
    // month, day, year, so "06-03-07" is 7 March of the year 07.
    if (da == 4) {  // year first: 2006-03-07
        // A year-first date needs a day of one or two digits. A three- or four-digit day gives no
        // date.
        if (dc > 2) {
            return std::nullopt;
        }
        parts = {a, b, c};
    } else {  // month first, always, whatever the locale: 03/07/2006
        if (dc == 2) {
            // Two-digit years pivot at 30: "03/07/06" becomes 2006-03-07, while "03/07/45" becomes
            // 1945-03-07.
            c += c < 30 ? 2000 : 1900;
        } else if (dc != 4) {
            return std::nullopt;
        }
        parts = {c, a, b};
    }
    return parts;
}

struct TimeParts {
    int hour = 0, minute = 0, second = 0;
};

// Reads hour:minute[:second] with an optional AM or PM. The hour may have one or two digits, but
// the minute and the second must have exactly two.
std::optional<TimeParts> ScanTime(DateScanner& s) {
    std::size_t start = s.Position();
    TimeParts parts;
    int digits;
    if (!s.Number(parts.hour, digits, 2) || !s.Char(':') || !s.Number(parts.minute, digits, 2) ||
        digits != 2) {
        s.Rewind(start);
        return std::nullopt;
    }
    if (s.Char(':') && (!s.Number(parts.second, digits, 2) || digits != 2)) {
        return std::nullopt;
    }
    // Allows blanks between the time and its AM/PM mark, as in "10:00 PM".
    s.SkipBlanks();
    bool pm = s.Word("PM");
    bool am = !pm && s.Word("AM");
    if (am || pm) {
        if (parts.hour < 1 || parts.hour > 12) {
            return std::nullopt;
        }
        // With a mark, only hours 1 to 12 are allowed. 12 AM gives 0, 12 PM gives 12 (12 % 12 +
        // 12), and 1 PM gives 13.
        parts.hour = parts.hour % 12 + (pm ? 12 : 0);
    }
    return parts;
}

// ---- '+' chains -----------------------------------------------------------------------------

bool IsOperand(const Token& token) {
    // The token kinds that can form a primary. Keywords are Word tokens too, so every caller also
    // tests IsKeyword.
    return token.kind == TokenKind::Word || token.kind == TokenKind::Name ||
           token.kind == TokenKind::String || token.kind == TokenKind::Date ||
           token.kind == TokenKind::Number;
}

bool IsKeyword(const Token& token) {
    // Words that open or join clauses. They are never taken as an operand, and a '(' after one of
    // them starts a group rather than a call, as in "IN (1, 2)".
    static constexpr std::string_view kKeywords[] = {
        "AND",  "OR",    "NOT",    "LIKE", "IN",       "BETWEEN",     "IS",   "ON",
        "AS",   "WHERE", "SELECT", "FROM", "HAVING",   "BY",          "WHEN", "THEN",
        "ELSE", "JOIN",  "UNION",  "ALL",  "DISTINCT", "DISTINCTROW", "TOP"};
    for (std::string_view keyword : kKeywords) {
        if (IsWord(token, keyword)) {
            return true;
        }
    }
    return false;
}

struct Span {
    // Both ends are inclusive, so a lone token has first == last.
    std::size_t first, last;  // inclusive token indexes
};

// The primary that ends at `end` (a name path, a literal, a call or a parenthesised group).
std::optional<Span> OperandEndingAt(const std::vector<Token>& t, std::size_t end) {
    // A closing parenthesis: walk back to its matching '(' and count depth on the way. The walk
    // covers index end down to 0 without the unsigned index wrapping.
    if (IsSymbol(t[end], ")")) {
        int depth = 0;
        for (std::size_t i = end + 1; i-- > 0;) {
            if (IsSymbol(t[i], ")")) {
                ++depth;
            } else if (IsSymbol(t[i], "(") && --depth == 0) {
                // A non-keyword word before the '(' makes it a call, so "Format(x)" spans from
                // Format. With "IN (x)" the span starts at the '(' itself.
                bool call = i > 0 && t[i - 1].kind == TokenKind::Word && !IsKeyword(t[i - 1]);
                return Span{call ? i - 1 : i, end};
            }
        }
        // No matching '(' before `end`, so there is no operand here.
        return std::nullopt;
    }
    if (!IsOperand(t[end]) || IsKeyword(t[end])) {
        return std::nullopt;
    }
    std::size_t first = end;
    // Extends left across "." and "!" separators to take in the whole path. In "t!a.b", ending at
    // b, first steps back two tokens at a time until it reaches t.
    while (first >= 2 && (IsSymbol(t[first - 1], ".") || IsSymbol(t[first - 1], "!")) &&
           (t[first - 2].kind == TokenKind::Word || t[first - 2].kind == TokenKind::Name)) {
        first -= 2;
    }
    return Span{first, end};
}

// The primary that starts at `start`.
std::optional<Span> OperandStartingAt(const std::vector<Token>& t, std::size_t start) {
    if (start >= t.size()) {
        return std::nullopt;
    }
    if (IsSymbol(t[start], "(")) {
        // An index at or past the end means no closing parenthesis was found.
        std::size_t close = detail::MatchingParen(t, start);
        return close < t.size() ? std::optional<Span>(Span{start, close}) : std::nullopt;
    }
    if (!IsOperand(t[start]) || IsKeyword(t[start])) {
        return std::nullopt;
    }
    // A word followed by '(' is a call, and its span runs through the matching ')'.
    if (t[start].kind == TokenKind::Word && start + 1 < t.size() && IsSymbol(t[start + 1], "(")) {
        std::size_t close = detail::MatchingParen(t, start + 1);
        return close < t.size() ? std::optional<Span>(Span{start, close}) : std::nullopt;
    }
    std::size_t last = start;
    while (last + 2 < t.size() && (IsSymbol(t[last + 1], ".") || IsSymbol(t[last + 1], "!")) &&
           (t[last + 2].kind == TokenKind::Word || t[last + 2].kind == TokenKind::Name)) {
        last += 2;
    }
    return Span{start, last};
}

bool IsStringLiteral(const std::vector<Token>& t, Span span) {
    // Only a lone string token counts as text. "('a')", or a call that returns text, does not make
    // the chain a concatenation.
    return span.first == span.last && t[span.first].kind == TokenKind::String;
}

// Marks the '+' signs that join text: every '+' of a chain "a + b + c" one of whose operands
// is a string literal. SQLite's '+' only adds numbers.
std::vector<bool> ConcatenationPluses(const std::vector<Token>& t) {
    // One flag per token: true for a '+' that must be emitted as "||".
    std::vector<bool> concat(t.size(), false);
    // Every '+' of a chain is handled once, from the first of them the loop meets. Pluses already
    // handled are skipped.
    std::vector<bool> seen(t.size(), false);
    // The scan starts at 1 because a '+' at index 0 has no left operand.
    for (std::size_t p = 1; p < t.size(); ++p) {
        if (!IsSymbol(t[p], "+") || seen[p]) {
            continue;
        }
        auto left = OperandEndingAt(t, p - 1);
        auto right = OperandStartingAt(t, p + 1);
        if (!left || !right) {
            continue;  // a unary '+'
        }
        std::vector<std::size_t> pluses{p};
        bool hasText = IsStringLiteral(t, *left) || IsStringLiteral(t, *right);
        // Walks outward across the whole chain in both directions. In "1 + 2 + 'a'", the plus
        // after 1 first sees only the numbers 1 and 2. The walk to the right then reaches 'a', and
        // so both pluses become "||".
        while (left->first >= 2 && IsSymbol(t[left->first - 1], "+")) {
            auto before = OperandEndingAt(t, left->first - 2);
            if (!before) {
                break;
            }
            pluses.push_back(left->first - 1);
            left = before;
            hasText = hasText || IsStringLiteral(t, *left);
        }
        while (right->last + 2 < t.size() && IsSymbol(t[right->last + 1], "+")) {
            auto after = OperandStartingAt(t, right->last + 2);
            if (!after) {
                break;
            }
            pluses.push_back(right->last + 1);
            right = after;
            hasText = hasText || IsStringLiteral(t, *right);
        }
        for (std::size_t plus : pluses) {
            seen[plus] = true;
            // Chains with no text are still marked as seen (with false), so their '+' signs stay
            // numeric additions and are not examined again.
            concat[plus] = hasText;
        }
    }
    return concat;
}

// ---- "x LIKE '*' + y" -------------------------------------------------------------------------

// Rewrites of the suffix LIKE: per token, text to put before it, text to put instead of it
// (for dropped tokens: nothing), and text to put after it.
struct SuffixLikes {
    // Per-token text that TranslateJet appends before the token (after its leading blanks) and
    // after it.
    std::vector<std::string> before, after;
    // A replaced token is written as its replacement alone, without its own leading blanks, and an
    // empty replacement drops it. Replacements that need a space must therefore carry one, as
    // PlanLateralJoin's do.
    std::vector<bool> replaced;
    std::vector<std::string> replacement;
};

// Declared here because the LIKE rewrite uses it; it is defined with the select-list helpers
// below.
bool IsNamePath(const std::vector<Token>& t, Span span);

// Where a column stands alone as the left operand of LIKE: nothing that binds tighter than
// LIKE may come before it.
bool StartsComparison(const std::vector<Token>& t, std::size_t first) {
    if (first == 0) {
        return true;
    }
    const Token& before = t[first - 1];
    // Only these tokens leave the column as the whole left operand. In "a + b LIKE '*' + c" the
    // '+' before b stops the rewrite.
    return IsSymbol(before, "(") || IsSymbol(before, ",") || IsWord(before, "ON") ||
           IsWord(before, "WHERE") || IsWord(before, "AND") || IsWord(before, "OR") ||
           IsWord(before, "NOT") || IsWord(before, "HAVING") || IsWord(before, "SELECT");
}

// And nothing that binds tighter may follow the right operand.
bool EndsComparison(const std::vector<Token>& t, std::size_t last) {
    // The end of the statement also ends the comparison.
    if (last + 1 >= t.size()) {
        return true;
    }
    const Token& next = t[last + 1];
    // Every symbol except ")" and "," would bind the right operand into a larger expression, such
    // as "y = 1" or "y + 1", so the rewrite is skipped.
    if (next.kind == TokenKind::Symbol) {
        return IsSymbol(next, ")") || IsSymbol(next, ",");
    }
    static constexpr std::string_view kFollowers[] = {"AND",    "OR",    "WHERE", "GROUP", "ORDER",
                                                      "HAVING", "INNER", "LEFT",  "RIGHT", "JOIN",
                                                      "UNION",  "FROM",  "AS"};
    for (std::string_view word : kFollowers) {
        if (IsWord(next, word)) {
            return true;
        }
    }
    return false;
}

// "column LIKE '*' + column" becomes a call of the suffix matcher: the same answer without
// building the pattern for every row and parsing it again (the reports join every message
// with every local domain this way).
// On the server, "INNER JOIN t ON x LIKE '*' + t.c" becomes "CROSS JOIN LATERAL (SELECT *
// FROM t WHERE jet_like_suffix(x, t.c) OFFSET 0) AS t": the same rows, but the server then
// remembers the answer for each distinct x (a few hundred hosts) instead of testing every
// message against every local domain, and estimates the join's size well enough to plan the
// rest of the report (a hash aggregate instead of sorting a million rows).
void PlanLateralJoin(const std::vector<Token>& t, Span left, Span right, SuffixLikes& plan) {
    // `on` is computed before the guard, but it is used only after left.first >= 4 has ensured
    // that the four tokens INNER, JOIN, table and ON can exist.
    const std::size_t on = left.first - 1;
    // Matches only "INNER JOIN table ON column LIKE ...", with no alias after the table. The flags
    // on INNER and ON keep a second LIKE in the same ON clause from rewriting the join twice.
    if (left.first < 4 || !IsWord(t[on], "ON") ||
        (t[on - 1].kind != TokenKind::Word && t[on - 1].kind != TokenKind::Name) ||
        IsKeyword(t[on - 1]) || !IsWord(t[on - 2], "JOIN") || !IsWord(t[on - 3], "INNER") ||
        plan.replaced[on - 3] || plan.replaced[on]) {
        return;
    }
    // The subquery is aliased with the table's own name, so references such as t.c elsewhere in
    // the statement still resolve.
    const std::string table = detail::QuoteIdentifier(detail::NameOf(t[on - 1]));
    plan.replaced[on - 3] = true;
    // Replacements lose the token's leading blanks, so they are put back here by hand.
    plan.replacement[on - 3] = std::string(t[on - 3].space) + "CROSS";
    plan.before[on - 1] += "LATERAL (SELECT * FROM ";
    plan.replaced[on] = true;
    plan.replacement[on] = std::string(t[on].space) + "WHERE";
    // This appends after the ")" that PlanSuffixLikes assigned to the same slot, so it must run
    // after that assignment. Traced: "INNER JOIN t ON x LIKE '*' + t.c" becomes "CROSS JOIN
    // LATERAL (SELECT * FROM t WHERE f(x, t.c) OFFSET 0) AS "t"".
    plan.after[right.last] += " OFFSET 0) AS " + table;
}

SuffixLikes PlanSuffixLikes(const std::vector<Token>& t, const std::vector<bool>& concat,
                            SqlTarget target) {
    SuffixLikes plan;
    plan.before.resize(t.size());
    plan.after.resize(t.size());
    plan.replaced.resize(t.size(), false);
    plan.replacement.resize(t.size());
    // k starts at 1, so LIKE has a token before it, and k + 3 < size keeps a token after the '+'
    // for the right operand.
    for (std::size_t k = 1; k + 3 < t.size(); ++k) {
        // The pattern token must be exactly three characters with '*' in the middle, that is a
        // quoted lone star. The '+' that follows it must be one that ConcatenationPluses marked.
        if (!IsWord(t[k], "LIKE") || t[k + 1].kind != TokenKind::String ||
            t[k + 1].text.size() != 3 || t[k + 1].text[1] != '*' || !IsSymbol(t[k + 2], "+") ||
            !concat[k + 2]) {
            continue;
        }
        std::optional<Span> left = OperandEndingAt(t, k - 1);
        std::optional<Span> right = OperandStartingAt(t, k + 3);
        if (!left || !right || !IsNamePath(t, *left) || !IsNamePath(t, *right) ||
            !StartsComparison(t, left->first) || !EndsComparison(t, right->last) ||
            plan.replaced[left->first] || !plan.before[left->first].empty()) {
            continue;
        }
        // Traced on "x LIKE '*' + y": the function name and "(" go before x, LIKE becomes ",", the
        // literal and the '+' are dropped, and ")" follows y. With y's own blank this gives "f(x,
        // y)".
        plan.before[left->first] = std::string(kLikeSuffixFunction) + "(";
        plan.replaced[k] = true;
        plan.replacement[k] = ",";
        plan.replaced[k + 1] = plan.replaced[k + 2] = true;
        plan.after[right->last] = ")";
        if (target == SqlTarget::Server) {
            PlanLateralJoin(t, *left, *right, plan);
        }
    }
    return plan;
}

// ---- select list -----------------------------------------------------------------------------

struct SelectPlan {
    std::vector<std::string> aliasAfter;  // per token: text to add after it
    std::vector<bool> drop;               // per token: left out (TOP n)
    std::string limit;                    // the n of TOP n
};

bool IsColumnReference(const std::vector<Token>& t, std::size_t first, std::size_t last);

bool IsNamePath(const std::vector<Token>& t, Span span) {
    // A column path whose first name is not a keyword, so "AND.x" is not taken as a column.
    return IsColumnReference(t, span.first, span.last) && !IsKeyword(t[span.first]);
}

bool IsColumnReference(const std::vector<Token>& t, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i <= last; ++i) {
        bool namePosition = (i - first) % 2 == 0;
        if (namePosition) {
            if (t[i].kind != TokenKind::Word && t[i].kind != TokenKind::Name) {
                return false;
            }
        } else if (!IsSymbol(t[i], ".") && !IsSymbol(t[i], "!")) {
            return false;
        }
    }
    return (last - first) % 2 == 0;
}

SelectPlan PlanSelect(const std::vector<Token>& t) {
    SelectPlan plan;
    plan.aliasAfter.resize(t.size());
    plan.drop.resize(t.size(), false);
    // Only statements that start with SELECT get aliases or a LIMIT. Any other statement gets an
    // empty plan.
    if (t.empty() || !IsWord(t[0], "SELECT")) {
        return plan;
    }
    std::size_t i = 1;
    // In Jet, DISTINCT, DISTINCTROW or ALL come before TOP, so the predicate is skipped first.
    if (i < t.size() &&
        (IsWord(t[i], "DISTINCT") || IsWord(t[i], "DISTINCTROW") || IsWord(t[i], "ALL"))) {
        ++i;
    }
    if (i < t.size() && IsWord(t[i], "TOP")) {
        if (i + 1 >= t.size() || t[i + 1].kind != TokenKind::Number) {
            SyntaxError("TOP needs a number");
        }
        if (i + 2 < t.size() && IsWord(t[i + 2], "PERCENT")) {
            SyntaxError("TOP ... PERCENT is not supported");
        }
        // "TOP n" is left out of the output, and n returns as " LIMIT n" after the last token.
        plan.drop[i] = plan.drop[i + 1] = true;
        plan.limit = std::string(t[i + 1].text);
        i += 2;
    }
    // Unnamed expressions are aliased Expr1000, Expr1001 and so on, numbered in select-list order.
    int exprNumber = 1000;
    std::size_t itemStart = i;
    int depth = 0;
    // Going up to i == size closes the last item when there is no FROM.
    for (; i <= t.size(); ++i) {
        // Only top-level words end the list, so a FROM or WHERE inside a parenthesised subquery
        // does not.
        bool atEnd =
            i == t.size() ||
            (depth == 0 && (IsWord(t[i], "FROM") || IsWord(t[i], "INTO") || IsWord(t[i], "WHERE") ||
                            IsWord(t[i], "ORDER") || IsWord(t[i], "GROUP") ||
                            IsWord(t[i], "UNION") || IsSymbol(t[i], ";")));
        if (atEnd || (depth == 0 && IsSymbol(t[i], ","))) {
            if (i > itemStart) {
                std::size_t last = i - 1;
                bool hasAlias = false;
                int itemDepth = 0;
                for (std::size_t k = itemStart; k <= last; ++k) {
                    itemDepth += IsSymbol(t[k], "(") ? 1 : IsSymbol(t[k], ")") ? -1 : 0;
                    // Only an AS at the item's own top level counts as an alias, so a nested
                    // "CAST(x AS t)" does not.
                    hasAlias = hasAlias || (itemDepth == 0 && IsWord(t[k], "AS"));
                }
                // "*" or "t.*" gets no alias.
                bool star =
                    IsSymbol(t[last], "*") &&
                    (last == itemStart || IsSymbol(t[last - 1], ".") || IsSymbol(t[last - 1], "!"));
                if (!hasAlias && !star) {
                    // A column path is aliased by its last name, so "t.a" becomes AS "a" and keeps
                    // the name it had in Jet.
                    std::string alias = IsColumnReference(t, itemStart, last)
                                            ? std::string(detail::NameOf(t[last]))
                                            : "Expr" + std::to_string(exprNumber++);
                    plan.aliasAfter[last] = " AS " + detail::QuoteIdentifier(alias);
                }
            }
            if (atEnd) {
                break;
            }
            itemStart = i + 1;
            continue;
        }
        depth += IsSymbol(t[i], "(") ? 1 : IsSymbol(t[i], ")") ? -1 : 0;
    }
    return plan;
}

std::string StringLiteral(std::string_view jetString) {
    // The token keeps its delimiters, and its first character tells which quote doubles inside it.
    // The text must therefore be at least two characters long.
    char quote = jetString.front();
    std::string_view body = jetString.substr(1, jetString.size() - 2);
    std::string out = "'";
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == quote && i + 1 < body.size() && body[i + 1] == quote) {
            ++i;  // a doubled delimiter is one character
        }
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    out += '\'';
    return out;
}

// A Jet LIKE pattern (as an SQL string literal) with the server's wildcards.
std::string ServerLikePattern(const std::string& literal) {
    std::string out;
    out.reserve(literal.size() + 4);
    for (char c : literal) {
        if (c == '*') {
            out += '%';
        } else if (c == '?') {
            out += '_';
        } else if (c == '%' || c == '_' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Reads an optional date, then an optional time. At least one of them must be present, and nothing
// but blanks may follow.
std::optional<double> ParseJetDate(std::string_view text) {
    DateScanner s(text);
    s.SkipBlanks();
    std::optional<DateParts> date = ScanDate(s);
    s.SkipBlanks();
    std::optional<TimeParts> time = ScanTime(s);
    if ((!date && !time) || !s.AtEnd()) {
        return std::nullopt;
    }
    // A missing date takes the DateParts defaults, and a missing time is midnight.
    DateParts d = date.value_or(DateParts{});
    TimeParts t = time.value_or(TimeParts{});
    DateTime value = DateTime::FromParts(d.year, d.month, d.day, t.hour, t.minute, t.second);
    if (!value.IsValid()) {
        return std::nullopt;
    }
    return value.ToDateValue();
}

std::string DateValueLiteral(double value) {
    char buffer[64];
    // to_chars writes the shortest text that reads back as the same double.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, end);
    // "39148" becomes "39148.0", so SQLite reads a REAL literal rather than an INTEGER one.
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    // In parentheses, so that "x -" before it cannot turn into a "--" comment.
    return value < 0 ? "(" + text + ")" : text;
}

std::string TranslateJet(std::string_view jetSql, SqlTarget target) {
    detail::TokenList list = detail::Tokenize(jetSql);
    std::vector<Token>& t = list.tokens;
    // One trailing ';' is allowed and dropped. Any other ';' means a second statement, which is
    // refused below.
    if (!t.empty() && IsSymbol(t.back(), ";")) {
        t.pop_back();
    }
    for (const Token& token : t) {
        if (IsSymbol(token, ";")) {
            SyntaxError("characters found after end of SQL statement");
        }
    }
    // concat must be computed before PlanSuffixLikes, because that plan only rewrites a '+' marked
    // as text.
    std::vector<bool> concat = ConcatenationPluses(t);
    SelectPlan plan = PlanSelect(t);
    SuffixLikes likes = PlanSuffixLikes(t, concat, target);

    std::string out;
    out.reserve(jetSql.size() + 64);
    // Each token is emitted in a fixed order: skipped if dropped, replaced if planned, otherwise
    // its blanks, the before-text, the token itself, the after-text and then any alias.
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Token& token = t[i];
        if (plan.drop[i]) {
            continue;
        }
        if (likes.replaced[i]) {
            out += likes.replacement[i];
            continue;
        }
        out += token.space;
        out += likes.before[i];
        switch (token.kind) {
            case TokenKind::Name:
                out += detail::QuoteIdentifier(detail::NameOf(token));
                break;
            case TokenKind::String:
                // Only a string directly after LIKE gets the server's wildcards. All other strings
                // keep '*' and '?' as they are.
                if (target == SqlTarget::Server && i > 0 && IsWord(t[i - 1], "LIKE")) {
                    out += ServerLikePattern(StringLiteral(token.text));
                } else {
                    out += StringLiteral(token.text);
                }
                break;
            case TokenKind::Date: {
                // Strips the two delimiters and parses what lies between them.
                std::string_view body = token.text.substr(1, token.text.size() - 2);
                std::optional<double> value = ParseJetDate(body);
                if (!value) {
                    SyntaxError("in date in query expression '" + std::string(token.text) + "'");
                }
                if (target == SqlTarget::Server) {
                    // The server gets an ISO timestamp literal. SQLite gets the numeric date value
                    // from DateValueLiteral.
                    out += "TIMESTAMP '" + DateTime::FromDateValue(*value).FormatIso() + "'";
                } else {
                    out += DateValueLiteral(*value);
                }
                break;
            }
            case TokenKind::Word:
                out += IsWord(token, "DISTINCTROW") ? std::string_view("DISTINCT") : token.text;
                break;
            case TokenKind::Symbol:
                // "&" always joins text. A '+' joins text only when ConcatenationPluses marked it.
                if (IsSymbol(token, "&") || (IsSymbol(token, "+") && concat[i])) {
                    out += "||";
                } else if (IsSymbol(token, "!")) {
                    // Jet's "!" member separator becomes ".", so "t!c" is emitted as "t.c".
                    out += ".";
                } else {
                    out += token.text;
                }
                break;
            case TokenKind::Number:
                out += token.text;
                break;
        }
        out += likes.after[i];
        out += plan.aliasAfter[i];
    }
    // The LIMIT goes after every token, but before whatever Tokenize kept after the last token.
    if (!plan.limit.empty()) {
        out += " LIMIT " + plan.limit;
    }
    out += list.trailing;
    return out;
}

// Returns the one table that a plain SELECT reads, or nullopt for anything that groups,
// aggregates, joins, nests or combines queries.
std::optional<std::string> SingleTableOf(std::string_view jetSql) {
    detail::TokenList list = detail::Tokenize(jetSql);
    const std::vector<Token>& t = list.tokens;
    if (t.empty() || !IsWord(t[0], "SELECT")) {
        return std::nullopt;
    }
    // These words are refused anywhere in the statement, even when one of them is used as a column
    // name.
    static constexpr std::string_view kRefused[] = {
        "DISTINCT", "DISTINCTROW", "TOP", "GROUP", "HAVING", "UNION", "JOIN",
        "Count",    "Sum",         "Avg", "Min",   "Max",    "First", "Last"};
    std::size_t from = t.size();
    for (std::size_t i = 0; i < t.size(); ++i) {
        for (std::string_view word : kRefused) {
            if (IsWord(t[i], word)) {
                return std::nullopt;
            }
        }
        // A SELECT after the first token means a subquery.
        if (i > 0 && IsWord(t[i], "SELECT")) {
            return std::nullopt;
        }
        if (from == t.size() && IsWord(t[i], "FROM")) {
            from = i;
        }
    }
    std::size_t i = from + 1;
    if (i >= t.size() || (t[i].kind != TokenKind::Word && t[i].kind != TokenKind::Name)) {
        return std::nullopt;
    }
    std::string table(detail::NameOf(t[i]));
    ++i;
    // Steps over "AS alias".
    if (i < t.size() && IsWord(t[i], "AS")) {
        i += 2;
    } else if (i < t.size() && t[i].kind == TokenKind::Word && !IsWord(t[i], "WHERE") &&
               !IsWord(t[i], "ORDER")) {
        ++i;  // an alias without AS
    }
    // Only WHERE, ORDER, ';' or the end may follow. So "SELECT * FROM Msgs m WHERE x = 1" gives
    // "Msgs", while "FROM a, b" gives nullopt.
    if (i < t.size() && !IsWord(t[i], "WHERE") && !IsWord(t[i], "ORDER") && !IsSymbol(t[i], ";")) {
        return std::nullopt;  // a second table, a parenthesis, ...
    }
    return table;
}

}  // namespace morvax::db
