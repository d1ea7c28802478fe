// SPDX-License-Identifier: MIT
// Field values as text.
#include "db/VariantToText.h"

#include <cstdio>
#include <type_traits>

namespace morvax {

namespace {

std::string DateText(const DateTime& value) {
    if (!value.IsValid()) {
        // An invalid date-time prints as "NULL", the same text as a null value.
        return "NULL";
    }
    // Converts to a 12-hour clock: hour 0 gives 12 AM, hour 12 gives 12 PM, hour 13 gives 1 PM.
    const int hour12 = value.Hour() % 12 == 0 ? 12 : value.Hour() % 12;
    char buffer[32];
    // Day comes before month: 7 March 2006 14:05:09 prints as 07/03/2006 02:05:09 PM.
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d %s", value.Day(),
                  value.Month(), value.Year(), hour12, value.Minute(), value.Second(),
                  value.Hour() < 12 ? "AM" : "PM");
    return buffer;
}

}  // namespace

std::string VariantToText(const db::Variant& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return "NULL";
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<T, double>) {
                // Sized for %f of any double: the largest finite double prints over 300 digits,
                // and %f always adds six decimals, so 2.5 gives 2.500000.
                char buffer[512];
                std::snprintf(buffer, sizeof buffer, "%f", v);
                return buffer;
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else {
                return DateText(v);
            }
        },
        value);
}

}  // namespace morvax
