// SPDX-License-Identifier: MIT
// Compaction: a compacted copy of a database file, written to a new file with the same key.
#pragma once

#include <filesystem>
#include <string_view>

namespace morvax::db {

// The locale text the program passes: English (United States) collation, code page 1252.
inline constexpr std::string_view CompactLocale = ";LANGID=0x0409;CP=1252;COUNTRY=0";

// Writes a compacted copy of `source` to `target`, keyed with the password of `connect`:
// every table, index, view and row, the AUTOINCREMENT counters and the schema's user_version.
// `source` is only read. Throws DbError kDatabaseExists when `target` exists, and the open's
// errors for a bad source; on any failure no file is left at `target`. `locale` is accepted as
// given: the engine has one collation (text compares case-insensitively in ASCII).
void CompactDatabase(const std::filesystem::path& source, const std::filesystem::path& target,
                     std::string_view locale, std::string_view connect);

}  // namespace morvax::db
