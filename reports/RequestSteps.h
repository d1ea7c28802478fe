// SPDX-License-Identifier: MIT
// The database steps of a report request: rewriting a selection table, replacing a named
// query's text, writing the range into `reportdates`, and filling the user and country lists.
// Each throws db::DbError; the request models decide what the user is told.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reports/ReportKinds.h"
#include "store/DateRange.h"

namespace morvax {

class CheckList;

namespace db {
class Database;
}

// A selection table and its one text column.
struct SelectionTable {
    std::string_view table;
    std::string_view column;
};
inline constexpr SelectionTable kDominios{"dominios", "dominio"};
inline constexpr SelectionTable kUsuarios{"usuarios", "usuario"};

// Empties `selection` and stores `entries` in it, in order. An entry already stored (the same
// text in any case) is skipped. All or nothing: on a failure the table keeps its old rows.
void RewriteSelection(db::Database& db, SelectionTable selection,
                      const std::vector<std::string>& entries);

// Makes `sql` the text of the named query `name`; on failure the query keeps its old text
// (DbError kItemNotFound when there is no such query).
void StoreQuery(db::Database& db, std::string_view name, std::string_view sql);

// Writes `range` into the first row of `reportdates`; DbError kNoCurrentRecord when the table
// has no row.
void WriteReportDates(db::Database& db, const DateRange& range);

// Appends one checked item per row of `domains` (code, country name), in the engine's order.
// Items read before a failure stay.
void FillCountryList(db::Database& db, CheckList& list);

// Appends one checked item per local user of `direction` (senders whose host, or recipients
// whose host, ends with a local domain), in the engine's order. Items read before a failure
// stay.
void FillUserList(db::Database& db, Direction direction, CheckList& list);

}  // namespace morvax
