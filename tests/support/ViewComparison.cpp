// SPDX-License-Identifier: MIT
#include "tests/support/ViewComparison.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "db/Statement.h"
#include "platform/DateTime.h"

namespace morvax::test {

using db::Variant;

// clang-format off
const ReportPage kDomainsPage{std::string(kDomainsQuery), DomainReportStatement, true, false,
                              {"to_host"}, {"from_host"}};
// Fields follow ReportPage's order: query, statement, grouped, hasUsers, then the sent and
// received ORDER BY columns.
const ReportPage kCountriesPage{std::string(kCountriesQuery), CountryReportStatement, true, false,
                                {"to_domain"}, {"from_domain"}};
// The users page is the only ungrouped one; it and the two after it have hasUsers set, and their
// order keys start with a user and its host.
const ReportPage kUsersPage{std::string(kUsersQuery), UserReportStatement, false, true,
                            {"from_user", "from_host", "to_user", "to_host"},
                            {"to_user", "to_host", "from_user", "from_host"}};
const ReportPage kUserDomainsPage{std::string(kUserDomainsQuery), UserDomainReportStatement, true,
                                  true, {"from_user", "from_host", "to_host"},
                                  {"to_user", "to_host", "from_host"}};
const ReportPage kUserCountriesPage{std::string(kUserCountriesQuery), UserCountryReportStatement,
                                    true, true, {"from_user", "from_host", "name"},
                                    {"to_user", "to_host", "name"}};
// clang-format on

ViewRows SqliteViewRows(db::Database& db, const std::string& name, const std::string& orderBy) {
    // The view name and the order column are double-quoted as identifiers; an empty orderBy leaves
    // SQLite's own row order.
    db::Statement query(db, "SELECT * FROM \"" + name + "\"" +
                                (orderBy.empty() ? "" : " ORDER BY \"" + orderBy + "\""));
    ViewRows table;
    // Names come from the prepared statement, so a view with no rows still reports its columns.
    for (int c = 0; c < query.ColumnCount(); ++c) {
        table.names.emplace_back(query.ColumnName(c));
    }
    while (query.Step()) {
        table.rows.emplace_back();
        for (int c = 0; c < query.ColumnCount(); ++c) {
            // Values stay Variants, keeping SQLite's types so Canonical can tell int 1 from text
            // '1'.
            table.rows.back().push_back(query.ColumnValue(c));
        }
    }
    return table;
}

ViewRows PlanRows(const query::ReportRows& rows) {
    ViewRows table{rows.ColumnNames(), {}};
    for (std::size_t r = 0; r < rows.RowCount(); ++r) {
        table.rows.emplace_back();
        for (std::size_t c = 0; c < table.names.size(); ++c) {
            table.rows.back().push_back(rows.Value(r, static_cast<int>(c)));
        }
    }
    return table;
}

namespace {

std::string Lower(std::string text) {
    for (char& ch : text) {
        // Only ASCII A to Z is folded, as SQLite's NOCASE does; other bytes, UTF-8 letters
        // included, stay unchanged.
        ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    return text;
}

// SQLite's order of NOCASE columns: NULL, then numbers (dates are day numbers), then texts by
// their ASCII lower case.
int CompareForOrder(const Variant& a, const Variant& b) {
    // Rank 0 is NULL, 2 is index 3, read as the text alternative below, and 1 covers int, double
    // and date, which number turns into one double, so an int 5 and a date compare by the date's
    // day number.
    auto rank = [](const Variant& v) { return db::IsNull(v) ? 0 : v.index() == 3 ? 2 : 1; };
    auto number = [](const Variant& v) {
        return v.index() == 1   ? std::get<std::int32_t>(v)
               : v.index() == 2 ? std::get<double>(v)
                                : std::get<DateTime>(v).ToDateValue();
    };
    // Differing ranks, or two NULLs, decide by rank alone: NULL against text gives 0 - 2 = -2, and
    // two NULLs give 0, equal.
    if (rank(a) != rank(b) || rank(a) == 0) {
        return rank(a) - rank(b);
    }
    if (rank(a) == 1) {
        return number(a) < number(b) ? -1 : number(a) > number(b) ? 1 : 0;
    }
    // Texts compare on their lower case, so "Bob" against "alice" compares "bob" with "alice" and
    // is positive.
    return Lower(std::get<std::string>(a)).compare(Lower(std::get<std::string>(b)));
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : ", ") + word;
    }
    return text;
}

}  // namespace

std::string Canonical(const Variant& value, bool fold) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        // Each text starts with its type, so the int 1, the double 1 and the text '1' never give
        // the same line.
        return "text '" + (fold ? Lower(*text) : *text) + "'";
    }
    if (const auto* date = std::get_if<DateTime>(&value)) {
        return "date " + date->FormatIso();
    }
    if (const auto* number = std::get_if<double>(&value)) {
        char buffer[48];
        // %.17g prints enough digits to tell any two doubles apart: 0.1 prints as
        // 0.10000000000000001.
        std::snprintf(buffer, sizeof buffer, "double %.17g", *number);
        return buffer;
    }
    // Any value not caught above and not NULL is taken as the int32 alternative.
    return db::IsNull(value) ? "NULL" : "int " + std::to_string(std::get<std::int32_t>(value));
}

std::vector<std::string> CanonicalRows(const ViewRows& table, bool fold) {
    std::vector<std::string> rows;
    for (const auto& row : table.rows) {
        std::string line;
        for (const Variant& value : row) {
            line += Canonical(value, fold) + " | ";
        }
        rows.push_back(std::move(line));
    }
    // Sorting makes row order irrelevant while keeping duplicates, so the lines compare as a
    // multiset.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string RowDifference(const ViewRows& plan, const ViewRows& sqlite, bool fold) {
    // Names must match in the same order before any row is looked at.
    if (plan.names != sqlite.names) {
        return "columns (" + Joined(plan.names) + ") against SQLite's (" + Joined(sqlite.names) +
               ")";
    }
    const auto mine = CanonicalRows(plan, fold);
    const auto theirs = CanonicalRows(sqlite, fold);
    if (mine == theirs) {
        return {};
    }
    std::vector<std::string> extra, missing;
    // set_difference on sorted ranges counts repeats: a line twice in the plan's rows and once in
    // SQLite's puts one copy into extra.
    std::set_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                        std::back_inserter(extra));
    std::set_difference(theirs.begin(), theirs.end(), mine.begin(), mine.end(),
                        std::back_inserter(missing));
    std::string report = std::to_string(plan.rows.size()) + " rows against SQLite's " +
                         std::to_string(sqlite.rows.size()) + "; " + std::to_string(extra.size()) +
                         " only in the plan's, " + std::to_string(missing.size()) +
                         " only in SQLite's";
    // Up to eight lines from each side are listed, the two sides interleaved.
    for (std::size_t i = 0; i < 8; ++i) {
        report += i < extra.size() ? "\n  only the plan: " + extra[i] : "";
        report += i < missing.size() ? "\n  only SQLite: " + missing[i] : "";
    }
    return report;
}

std::string OrderFault(const ViewRows& table, const std::vector<std::string>& columns) {
    std::vector<std::size_t> keys;
    // Every column is resolved to its index before any row is read, so an unknown name is reported
    // even for an empty table.
    for (const std::string& column : columns) {
        auto it = std::find(table.names.begin(), table.names.end(), column);
        if (it == table.names.end()) {
            return "no column " + column;
        }
        keys.push_back(static_cast<std::size_t>(it - table.names.begin()));
    }
    // Each row is compared with the one before it; fewer than two rows never step back.
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        int order = 0;
        // Keys decide in turn: a later key matters only when every earlier one is equal, and rows
        // equal on all keys count as in order.
        for (std::size_t k = 0; k < keys.size() && order == 0; ++k) {
            order = CompareForOrder(table.rows[r - 1][keys[k]], table.rows[r][keys[k]]);
        }
        if (order > 0) {
            std::string keysText;
            // Every key's pair is shown, not only the one that differed, with case kept.
            for (std::size_t k : keys) {
                keysText += Canonical(table.rows[r - 1][k], false) + " > " +
                            Canonical(table.rows[r][k], false) + "; ";
            }
            return "row " + std::to_string(r) + " steps back: " + keysText;
        }
    }
    return {};
}

std::vector<std::string> KeyColumn(const ViewRows& table, const std::string& column) {
    std::vector<std::string> keys;
    // A name not among the columns gives the column count as index, so row.at throws
    // std::out_of_range at the first row.
    const auto at = std::find(table.names.begin(), table.names.end(), column) - table.names.begin();
    for (const auto& row : table.rows) {
        keys.push_back(Canonical(row.at(static_cast<std::size_t>(at)), true));
    }
    return keys;
}

}  // namespace morvax::test
