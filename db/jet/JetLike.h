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

// True when `text` matches the Jet pattern "*" followed by `suffix` ("x LIKE '*' + d", the
// shape that picks the messages of the local domains): the same answer as JetLikeMatch on
// that pattern, without building it.
[[nodiscard]] bool JetLikeSuffixMatch(std::string_view suffix, std::string_view text);

// The name under which the translation calls JetLikeSuffixMatch(suffix, text) as
// kLikeSuffixFunction(text, suffix).
inline constexpr std::string_view kLikeSuffixFunction = "jet_like_suffix";

// Registers like(pattern, text) with Jet's rules on `db`, so "x LIKE y" follows them; also for
// connections opened outside this library (the print engine's). The three-argument form
// (LIKE ... ESCAPE) fails, as Jet has none. Registers the suffix form too. Throws DbError.
void RegisterJetFunctions(sqlite3* db);

}  // namespace morvax::db
