// SPDX-License-Identifier: MIT
// Parsing and expansion of "{field}" templates.
#include "printengine/Template.h"

namespace morvax::printengine {

// Reads left to right: doubled braces become literal braces, adjacent literal characters merge
// into one piece, and a field ends at the next closing brace. Example: "{{x}} {a}" gives the
// literal "{x} " and the field a.
Template Template::Parse(std::string_view text) {
    Template result;
    std::string literal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
            literal += '{';
            ++i;
        } else if (c == '}' && i + 1 < text.size() && text[i + 1] == '}') {
            literal += '}';
            ++i;
        } else if (c == '{') {
            // Field names cannot contain a closing brace, since the first one ends them.
            std::size_t close = text.find('}', i + 1);
            if (close == std::string_view::npos) {
                throw std::invalid_argument("llave sin cerrar en \"" + std::string(text) + "\"");
            }
            std::string name(text.substr(i + 1, close - i - 1));
            // An opening brace inside a name, as in "{a{b}", is rejected like an empty name.
            if (name.empty() || name.find('{') != std::string::npos) {
                throw std::invalid_argument("campo vacío o mal formado en \"" + std::string(text) +
                                            "\"");
            }
            // A field flushes the literal collected so far, so literal and field pieces keep their
            // order.
            if (!literal.empty()) {
                result.pieces_.push_back({false, std::move(literal)});
                literal.clear();
            }
            result.pieces_.push_back({true, std::move(name)});
            // The loop's increment then moves past the closing brace.
            i = close;
        } else if (c == '}') {
            // A single closing brace outside a field is an error, not text.
            throw std::invalid_argument("llave de cierre suelta en \"" + std::string(text) + "\"");
        } else {
            literal += c;
        }
    }
    if (!literal.empty()) {
        result.pieces_.push_back({false, std::move(literal)});
    }
    return result;
}

// The name is not checked, so it may hold braces that Parse would reject.
Template Template::Field(std::string name) {
    Template result;
    result.pieces_.push_back({true, std::move(name)});
    return result;
}

std::vector<std::string> Template::Fields() const {
    std::vector<std::string> names;
    for (const Piece& piece : pieces_) {
        if (piece.isField) {
            names.push_back(piece.text);
        }
    }
    return names;
}

// Each field's text is whatever lookup returns for its name; literals are copied as they stand.
std::string Template::Expand(const std::function<std::string(std::string_view)>& lookup) const {
    std::string out;
    for (const Piece& piece : pieces_) {
        out += piece.isField ? lookup(piece.text) : piece.text;
    }
    return out;
}

}  // namespace morvax::printengine
