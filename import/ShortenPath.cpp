// SPDX-License-Identifier: MIT
// Path shortening counted in characters (UTF-8 code points), not bytes.
#include "import/ShortenPath.h"

#include <vector>

namespace morvax {
namespace {

constexpr std::size_t kLimit = 50;
constexpr std::size_t kTailForOddPaths = kLimit - 3;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

std::string ShortenPath(std::string_view path) {
    // Byte offset of every character, plus the end.
    std::vector<std::size_t> at;
    for (std::size_t b = 0; b < path.size(); ++b) {
        if ((static_cast<unsigned char>(path[b]) & 0xC0) != 0x80) {
            at.push_back(b);
        }
    }
    const std::size_t n = at.size();
    at.push_back(path.size());
    if (n < kLimit) {
        return std::string(path);
    }
    auto ch = [&](std::size_t k) { return path[at[k]]; };

    std::size_t i = 0;
    while (i < n && IsSeparator(ch(i))) {
        ++i;
    }
    while (i < n && !IsSeparator(ch(i))) {
        ++i;
    }
    if (i >= n || i + 1 + 3 > kLimit) {
        // No separator after the first component, or a first component that leaves no room:
        // keep the end of the path.
        return "..." + std::string(path.substr(at[n - kTailForOddPaths]));
    }
    std::size_t j = i + (n - kLimit) + 3;
    if (j < n && IsSeparator(ch(j))) {
        ++j;
    }
    while (j < n && !IsSeparator(ch(j))) {
        ++j;
    }
    return std::string(path.substr(0, at[i + 1])) + "..." + std::string(path.substr(at[j]));
}

}  // namespace morvax
