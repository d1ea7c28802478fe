// SPDX-License-Identifier: MIT
// Test helpers: fresh database files with the complete schema, as the supplied file has it,
// messages written straight into them, and values read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "db/Database.h"
#include "platform/DateTime.h"

namespace morvax::test {

// Writes a new database at `path` (which must not exist) keyed with the program's password.
void CreateTestDatabase(const std::filesystem::path& path);
// The same, opened with the program's password.
[[nodiscard]] db::Database CreateAndOpen(const std::filesystem::path& path);

// Stores a message: its emails row and one rcpts row per recipient. An address without '@'
// gets the host LocalHostPlaceholder, as the importer stores it; the domain is the host's last
// dot-separated label. Returns its email_id.
std::int64_t AddMessage(db::Database& db, std::string_view checksum, std::string_view from,
                        long size, const DateTime& date,
                        std::initializer_list<std::string_view> recipients);

// The single value of a query (SQLite SQL) as text; empty for NULL or no row.
[[nodiscard]] std::string QueryValue(db::Database& db, std::string_view sql);

// The bytes of a file, for checking that it was left untouched.
[[nodiscard]] std::string FileBytes(const std::filesystem::path& path);

}  // namespace morvax::test
