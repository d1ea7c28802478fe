// SPDX-License-Identifier: MIT
// Helpers for field values.
#include "db/Variant.h"

#include <cctype>
#include <limits>

namespace morvax::db {

// Example: 2147483647 stays Int32, while 2147483648 becomes the double 2147483648.0.
Variant IntegerVariant(std::int64_t value) {
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
        return static_cast<std::int32_t>(value);
    }
    return static_cast<double>(value);
}

bool IsDateDeclType(std::string_view declType) {
    constexpr std::string_view kDate = "DATETIME";
    if (declType.size() < kDate.size()) {
        return false;
    }
    // Case-insensitive prefix match, then the type must end or go on after a space: "datetime
    // real" matches, "DATETIME2" and "DATE" do not.
    for (std::size_t i = 0; i < kDate.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(declType[i])) != kDate[i]) {
            return false;
        }
    }
    return declType.size() == kDate.size() || declType[kDate.size()] == ' ';
}

}  // namespace morvax::db
