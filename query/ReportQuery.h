// SPDX-License-Identifier: MIT
// The report plan: the program's own reading of the report queries. SQLite answers a report's view
// by looking up the message of every recipient row and testing the local domains row by row; on a
// million messages that takes seconds. The statements the report pages store have a fixed shape, so
// the engine can read them itself: it scans `emails` and `rcpts` once each (on two connections
// at the same time), works out each distinct host's or user's matches once, and groups and
// orders by numbers instead of texts. The rows and values are the ones the view gives; any
// statement of another shape, any stored value of an unexpected type, and any failure leave
// the reading to SQLite.
//
// Texts that differ only in case ("Mail.Example.com", "mail.example.com") fall in one group, and
// the view spells the group as its last row in the order SQLite's plan walks the rows: the
// messages by date (then email_id) and each one's recipients by rowid when the statement has a
// date range, the recipients by rowid without one; among the lookup rows one text matches, by
// rowid, or by the bytes of the table's other columns the statement uses, then rowid, when SQLite
// reads `domains` through an automatic index. The plan reads SQLite's query plan for each grouped
// statement and spells its groups the same way; a plan that walks the rows in any other order
// leaves the statement to SQLite.
//
// Error policy: the plan never decides an answer by itself. What it does not cover, a failure
// of the engine (DbError) and a lack of memory all give nullopt, counted with the reason, and
// the caller reads the view through SQLite, which reports a real failure itself. Only mode
// Strict turns leaving a statement to SQLite into a DbError. The files of this folder check
// the invariants their comments state with assert in debug and sanitizer builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/Variant.h"

namespace morvax::db {
class Database;
}  // namespace morvax::db

namespace morvax::query {

using db::Variant;

class ReportRows {
  public:
    struct Data;
    explicit ReportRows(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    // The view's column names, in its order.
    [[nodiscard]] const std::vector<std::string>& ColumnNames() const;
    [[nodiscard]] std::size_t RowCount() const;
    // The value the view gives for the row and column (as Statement::ColumnValue would).
    [[nodiscard]] Variant Value(std::size_t row, int column) const;
    // Appends the text Value would give for a text column (nothing for NULL) and returns
    // true; false, appending nothing, for a column of numbers or dates.
    bool AppendText(std::size_t row, int column, std::string& out) const;

  private:
    std::shared_ptr<const Data> data_;
};

// How the report plan is used, from MORVAX_DIRECT_QUERIES: "0" turns it off (SQLite
// reads every view); unset or any other value, it reads the statements it covers and leaves
// the rest to SQLite; "strict" makes leaving a statement to SQLite an error (DbError naming
// the query and why), so that tests and benchmarks cannot pass on SQLite's plan unnoticed.
enum class PlanMode { Off, On, Strict };
[[nodiscard]] PlanMode ReportPlanMode();

// What the plan did in this process: statements it read, statements it left to SQLite (a
// shape or a value it does not cover, or a failure; not those of a server or of mode Off),
// and why it left the last one.
struct PlanCounts {
    std::uint64_t read = 0;
    std::uint64_t leftToSqlite = 0;
    std::string lastReason;
};
[[nodiscard]] PlanCounts ReportPlanStatistics();

// The rows of the named query `name`, in its own order, or ordered by the view's columns
// `orderBy` first when any are given. nullopt when the engine leaves it to SQLite: no such
// named query, a statement of another shape, values it does not expect, a failure, or
// MORVAX_DIRECT_QUERIES=0 in the environment. Throws DbError instead of leaving a statement to
// SQLite in mode Strict.
[[nodiscard]] std::optional<ReportRows> ReadReportQuery(
    db::Database& db, std::string_view name, const std::vector<std::string>& orderBy = {});

// The values of a page's list of local users ("SELECT DISTINCT c FROM t INNER JOIN
// localdomains ON t.h LIKE '*' + localdomains.localdomain") in the order SQLite gives them:
// each value the first time it appears in the table, values equal but for case once. nullopt
// as for ReadReportQuery: the statement then goes to SQLite.
[[nodiscard]] std::optional<std::vector<Variant>> ReadLocalUsers(db::Database& db,
                                                                 std::string_view jetSql);

}  // namespace morvax::query
