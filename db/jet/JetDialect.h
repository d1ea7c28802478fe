// SPDX-License-Identifier: MIT
// Translation of the Jet SQL that the program writes into SQLite SQL, so the statements of the
// report pages and of the database pages run as they stand.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvax::db {

// Which engine a translation is for: the SQLite of the database file, or the PostgreSQL of a
// shared database.
enum class SqlTarget { File, Server };

// The SQLite text of one Jet statement. What changes:
//  - [name] identifiers become "name"; "text" in double quotes is a string, as in Jet;
//  - #03/07/2006 14:05:09# date literals (also #3/7/2006#, #2006-03-07#, #14:05:09#, with
//    AM/PM) become the engine date value, days since 30 December 1899;
//  - '+' between operands of which one is a string literal joins text ('||'), for the whole
//    chain of '+' it belongs to ("'*' + localdomains.localdomain"); '&' always joins text;
//    '!' between names becomes '.'; DISTINCTROW becomes DISTINCT;
//  - SELECT TOP n ... becomes ... LIMIT n (ties are not added, as Jet would);
//  - every item of the outermost select list gets a predictable name: a column reference is
//    named after its column ("mensajes.to_host" → to_host), any other unnamed expression
//    Expr1000, Expr1001, ... as in Jet; an AS alias stays;
//  - one trailing ';' is dropped.
// LIKE keeps its form: the like() function of JetLike.h gives it Jet's wildcards. Nested
// joins "FROM ((a INNER JOIN b ON ...) INNER JOIN c ON ...)" are accepted by SQLite as they
// stand. Throws DbError kJetSyntaxError for an unterminated string, name or date literal, an
// invalid date, TOP ... PERCENT, or text after the statement's end.
// For the server the same, except that date literals become TIMESTAMP 'YYYY-MM-DD HH:MM:SS'
// and a LIKE pattern written as a text literal gets the server's wildcards ('*' → '%', '?' →
// '_', a literal '%' or '_' escaped); the suffix matcher is a function of the server schema.
[[nodiscard]] std::string TranslateJet(std::string_view jetSql, SqlTarget target = SqlTarget::File);

// The date value of a Jet date literal's content ("03/07/2006 14:05:09", "2006-03-07", "2:05 PM"
// ...), or nullopt when it is none. Two-digit years: 00-29 → 20xx, 30-99 → 19xx.
[[nodiscard]] std::optional<double> ParseJetDate(std::string_view text);

// The date value as SQL text that reads back as the same double ("38783.586909722225").
[[nodiscard]] std::string DateValueLiteral(double value);

// What a row set needs to write through a Jet SELECT: the one table it reads when it is a
// plain "SELECT items FROM table [WHERE ...] [ORDER BY ...]" (no join, grouping, DISTINCT,
// TOP or sub-select), else nullopt.
[[nodiscard]] std::optional<std::string> SingleTableOf(std::string_view jetSql);

}  // namespace morvax::db
