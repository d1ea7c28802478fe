// SPDX-License-Identifier: MIT
// The text operations the log extractors are written in. Positions count from 0 and a search
// that finds nothing gives -1; the clamping rules below turn such a -1 into empty values, which
// is how a missing key yields an empty field. All operations work on views: nothing is copied.
#pragma once

#include <cstddef>
#include <string_view>

namespace morvax::text {

using Pos = std::ptrdiff_t;

inline Pos Length(std::string_view s) {
    return static_cast<Pos>(s.size());
}

// Position of the first occurrence of `what`, case-sensitive; -1 if none.
inline Pos Find(std::string_view s, std::string_view what) {
    const auto p = s.find(what);
    return p == std::string_view::npos ? -1 : static_cast<Pos>(p);
}

// True when `what` occurs in `s`.
inline bool Contains(std::string_view s, std::string_view what) {
    return Find(s, what) >= 0;
}

// Position of the last occurrence of `c`; -1 if none.
inline Pos FindLast(std::string_view s, char c) {
    const auto p = s.rfind(c);
    return p == std::string_view::npos ? -1 : static_cast<Pos>(p);
}

// The n characters from p: a negative p counts as 0, a negative n as 0; past the end the
// result is empty or stops at the end.
inline std::string_view Mid(std::string_view s, Pos p, Pos n) {
    if (p < 0) {
        p = 0;
    }
    if (n < 0) {
        n = 0;
    }
    if (p >= Length(s)) {
        return {};
    }
    return s.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(n));
}

// From p to the end (a negative p counts as 0).
inline std::string_view Mid(std::string_view s, Pos p) {
    if (p < 0) {
        p = 0;
    }
    return p >= Length(s) ? std::string_view{} : s.substr(static_cast<std::size_t>(p));
}

// The first n characters; a negative n gives the empty text, an n past the end the whole text.
inline std::string_view Left(std::string_view s, Pos n) {
    return n <= 0 ? std::string_view{} : s.substr(0, static_cast<std::size_t>(n));
}

// The last n characters (clamped like Left).
inline std::string_view Right(std::string_view s, Pos n) {
    if (n <= 0) {
        return {};
    }
    return n >= Length(s) ? s : s.substr(s.size() - static_cast<std::size_t>(n));
}

// The decimal integer at the start of s: optional leading blanks and a sign, then digits;
// 0 when s does not start with one. Values beyond the int range are clamped.
int Number(std::string_view s);

// s without trailing white space (blank, tab, CR, LF, VT, FF).
std::string_view TrimRight(std::string_view s);

}  // namespace morvax::text
