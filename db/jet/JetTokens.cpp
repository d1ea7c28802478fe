// SPDX-License-Identifier: MIT
// Tokenizer for the Jet SQL dialect.
#include "db/jet/JetTokens.h"

#include <string>

#include "db/Connection.h"
#include "db/DbError.h"

namespace morvax::db::detail {

namespace {

// The blanks matched here are kept as each token's space, so a rewritten statement keeps its
// layout.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// Bytes 0x80 and up count as letters, so a UTF-8 name stays one Word token.
bool IsWordStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}
// Digits and '$' may continue a word but not start one.
bool IsWordChar(char c) {
    return IsWordStart(c) || IsDigit(c) || c == '$';
}

// The message quotes the statement from the start of the unterminated token to its end.
[[noreturn]] void Unterminated(std::string_view what, std::string_view sql, std::size_t at) {
    throw DbError(kJetSyntaxError, "Syntax error: unterminated " + std::string(what) +
                                       " in query expression '" + std::string(sql.substr(at)) +
                                       "'");
}

}  // namespace

// Each token's text and space are views into sql, so sql must outlive the returned list.
TokenList Tokenize(std::string_view sql) {
    TokenList list;
    std::size_t i = 0;
    while (true) {
        std::size_t spaceStart = i;
        while (i < sql.size() && IsBlank(sql[i])) {
            ++i;
        }
        std::string_view space = sql.substr(spaceStart, i - spaceStart);
        if (i == sql.size()) {
            list.trailing = space;
            return list;
        }
        std::size_t start = i;
        char c = sql[i];
        TokenKind kind;
        // Both quote characters follow the same rules, and a doubled quote stays inside the text:
        // 'it''s' is one token.
        if (c == '\'' || c == '"') {
            kind = TokenKind::String;
            ++i;
            while (true) {
                if (i >= sql.size()) {
                    Unterminated("string", sql, start);
                }
                if (sql[i] == c) {
                    if (i + 1 < sql.size() && sql[i + 1] == c) {
                        i += 2;  // doubled quote inside the text
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else if (c == '[') {
            kind = TokenKind::Name;
            std::size_t close = sql.find(']', i);
            if (close == std::string_view::npos) {
                Unterminated("name", sql, start);
            }
            i = close + 1;
        } else if (c == '#') {
            kind = TokenKind::Date;
            std::size_t close = sql.find('#', i + 1);
            if (close == std::string_view::npos) {
                Unterminated("date", sql, start);
            }
            i = close + 1;
        } else if (IsDigit(c) || (c == '.' && i + 1 < sql.size() && IsDigit(sql[i + 1]))) {
            kind = TokenKind::Number;
            while (i < sql.size() && (IsDigit(sql[i]) || sql[i] == '.')) {
                ++i;
            }
            // The exponent is taken only when digits follow it: "2e3" is one Number, while "2e"
            // gives Number "2" and then Word "e".
            if (i < sql.size() && (sql[i] == 'e' || sql[i] == 'E')) {
                std::size_t exponent = i + 1;
                if (exponent < sql.size() && (sql[exponent] == '+' || sql[exponent] == '-')) {
                    ++exponent;
                }
                if (exponent < sql.size() && IsDigit(sql[exponent])) {
                    i = exponent;
                    while (i < sql.size() && IsDigit(sql[i])) {
                        ++i;
                    }
                }
            }
        } else if (IsWordStart(c)) {
            kind = TokenKind::Word;
            while (i < sql.size() && IsWordChar(sql[i])) {
                ++i;
            }
        } else {
            // Any other character is a one-character Symbol, except the pairs <>, <=, >=, != and
            // ||, which stay together.
            kind = TokenKind::Symbol;
            ++i;
            if (i < sql.size()) {
                char next = sql[i];
                if ((c == '<' && (next == '>' || next == '=')) || (c == '>' && next == '=') ||
                    (c == '!' && next == '=') || (c == '|' && next == '|')) {
                    ++i;
                }
            }
        }
        list.tokens.push_back({kind, sql.substr(start, i - start), space});
    }
}

// Keywords are compared without regard to case, so "select" matches "SELECT".
bool IsWord(const Token& token, std::string_view word) {
    return token.kind == TokenKind::Word && EqualsNoCase(token.text, word);
}

bool IsSymbol(const Token& token, std::string_view symbol) {
    return token.kind == TokenKind::Symbol && token.text == symbol;
}

// "[to host]" gives "to host", and a Word comes back as written.
std::string_view NameOf(const Token& token) {
    if (token.kind == TokenKind::Name) {
        return token.text.substr(1, token.text.size() - 2);
    }
    return token.text;
}

// Parentheses inside strings or bracketed names are parts of String or Name tokens, so they do not
// affect the depth count.
std::size_t MatchingParen(const std::vector<Token>& tokens, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < tokens.size(); ++i) {
        if (IsSymbol(tokens[i], "(")) {
            ++depth;
        } else if (IsSymbol(tokens[i], ")")) {
            if (--depth == 0) {
                return i;
            }
        }
    }
    return tokens.size();
}

}  // namespace morvax::db::detail
