// SPDX-License-Identifier: MIT
// Text templates of the report files: literal text with field names in braces,
// "{from_user}@{from_host}". "{{" and "}}" stand for single braces.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace morvax::printengine {

class Template {
  public:
    struct Piece {
        bool isField = false;
        std::string text;  // the literal, or the field name
    };

    Template() = default;
    // Throws std::invalid_argument for an unclosed or empty brace.
    static Template Parse(std::string_view text);
    // A template that is the one field `name`.
    static Template Field(std::string name);

    [[nodiscard]] const std::vector<Piece>& Pieces() const { return pieces_; }
    [[nodiscard]] bool Empty() const { return pieces_.empty(); }
    // The field names, in order of appearance.
    [[nodiscard]] std::vector<std::string> Fields() const;
    // The text with each field replaced by what `lookup` gives for its name.
    [[nodiscard]] std::string Expand(
        const std::function<std::string(std::string_view)>& lookup) const;

  private:
    std::vector<Piece> pieces_;
};

}  // namespace morvax::printengine
