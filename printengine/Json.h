// SPDX-License-Identifier: MIT
// A small JSON reader for the report-definition files: the whole of RFC 8259, objects keeping
// their member order, and errors that name the line and column of the fault.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace morvax::printengine::json {

class ParseError : public std::runtime_error {
  public:
    ParseError(int line, int column, const std::string& what);
    [[nodiscard]] int line() const noexcept { return line_; }
    [[nodiscard]] int column() const noexcept { return column_; }

  private:
    int line_;
    int column_;
};

struct Value;
using Array = std::vector<Value>;
// Members in file order; a key given twice is refused by the parser.
using Object = std::vector<std::pair<std::string, Value>>;

struct Value {
    std::variant<std::nullptr_t, bool, double, std::string, Array, Object> data;

    [[nodiscard]] bool IsNull() const { return std::holds_alternative<std::nullptr_t>(data); }
    [[nodiscard]] bool IsBool() const { return std::holds_alternative<bool>(data); }
    [[nodiscard]] bool IsNumber() const { return std::holds_alternative<double>(data); }
    [[nodiscard]] bool IsString() const { return std::holds_alternative<std::string>(data); }
    [[nodiscard]] bool IsArray() const { return std::holds_alternative<Array>(data); }
    [[nodiscard]] bool IsObject() const { return std::holds_alternative<Object>(data); }

    // Each accessor throws std::bad_variant_access when the value is of another kind.
    [[nodiscard]] bool AsBool() const { return std::get<bool>(data); }
    [[nodiscard]] double AsNumber() const { return std::get<double>(data); }
    [[nodiscard]] const std::string& AsString() const { return std::get<std::string>(data); }
    [[nodiscard]] const Array& AsArray() const { return std::get<Array>(data); }
    [[nodiscard]] const Object& AsObject() const { return std::get<Object>(data); }

    // The member `key` of an object, or nullptr when absent (or when this is no object).
    [[nodiscard]] const Value* Find(std::string_view key) const;
};

// Parses one JSON text (UTF-8, an optional byte-order mark first). Throws ParseError.
[[nodiscard]] Value Parse(std::string_view text);

// The name of a value's kind in Spanish, for messages: "objeto", "texto", ...
[[nodiscard]] std::string_view KindName(const Value& value);

}  // namespace morvax::printengine::json
