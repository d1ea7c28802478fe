// SPDX-License-Identifier: MIT
// Helpers of the database tests: a scratch folder per test and ready-made databases.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "db/Database.h"
#include "platform/DateTime.h"
#include "tests/support/TestFolder.h"

namespace morvax::db::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
using ScratchDir = morvax::test::TempFolder;

// A complete database (as mkdb writes it) at `path`, opened with the program's password.
[[nodiscard]] Database CreateAndOpen(const std::filesystem::path& path);

// The bytes of a file, for checking that it was left untouched.
[[nodiscard]] std::string FileBytes(const std::filesystem::path& path);

// Adds one message: an emails row and one rcpts row per recipient host ("user@host"
// split at '@'; the domain is the host's last label). Returns its email_id.
std::int64_t AddMessage(Database& db, std::string_view checksum, std::string_view from, long size,
                        const DateTime& date, std::initializer_list<std::string_view> recipients);

// The single value of a query (SQLite SQL) as text; empty for NULL or no row.
[[nodiscard]] std::string QueryValue(Database& db, std::string_view sql);

}  // namespace morvax::db::test
