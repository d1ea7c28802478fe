// SPDX-License-Identifier: MIT
// Comparing the report plan's rows with SQLite's reading of the same view, for the tests and
// the fuzz target: the differences are texts (empty when there is none), so that each caller
// reports them its own way.
#pragma once

#include <string>
#include <vector>

#include "db/Database.h"
#include "db/Variant.h"
#include "query/ReportQuery.h"
#include "store/ReportStatements.h"

namespace morvax::test {

// Rows and column names as either reader gives them.
struct ViewRows {
    std::vector<std::string> names;
    std::vector<std::vector<db::Variant>> rows;
};

// The view `name` as SQLite reads it, ordered by the column `orderBy` when one is given.
[[nodiscard]] ViewRows SqliteViewRows(db::Database& db, const std::string& name,
                                      const std::string& orderBy = {});
[[nodiscard]] ViewRows PlanRows(const query::ReportRows& rows);

// A value as text that tells its type too; `fold` ignores the ASCII case of texts.
[[nodiscard]] std::string Canonical(const db::Variant& value, bool fold);
// Every row as one such line, the lines sorted.
[[nodiscard]] std::vector<std::string> CanonicalRows(const ViewRows& table, bool fold);

// Empty when both have the same column names and the same multiset of rows; texts compare
// without case when `fold` (a group may show any of its members' spellings). Otherwise the
// counts and the first rows found on one side only.
[[nodiscard]] std::string RowDifference(const ViewRows& plan, const ViewRows& sqlite, bool fold);

// Empty when the rows never step back in the keys `columns`, compared one after another as
// SQLite orders NOCASE columns (NULL, numbers and dates, texts by their ASCII lower case);
// otherwise the first step back.
[[nodiscard]] std::string OrderFault(const ViewRows& table,
                                     const std::vector<std::string>& columns);

// The values of one column, each as Canonical gives it without case.
[[nodiscard]] std::vector<std::string> KeyColumn(const ViewRows& table, const std::string& column);

// A report page as the plan's checks need it: the named query it rewrites, its statement, and
// the view's columns its ORDER BY walks for each direction.
struct ReportPage {
    std::string query;
    std::string (*statement)(const StatementChoice&);
    bool grouped;   // a group may be spelt as any of its members when compared without case
    bool hasUsers;  // the page can restrict users
    std::vector<std::string> sentOrder, receivedOrder;

    [[nodiscard]] const std::vector<std::string>& OrderFor(Direction direction) const {
        return direction == Direction::Sent ? sentOrder : receivedOrder;
    }
};
extern const ReportPage kDomainsPage, kCountriesPage, kUsersPage, kUserDomainsPage,
    kUserCountriesPage;

}  // namespace morvax::test
