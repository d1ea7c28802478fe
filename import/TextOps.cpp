// SPDX-License-Identifier: MIT
// Number reading and trimming for the log extractors.
#include "import/TextOps.h"

#include <climits>

namespace morvax::text {
namespace {
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

// Digits stop being added once the value passes INT_MAX, which keeps it within long long. The sign
// is applied afterwards and the result clamped: "-99999999999" gives INT_MIN, and "" or "abc"
// gives 0.
int Number(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (value <= INT_MAX) {
            value = value * 10 + (s[i] - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// A text of blanks only, or an empty one, gives an empty view.
std::string_view TrimRight(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && IsSpace(s[n - 1])) {
        --n;
    }
    return s.substr(0, n);
}

}  // namespace morvax::text
