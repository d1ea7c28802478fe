// SPDX-License-Identifier: MIT
// Internal: splits Jet SQL into tokens, keeping the blanks before each one, so a statement can
// be rewritten token by token and still read as the program wrote it.
#pragma once

#include <string_view>
#include <vector>

namespace morvax::db::detail {

enum class TokenKind {
    Word,    // keyword or bare name: SELECT, mensajes, Count
    Name,    // [bracketed name]
    String,  // 'text' or "text"
    Date,    // #date literal#
    Number,  // 12, 1.5, 2e3
    Symbol,  // ( ) , . ! + - * / = < > <= >= <> & ; and any other single character
};

struct Token {
    TokenKind kind;
    std::string_view text;   // the token as written, delimiters included
    std::string_view space;  // blanks before it
};

struct TokenList {
    std::vector<Token> tokens;
    std::string_view trailing;  // blanks after the last token
};

// Throws DbError kJetSyntaxError for an unterminated string, bracketed name or date literal.
[[nodiscard]] TokenList Tokenize(std::string_view sql);

[[nodiscard]] bool IsWord(const Token& token, std::string_view word);
[[nodiscard]] bool IsSymbol(const Token& token, std::string_view symbol);
// The name a Word or Name token stands for (brackets removed).
[[nodiscard]] std::string_view NameOf(const Token& token);
// Index of the ')' closing the '(' at `open`, or tokens.size() when it is not closed.
[[nodiscard]] std::size_t MatchingParen(const std::vector<Token>& tokens, std::size_t open);

}  // namespace morvax::db::detail
