// SPDX-License-Identifier: MIT
// The message database on a PostgreSQL server: the same tables, columns and indexes as the
// file, texts compared without regard to ASCII case as the file's NOCASE does (citext in the
// "C" collation), dates as timestamps, and the suffix matcher of the report statements as a
// function of the schema.
#pragma once

#include <string_view>

namespace morvax::db {
class Database;
}

namespace morvax::store {

// The statements that make the server's tables, indexes, view and function (no rows).
[[nodiscard]] std::string_view ServerTablesSql();

// True when the server database holds the message tables already.
[[nodiscard]] bool HasServerSchema(db::Database& db);

}  // namespace morvax::store
