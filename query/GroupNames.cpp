// SPDX-License-Identifier: MIT
#include "query/GroupNames.h"

#include <algorithm>

#include "db/Statement.h"
#include "db/jet/JetDialect.h"

namespace morvax::query {

using db::Database;
using db::Statement;
using db::TranslateJet;

namespace {

// Joins are indexed by size_t here but stored as int in ColumnRef.
bool SameColumn(const ColumnRef& a, std::size_t join, int column) {
    return a.join == static_cast<int>(join) && a.column == column;
}

// Whether some text matches lookup rows whose values in `column` differ only in case: only
// then does the order of its matches decide how a group is spelt.
bool SpeltTwoWays(const MatchLists& lists, const std::vector<std::optional<std::string>>& column) {
    // `start` has one more entry than there are texts. Text id's rows are rows[start[id]] up to
    // rows[start[id + 1]].
    for (std::size_t id = 0; id + 1 < lists.start.size(); ++id) {
        const auto [rows, count] = lists.Of(static_cast<std::uint32_t>(id));
        for (std::uint32_t a = 0; a < count; ++a) {
            // Compares every pair of one text's matches, skipping nulls. Example: "Foo" and "foo"
            // count; "foo" and "foo" do not.
            for (std::uint32_t b = a + 1; b < count; ++b) {
                const auto& first = column[rows[a]];
                const auto& second = column[rows[b]];
                if (first && second && *first != *second &&
                    db::detail::EqualsNoCase(*first, *second)) {
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

SqlitePlan ReadSqlitePlan(Database& db, std::string_view jetSql) {
    Statement explain(db, "EXPLAIN QUERY PLAN " + TranslateJet(jetSql));
    SqlitePlan plan;
    while (explain.Step()) {
        // A plan row whose first column is nonzero is taken as a subquery and not handled.
        if (explain.ColumnInt(0) != 0) {
            throw NotCovered{};  // a subquery of its own
        }
        const std::string_view step = explain.ColumnText(3);
        // Only the SCAN and SEARCH steps are loops; other plan rows, such as a temporary sort, are
        // skipped.
        if (step.starts_with("SCAN ") || step.starts_with("SEARCH ")) {
            plan.loops.emplace_back(step);
        }
    }
    const auto& loops = plan.loops;
    // The two shapes are recognised by the exact wording of the first two loops. Any other wording
    // throws.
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

void OrderMatchesAsSqlite(const ReportShape& plan, const SqlitePlan& sqlite,
                          std::vector<MatchLists>& matches,
                          const std::vector<LookupRows>& lookups) {
    for (std::size_t j = 0; j < plan.joins.size(); ++j) {
        const Join& join = plan.joins[j];
        const std::vector<std::string_view> names = LookupColumns(join.table);
        bool matters = false;
        // Order matters only when a grouped column of this join has a text whose matches differ in
        // case alone. Otherwise every possible kept row is spelt the same, so the join is skipped.
        for (const ColumnRef& ref : plan.groupBy) {
            matters = matters || (ref.join == static_cast<int>(j) &&
                                  SpeltTwoWays(matches[j], lookups[j].columns[ref.column]));
        }
        if (!matters) {
            continue;
        }
        const std::string table(LookupTableName(join.table));
        const auto read =
            std::find_if(sqlite.loops.begin(), sqlite.loops.end(), [&](const std::string& step) {
                // The trailing space keeps a table whose name merely starts with this one from
                // matching.
                return step == "SCAN TABLE " + table ||
                       step.starts_with("SCAN TABLE " + table + " ") ||
                       step.starts_with("SEARCH TABLE " + table + " ");
            });
        if (read == sqlite.loops.end()) {
            throw NotCovered{};
        }
        // A plain scan meets the rows in the order the match lists already hold.
        if (*read == "SCAN TABLE " + table) {
            continue;
        }
        if (*read != "SEARCH TABLE " + table + " USING AUTOMATIC COVERING INDEX (" +
                         std::string(names[join.column]) + "=?)") {
            throw NotCovered{};
        }
        std::vector<int> others;  // the index's columns after the joined one
        // Collects, in the table's column order, every column the statement reads other than the
        // joined one. With SELECT * that is all of them.
        for (int c = 0; c < static_cast<int>(names.size()); ++c) {
            auto uses = [&](const ColumnRef& ref) { return SameColumn(ref, j, c); };
            const bool used = plan.selectAll ||
                              std::any_of(plan.groupBy.begin(), plan.groupBy.end(), uses) ||
                              std::any_of(plan.items.begin(), plan.items.end(),
                                          [&](const SelectItem& item) { return uses(item.ref); }) ||
                              std::any_of(plan.orderBy.begin(), plan.orderBy.end(),
                                          [&](const OrderKey& key) { return uses(key.ref); });
            if (c != join.column && used) {
                others.push_back(c);
            }
        }
        const LookupRows& lookup = lookups[j];
        // Compares row indices on the first column where they differ: a null comes first, and
        // values compare as std::string. Example: null before "a", and "B" before "a". Full ties
        // keep the lower row index first.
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
        // Sorts each text's slice of `rows` in place, leaving `start` unchanged.
        for (std::size_t id = 0; id + 1 < lists.start.size(); ++id) {
            std::sort(lists.rows.begin() + lists.start[id],
                      lists.rows.begin() + lists.start[id + 1], before);
        }
    }
}

}  // namespace morvax::query
