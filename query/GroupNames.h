// SPDX-License-Identifier: MIT
// Internal: which row names a group.
//
// Texts that differ only in case fall in one group, and SQLite shows the group with the texts of
// its last row in the order its plan walks the view's rows (its sort for GROUP BY keeps that
// order among equal keys). For the report statements the plan walks the messages through the
// date index and each message's recipients in rowid order; without a date range it walks the
// recipients in rowid order and looks up each one's message. The lookup tables come after
// those two loops, each giving the rows one text matches in an order of its own. This plan
// meets the recipients in rowid order, keeps each group's last row in SQLite's order, and puts
// the lookup rows that could name a group in the order SQLite gives them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/Database.h"
#include "query/Matching.h"

namespace morvax::query {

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
SqlitePlan ReadSqlitePlan(db::Database& db, std::string_view jetSql);

// Puts the rows each text matches in the order SQLite's plan gives them, for the joins whose
// columns name groups and where that order matters. A scan of the table gives them in rowid
// order, as they are. The automatic index SQLite builds on a table without one of its own
// (`domains`) sorts them by the table's other columns the statement uses, as bytes (NULL
// first), then by rowid. Any other way of reading the table is not covered.
void OrderMatchesAsSqlite(const ReportShape& plan, const SqlitePlan& sqlite,
                          std::vector<MatchLists>& matches, const std::vector<LookupRows>& lookups);

}  // namespace morvax::query
