// SPDX-License-Identifier: MIT
// Spanish number, size and date texts, built by hand so that no locale setting changes them.
#include "printengine/Formatting.h"

#include <cmath>
#include <cstdio>

namespace morvax::printengine {

namespace {

// One decimal with a comma: 12.34 → "12,3".
std::string OneDecimal(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    std::string text(buffer);
    for (char& c : text) {
        if (c == '.') {
            c = ',';
        }
    }
    return text;
}

std::string TwoDigits(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

}  // namespace

std::string FormatInteger(std::int64_t value) {
    // Work on the magnitude as unsigned, so that the most negative value has one too.
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0) {
        out += '-';
    }
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += '.';
        }
        out += digits[i];
    }
    return out;
}

std::string FormatSize(double bytes) {
    if (!std::isfinite(bytes)) {
        return {};
    }
    double magnitude = std::fabs(bytes);
    if (magnitude < 1000) {
        auto whole = static_cast<std::int64_t>(std::llround(bytes));
        return FormatInteger(whole) + (whole == 1 ? " byte" : " bytes");
    }
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
    double scaled = bytes / 1000;
    int unit = 0;
    // Move up while the rounded text would read 1000,0 or more.
    while (unit < 4 && std::fabs(scaled) >= 999.95) {
        scaled /= 1000;
        ++unit;
    }
    return OneDecimal(scaled) + " " + kUnits[unit];
}

std::string FormatShare(double part, double whole) {
    double share = whole == 0 ? 0.0 : part * 100.0 / whole;
    return OneDecimal(share) + " %";
}

std::string FormatDateTime(const DateTime& value) {
    if (!value.IsValid()) {
        return {};
    }
    return FormatDate(value) + " " + TwoDigits(value.Hour()) + ":" + TwoDigits(value.Minute()) +
           ":" + TwoDigits(value.Second());
}

std::string FormatDate(const DateTime& value) {
    if (!value.IsValid()) {
        return {};
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", value.Day(), value.Month(),
                  value.Year());
    return buffer;
}

}  // namespace morvax::printengine
