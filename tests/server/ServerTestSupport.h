// SPDX-License-Identifier: MIT
// Test helper: a fresh, empty database on the throwaway PostgreSQL server that the test run
// started (pg_virtualenv sets PGHOST, PGPORT, PGUSER and PGPASSWORD for it).
#pragma once

#include <string>

#include "db/Database.h"

namespace morvax::test {

// The URI of an empty database named `name` (dropped first if a test left one).
[[nodiscard]] std::string FreshServerDatabase(const std::string& name);
// The same, with the message schema and its rows, opened in `db`.
void OpenInitializedServerDatabase(db::Database& db, const std::string& name);
// The first column of the first row of `sql`.
[[nodiscard]] long long CountOf(db::Database& db, const std::string& sql);

}  // namespace morvax::test
