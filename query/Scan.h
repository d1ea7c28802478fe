// SPDX-License-Identifier: MIT
// Internal: the report plan's reads of the tables. `emails` and `rcpts` are each read once, in
// one pass, on two connections at the same time; the small lookup tables whole.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "db/Database.h"
#include "query/Rows.h"

namespace morvax::query {

// The text of a column of the current row, as SQLite holds it.
inline std::string_view TextOfColumn(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// A text column into its pool: NULL is 0, anything but text is not covered.
std::uint32_t InternColumn(sqlite3_stmt* statement, int column, TextPool& pool);

// The first value of `sql` as a number; nullopt for NULL or no row.
std::optional<double> NumberOfQuery(db::Database& db, const std::string& sql);

// Every row of a lookup table, in rowid order (the order of SQLite's scans of it).
LookupRows ReadLookup(db::Database& db, LookupTable table);

// Reads the messages the statement keeps and every recipient, the `needed` fields of each, and
// works out the NOCASE ranks of the `ranked` text fields.
void ScanBothTables(db::Database& db, const ReportShape& plan, const FieldSet& needed,
                    const FieldSet& ranked, MessageRows& messages, RecipientRows& recipients);

// Gives the pages of freed blocks back to the system. The allocator keeps them otherwise, and
// the scans and the sort free hundreds of megabytes that the report would carry to its end.
void ReturnFreedMemory();

}  // namespace morvax::query
