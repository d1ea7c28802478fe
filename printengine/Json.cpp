// SPDX-License-Identifier: MIT
// Recursive-descent JSON parser. Nesting is limited so that a hostile file cannot exhaust the
// stack; report definitions nest four or five levels.
#include "printengine/Json.h"

#include <charconv>
#include <cstdint>

namespace morvax::printengine::json {

// The message puts the position first, in Spanish ("línea 3, columna 7: " and then the reason).
// The two numbers are also kept for callers.
ParseError::ParseError(int line, int column, const std::string& what)
    : std::runtime_error("línea " + std::to_string(line) + ", columna " + std::to_string(column) +
                         ": " + what),
      line_(line),
      column_(column) {}

// A linear scan in file order. Because the parser refuses repeated keys, the first match is the
// only one.
const Value* Value::Find(std::string_view key) const {
    if (!IsObject()) {
        return nullptr;
    }
    for (const auto& [name, value] : AsObject()) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

std::string_view KindName(const Value& value) {
    // The case numbers follow the order of the alternatives in Value::data: null, bool, double,
    // string, Array. Index 5, Object, takes the default.
    switch (value.data.index()) {
        case 0:
            return "null";
        case 1:
            return "booleano";
        case 2:
            return "número";
        case 3:
            return "texto";
        case 4:
            return "lista";
        default:
            return "objeto";
    }
}

namespace {

// The top value has depth 0 and each container adds one for its members, so a value at depth 65
// stops the parse before the recursion goes deeper.
constexpr int kMaxDepth = 64;

class Parser {
  public:
    // Only a view is kept, so the text must outlive Document. The returned Values own their
    // strings.
    explicit Parser(std::string_view text) : text_(text) {}

    Value Document() {
        // A leading UTF-8 byte-order mark is skipped. It still counts as one column in error
        // positions on the first line.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
            pos_ = 3;
        }
        SkipBlanks();
        Value value = ParseValue(0);
        SkipBlanks();
        // Anything other than blanks after the value, such as a second value, is an error.
        if (pos_ != text_.size()) {
            Fail("texto sobrante tras el final del documento");
        }
        return value;
    }

  private:
    [[noreturn]] void Fail(const std::string& what) const {
        // Line and column are counted from the start only when failing, so parsing itself keeps no
        // position bookkeeping. Continuation bytes are not counted, so columns count characters:
        // "é" takes one column.
        int line = 1;
        int column = 1;
        for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        throw ParseError(line, column, what);
    }

    void SkipBlanks() {
        // Only the four blanks that JSON allows are skipped. Comments and other whitespace are
        // errors.
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }

    // Returns '\0' past the end, so every lookahead can test a character without a bounds check.
    // No token starts with it, so callers fail there.
    [[nodiscard]] char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    void Expect(char c) {
        if (Peek() != c) {
            Fail(std::string("se esperaba '") + c + "'");
        }
        ++pos_;
    }

    // Every branch either returns or throws, and Fail never returns, so the default case needs no
    // return after it.
    Value ParseValue(int depth) {
        if (depth > kMaxDepth) {
            Fail("anidamiento demasiado profundo");
        }
        switch (Peek()) {
            case '{':
                return ParseObject(depth);
            case '[':
                return ParseArray(depth);
            case '"':
                return Value{ParseString()};
            case 't':
                Keyword("true");
                return Value{true};
            case 'f':
                Keyword("false");
                return Value{false};
            case 'n':
                Keyword("null");
                return Value{nullptr};
            default:
                if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) {
                    return Value{ParseNumber()};
                }
                // At the end of the text a separate message tells a truncated file apart from a
                // bad value.
                Fail(pos_ >= text_.size() ? "fin inesperado del documento" : "valor no válido");
        }
    }

    void Keyword(std::string_view word) {
        // substr clamps at the end, so a cut-off "tru" compares unequal and fails. Only the prefix
        // is checked: "trueX" passes here and fails later at the X.
        if (text_.substr(pos_, word.size()) != word) {
            Fail("valor no válido");
        }
        pos_ += word.size();
    }

    Value ParseObject(int depth) {
        // Skips the '{' that ParseValue has already seen.
        ++pos_;
        Object members;
        SkipBlanks();
        if (Peek() == '}') {
            ++pos_;
            return Value{std::move(members)};
        }
        for (;;) {
            SkipBlanks();
            // After a comma a member name must follow, so a trailing comma before '}' is refused
            // here.
            if (Peek() != '"') {
                Fail("se esperaba el nombre de un miembro entre comillas");
            }
            std::size_t keyAt = pos_;
            std::string key = ParseString();
            // Repeated keys are found by a linear search over the members read so far. The error
            // is placed at the opening quote of the repeated key.
            for (const auto& member : members) {
                if (member.first == key) {
                    pos_ = keyAt;
                    Fail("miembro repetido \"" + key + "\"");
                }
            }
            SkipBlanks();
            Expect(':');
            SkipBlanks();
            // Members are appended in file order, which Object keeps for callers.
            members.emplace_back(std::move(key), ParseValue(depth + 1));
            SkipBlanks();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            Expect('}');
            return Value{std::move(members)};
        }
    }

    Value ParseArray(int depth) {
        ++pos_;
        Array items;
        SkipBlanks();
        if (Peek() == ']') {
            ++pos_;
            return Value{std::move(items)};
        }
        for (;;) {
            SkipBlanks();
            // After a trailing comma, ParseValue meets ']' and fails with "valor no válido".
            items.push_back(ParseValue(depth + 1));
            SkipBlanks();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            Expect(']');
            return Value{std::move(items)};
        }
    }

    double ParseNumber() {
        // The JSON grammar is checked by hand first, and only the exact span it accepted is
        // converted.
        std::size_t start = pos_;
        if (Peek() == '-') {
            ++pos_;
        }
        // A leading zero stands alone: in "012" only the 0 is taken, and the 1 makes the caller
        // fail.
        if (Peek() == '0') {
            ++pos_;
        } else if (Peek() >= '1' && Peek() <= '9') {
            Digits();
        } else {
            Fail("número no válido");
        }
        // A fraction or an exponent needs at least one digit, so "1." and "1e" fail.
        if (Peek() == '.') {
            ++pos_;
            if (!(Peek() >= '0' && Peek() <= '9')) {
                Fail("número no válido");
            }
            Digits();
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-') {
                ++pos_;
            }
            if (!(Peek() >= '0' && Peek() <= '9')) {
                Fail("número no válido");
            }
            Digits();
        }
        double value = 0;
        // An exponent too large for a double, as in 1e400, makes from_chars report out of range.
        // The position moves back so the error points at the number's first character.
        auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, value);
        if (ec != std::errc() || end != text_.data() + pos_) {
            pos_ = start;
            Fail("número fuera de rango");
        }
        return value;
    }

    void Digits() {
        while (Peek() >= '0' && Peek() <= '9') {
            ++pos_;
        }
    }

    unsigned Hex4() {
        // Exactly four hex digits are read, and the first non-hex character fails with the
        // position on it. For example, "00e9" gives 0xE9.
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = Peek();
            unsigned digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<unsigned>(c - 'A' + 10);
            } else {
                Fail("secuencia \\u no válida");
            }
            code = code * 16 + digit;
            ++pos_;
        }
        return code;
    }

    // Encodes a code point in one to four bytes: 0xE9 becomes C3 A9. Codes come from Hex4 or from
    // a joined surrogate pair, so they never exceed 0x10FFFF.
    static void AppendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::string ParseString() {
        Expect('"');
        std::string out;
        for (;;) {
            // Reaching the end inside the quotes reports an unclosed text.
            if (pos_ >= text_.size()) {
                Fail("texto sin cerrar");
            }
            char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            // Raw control characters, tabs and newlines included, must be escaped inside a JSON
            // string.
            if (static_cast<unsigned char>(c) < 0x20) {
                Fail("carácter de control dentro de un texto");
            }
            // Other bytes are copied as they are, so a string keeps the file's own bytes.
            if (c != '\\') {
                out += c;
                ++pos_;
                continue;
            }
            ++pos_;
            // A backslash at the very end peeks '\0', which falls to the default case. There pos_
            // steps back so the error points just after the backslash.
            char escape = Peek();
            ++pos_;
            switch (escape) {
                case '"':
                case '\\':
                case '/':
                    out += escape;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    std::uint32_t code = Hex4();
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        if (text_.substr(pos_, 2) != "\\u") {
                            Fail("sustituto UTF-16 sin pareja");
                        }
                        pos_ += 2;
                        std::uint32_t low = Hex4();
                        if (low < 0xDC00 || low > 0xDFFF) {
                            Fail("sustituto UTF-16 sin pareja");
                        }
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        Fail("sustituto UTF-16 sin pareja");
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default:
                    --pos_;
                    Fail("secuencia de escape no válida");
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

Value Parse(std::string_view text) {
    // A fresh parser per call, so calls share no state.
    return Parser(text).Document();
}

}  // namespace morvax::printengine::json
