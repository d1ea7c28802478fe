// SPDX-License-Identifier: MIT
// Named queries: the Jet text of each is kept in the table `querydefs` (name, sql) exactly as
// the program stored it, and a view of the same name runs its SQLite translation, so report
// definitions read the query like a table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvax::db {

class Database;

// The Jet text of the named query. Throws DbError kItemNotFound when there is none.
[[nodiscard]] std::string GetQuerySql(Database& db, std::string_view name);

// Replaces the text of an existing named query and its view in one step; the new text is in
// the file when this returns. A statement that cannot be translated or that SQLite refuses
// (a missing table or column, not a SELECT) throws DbError and leaves the old text and view in
// place; an unknown name throws kItemNotFound. Inside the caller's transaction it nests as a
// savepoint.
void SetQuerySql(Database& db, std::string_view name, std::string_view jetSql);

// Adds a named query (used when the database is built). Throws DbError kDuplicateKey when the
// name is taken, or as SetQuerySql when the statement is refused.
void CreateQueryDef(Database& db, std::string_view name, std::string_view jetSql);

// The names of all named queries, in the order they were created.
[[nodiscard]] std::vector<std::string> QueryNames(Database& db);

}  // namespace morvax::db
