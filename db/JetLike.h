// SPDX-License-Identifier: MIT
// Jet's LIKE: '*' any run of characters, '?' any one character, '#' one digit, "[...]" one
// character of a list or range ("[a-c]", "[!0-9]"), compared without regard to case. It
// replaces SQLite's like() on every connection of ours.
#pragma once

#include <string_view>

struct sqlite3;

namespace morvax::db {

// True when `text` matches the Jet `pattern`. Time grows with text × pattern length at most,
// never exponentially (a mismatch backtracks only to the last '*'). Letters compare
// case-insensitively in ASCII and Latin-1; an unclosed '[' stands for itself.
[[nodiscard]] bool JetLikeMatch(std::string_view pattern, std::string_view text);

// Registers like(pattern, text) with Jet's rules on `db`, so "x LIKE y" follows them; also for
// connections opened outside this library (the print engine's). The three-argument form
// (LIKE ... ESCAPE) fails, as Jet has none. Throws DbError.
void RegisterJetFunctions(sqlite3* db);

}  // namespace morvax::db
