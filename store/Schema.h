// SPDX-License-Identifier: MIT
// The message database as supplied with the program: tables, indexes, the view `mensajes`,
// the named report queries and the fixed rows. Built once by tools/mkdb.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace morvax::db {
class Database;
}

namespace morvax::store {

// PRAGMA user_version of a database built by this schema.
inline constexpr int kSchemaVersion = 1;

struct NamedQueryText {
    std::string_view name;
    std::string sql;  // Jet text, as a report page writes it (ReportStatements.h)
};

// The five named report queries with their initial texts: each page's statement for sent
// messages with no restriction of users, hosts or countries, over every date the engine knows.
[[nodiscard]] std::span<const NamedQueryText> InitialReportQueries();

// Creates the complete schema with its rows in an empty database, in one transaction.
// Throws DbError.
void CreateSchema(db::Database& db);

// Writes a new database file at `target`, keyed from `connect`, with the complete schema.
// Throws DbError kDatabaseExists when `target` exists (it is never replaced); on any failure
// no file is left at `target`.
void CreateDatabaseFile(const std::filesystem::path& target, std::string_view connect);

}  // namespace morvax::store
