// SPDX-License-Identifier: MIT
// A field value as the engine hands it out: Null, 32-bit integer, double, text or date-time.
// Columns declared DATETIME come back as date-times; other values by their storage class.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/DateTime.h"

namespace morvax::db {

// std::monostate is Null. An integer that does not fit 32 bits (a large SUM) is a double.
using Variant = std::variant<std::monostate, std::int32_t, double, std::string, DateTime>;

[[nodiscard]] inline bool IsNull(const Variant& value) {
    return std::holds_alternative<std::monostate>(value);
}

// The integer as a Variant: Int32 when it fits, otherwise a double.
[[nodiscard]] Variant IntegerVariant(std::int64_t value);

// True when a column's declared type marks a date-time column ("DATETIME", "DATETIME REAL").
[[nodiscard]] bool IsDateDeclType(std::string_view declType);

}  // namespace morvax::db
