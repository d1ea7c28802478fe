// SPDX-License-Identifier: MIT
// The Jet LIKE matcher and its registration as SQLite's like() function.
#include "db/jet/JetLike.h"

#include <sqlite3.h>

#include <string>
#include <vector>

#include "db/Connection.h"
#include "db/DbError.h"

namespace morvax::db {

namespace {

// Tells whether the pattern holds any of the four characters that make Jet's LIKE differ from a
// plain comparison; ']', '!' and '-' count only inside a bracket list, which needs its '[' first.
bool HasWildcard(std::string_view pattern) {
    for (char c : pattern) {
        if (c == '*' || c == '?' || c == '#' || c == '[') {
            return true;
        }
    }
    return false;
}

// The fast paths compare bytes and fold only ASCII case, so they may run only on a pattern this
// returns true for.
bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

using detail::EqualsNoCase;

// Lower case for ASCII, Latin-1 and Latin Extended-A, the letters of the languages whose
// names and hosts the database holds.
char32_t Fold(char32_t c) {
    // Only A-Z change here, by 32, so "Host" and "HOST" both reach "host".
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    }
    // Latin-1 capitals À (0xC0) to Þ (0xDE) lie 32 below their small letters, e.g. É 0xC9 → é
    // 0xE9; 0xD7 is the multiplication sign and stays.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        return c + 32;
    }
    // In these Latin Extended-A blocks the capital is the even code point of each pair, e.g. Ā
    // 0x100 → ā 0x101.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
        return (c % 2 == 0) ? c + 1 : c;
    }
    // Here the pairs start on an odd code point, so the capital is odd, e.g. Ĺ 0x139 → ĺ 0x13A.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
        return (c % 2 == 1) ? c + 1 : c;
    }
    // Ÿ has its small letter ÿ in Latin-1, outside the paired blocks.
    if (c == 0x178) {
        return 0xFF;
    }
    return c;
}

// Decodes UTF-8, folded. A byte that starts no valid sequence stands for itself (as U+DC80
// and up), so any text can be matched.
void DecodeFolded(std::string_view text, std::vector<char32_t>& out) {
    // The caller's vector is reused across calls, so its old contents must go.
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4;
        // a continuation byte or 0xF8 and up gets 0 and is treated as invalid.
        int length = byte < 0x80           ? 1
                     : (byte >> 5) == 0x6  ? 2
                     : (byte >> 4) == 0xE  ? 3
                     : (byte >> 3) == 0x1E ? 4
                                           : 0;
        char32_t cp = 0;
        // A sequence cut off by the end of the text is invalid too.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        if (valid) {
            // Keeps the payload bits of the lead byte: for length 2 the mask is 0x7F >> 2 = 0x1F,
            // for 3 it is 0x0F, for 4 it is 0x07.
            cp = length == 1 ? byte : byte & (0x7F >> length);
            for (int k = 1; k < length; ++k) {
                auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
                if ((next & 0xC0) != 0x80) {
                    valid = false;
                    break;
                }
                cp = (cp << 6) | (next & 0x3F);
            }
        }
        if (!valid) {
            // Only the single bad byte is consumed, so the bytes after it are tried again as
            // starts of new sequences.
            out.push_back(0xDC00 + byte);
            ++i;
            continue;
        }
        out.push_back(Fold(cp));
        i += static_cast<std::size_t>(length);
    }
}

// One element stands for one unit of the pattern; every kind except Star consumes exactly one text
// character.
enum class Kind { Literal, AnyOne, Digit, Set, Star };

// literal is used only by Literal, and negated, setBegin and setEnd only by Set.
struct Element {
    Kind kind;
    char32_t literal = 0;
    bool negated = false;
    std::size_t setBegin = 0, setEnd = 0;  // ranges [setBegin, setEnd) in Compiled::ranges
};

// All Set elements share one ranges vector, and each addresses its own slice through setBegin and
// setEnd.
struct Compiled {
    std::vector<Element> elements;
    std::vector<std::pair<char32_t, char32_t>> ranges;
};

// Turns the decoded pattern into elements; consecutive stars collapse into one.
void Compile(const std::vector<char32_t>& pattern, Compiled& out) {
    // Cleared because the Compiled object is reused from call to call.
    out.elements.clear();
    out.ranges.clear();
    std::size_t i = 0;
    while (i < pattern.size()) {
        char32_t c = pattern[i];
        if (c == '*') {
            // "a**b" compiles like "a*b", which keeps the backtracking in MatchCompiled to one
            // star at a time.
            if (out.elements.empty() || out.elements.back().kind != Kind::Star) {
                out.elements.push_back({Kind::Star});
            }
            ++i;
        } else if (c == '?') {
            out.elements.push_back({Kind::AnyOne});
            ++i;
        } else if (c == '#') {
            out.elements.push_back({Kind::Digit});
            ++i;
        } else if (c == '[') {
            std::size_t close = i + 1;
            // A ']' right after '[' (or "[!") would close an empty list; Jet reads "[]" as
            // nothing, so the first ']' always closes.
            while (close < pattern.size() && pattern[close] != ']') {
                ++close;
            }
            // Without a ']' the '[' becomes a literal, and the characters after it are compiled
            // one by one as usual.
            if (close == pattern.size()) {
                out.elements.push_back({Kind::Literal, c});
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            bool negated = false;
            // '!' negates only when something follows it, so "[!]" is a list holding '!' and
            // matches that character.
            if (j < close && pattern[j] == '!' && close - j > 1) {
                negated = true;
                ++j;
            }
            if (j == close) {
                i = close + 1;  // "[]" matches the empty string
                continue;
            }
            Element set{Kind::Set};
            set.negated = negated;
            set.setBegin = out.ranges.size();
            while (j < close) {
                char32_t low = pattern[j];
                // A '-' makes a range only with a character after it: "[a-]" holds 'a' and '-'. A
                // reversed "[z-a]" is stored as a..z, and since the pattern was folded, "[A-C]"
                // becomes a..c.
                if (j + 2 < close && pattern[j + 1] == '-') {
                    char32_t high = pattern[j + 2];
                    out.ranges.emplace_back(low <= high ? low : high, low <= high ? high : low);
                    j += 3;
                } else {
                    out.ranges.emplace_back(low, low);
                    ++j;
                }
            }
            set.setEnd = out.ranges.size();
            out.elements.push_back(set);
            i = close + 1;
        } else {
            out.elements.push_back({Kind::Literal, c});
            ++i;
        }
    }
}

// Compares one text character with one non-star element; stars are handled by MatchCompiled and
// never reach the success path here.
bool MatchesOne(const Compiled& compiled, const Element& element, char32_t c) {
    switch (element.kind) {
        case Kind::Literal:
            return element.literal == c;
        case Kind::AnyOne:
            return true;
        case Kind::Digit:
            return c >= '0' && c <= '9';
        case Kind::Set: {
            bool inSet = false;
            // Stops at the first range that holds c.
            for (std::size_t r = element.setBegin; r < element.setEnd && !inSet; ++r) {
                inSet = compiled.ranges[r].first <= c && c <= compiled.ranges[r].second;
            }
            // A negated list matches exactly the characters that are outside all of its ranges.
            return inSet != element.negated;
        }
        case Kind::Star:
            break;
    }
    return false;
}

// Greedy match that, on a mismatch, retries only from the last star one character further:
// each element but '*' takes exactly one character, so an earlier star never needs to give
// back what a later one can take.
bool MatchCompiled(const Compiled& compiled, const std::vector<char32_t>& text) {
    const auto& elements = compiled.elements;
    std::size_t p = 0, t = 0;
    // starElement equal to the element count means no star has been seen, so a mismatch fails
    // outright.
    std::size_t starElement = elements.size(), starText = 0;
    while (t < text.size()) {
        // A star first takes no text at all; the text position where it took over is recorded so
        // it can take more later.
        if (p < elements.size() && elements[p].kind == Kind::Star) {
            starElement = p++;
            starText = t;
        } else if (p < elements.size() && MatchesOne(compiled, elements[p], text[t])) {
            ++p;
            ++t;
        } else if (starElement != elements.size()) {
            p = starElement + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the pattern match the empty rest of the text.
    while (p < elements.size() && elements[p].kind == Kind::Star) {
        ++p;
    }
    return p == elements.size();
}

// SQLite evaluates "X LIKE Y" as like(Y, X), so argv[0] is the pattern and argv[1] the text.
void LikeFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    // The three-argument form is registered only so that LIKE ... ESCAPE fails with this message
    // instead of falling back to SQLite's own like().
    if (argc != 2) {
        sqlite3_result_error(context, "LIKE with ESCAPE is not part of the Jet dialect", -1);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The byte count is read after sqlite3_value_text, so it measures the UTF-8 text just
    // obtained.
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    int patternSize = sqlite3_value_bytes(argv[0]);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    int textSize = sqlite3_value_bytes(argv[1]);
    // A null result for a value that is not NULL means the conversion to text ran out of memory.
    if (pattern == nullptr || text == nullptr) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // No exception may pass back into SQLite's C code; any exception is reported as out of memory.
    try {
        bool match = JetLikeMatch(std::string_view(pattern, static_cast<std::size_t>(patternSize)),
                                  std::string_view(text, static_cast<std::size_t>(textSize)));
        sqlite3_result_int(context, match ? 1 : 0);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

// jet_like_suffix(text, suffix): text LIKE '*' + suffix. NULL when either is NULL, as the
// concatenation and the LIKE would give.
void LikeSuffixFunction(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    int textSize = sqlite3_value_bytes(argv[0]);
    const auto* suffix = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    int suffixSize = sqlite3_value_bytes(argv[1]);
    if (text == nullptr || suffix == nullptr) {
        sqlite3_result_error_nomem(context);
        return;
    }
    try {
        // The SQL order is (text, suffix), and the C++ function takes them the other way round.
        bool match =
            JetLikeSuffixMatch(std::string_view(suffix, static_cast<std::size_t>(suffixSize)),
                               std::string_view(text, static_cast<std::size_t>(textSize)));
        sqlite3_result_int(context, match ? 1 : 0);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

}  // namespace

// An ASCII suffix with no wildcard is a case-insensitive comparison of the text's last bytes:
// suffix "example.org" against "mail.Example.ORG" compares the final 11 bytes. Otherwise the
// function builds "*" + suffix and runs the general matcher.
bool JetLikeSuffixMatch(std::string_view suffix, std::string_view text) {
    if (IsAscii(suffix) && !HasWildcard(suffix)) {
        return suffix.size() <= text.size() &&
               EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
    }
    std::string pattern;
    pattern.reserve(suffix.size() + 1);
    pattern += '*';
    pattern += suffix;
    return JetLikeMatch(pattern, text);
}

bool JetLikeMatch(std::string_view pattern, std::string_view text) {
    // Fast paths for the shapes the reports use, "'*' + localdomain" above all: a suffix, a
    // prefix or the whole text, compared byte by byte. That needs an ASCII pattern only: an
    // ASCII byte is always a whole character, and no letter beyond ASCII folds into one.
    if (IsAscii(pattern)) {
        std::string_view body = pattern;
        // Only one leading and one trailing star are stripped; in "**x" the body "*x" still holds
        // a wildcard and goes to the general path.
        bool leadingStar = !body.empty() && body.front() == '*';
        if (leadingStar) {
            body.remove_prefix(1);
        }
        bool trailingStar = !body.empty() && body.back() == '*';
        if (trailingStar) {
            body.remove_suffix(1);
        }
        // The pattern "*" leaves an empty body with leadingStar set, so the suffix test below
        // compares an empty tail and matches any text.
        if (!HasWildcard(body)) {
            if (leadingStar && trailingStar) {
                if (body.size() > text.size()) {
                    return false;
                }
                // Tries every start position, at a cost of at most text length × body length.
                for (std::size_t i = 0; i + body.size() <= text.size(); ++i) {
                    if (EqualsNoCase(text.substr(i, body.size()), body)) {
                        return true;
                    }
                }
                return false;
            }
            // This one length check serves the suffix, prefix and whole-text cases below.
            if (body.size() > text.size()) {
                return false;
            }
            if (leadingStar) {
                return EqualsNoCase(text.substr(text.size() - body.size()), body);
            }
            if (trailingStar) {
                return EqualsNoCase(text.substr(0, body.size()), body);
            }
            return EqualsNoCase(text, body);
        }
    }
    // thread_local lets each thread reuse the capacity of these buffers across calls without
    // sharing them between threads.
    thread_local std::vector<char32_t> patternChars, textChars;
    thread_local Compiled compiled;
    DecodeFolded(pattern, patternChars);
    DecodeFolded(text, textChars);
    Compile(patternChars, compiled);
    return MatchCompiled(compiled, textChars);
}

// Registering like() under both argument counts replaces SQLite's built-in one on this connection.
// SQLITE_DETERMINISTIC is allowed because the result depends only on the two arguments.
void RegisterJetFunctions(sqlite3* db) {
    for (int argc : {2, 3}) {
        Check(db, sqlite3_create_function_v2(db, "like", argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                             nullptr, LikeFunction, nullptr, nullptr, nullptr));
    }
    // The name is copied into a std::string because the API needs a null-terminated string.
    Check(db, sqlite3_create_function_v2(db, std::string(kLikeSuffixFunction).c_str(), 2,
                                         SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                         LikeSuffixFunction, nullptr, nullptr, nullptr));
}

}  // namespace morvax::db
