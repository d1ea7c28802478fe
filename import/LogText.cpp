// SPDX-License-Identifier: MIT
// Line decoding and lower-casing. Almost every log line is plain ASCII, so that case is a
// single pass; the UTF-8 check and the Windows-1252 table only run for the rare other lines.
#include "import/LogText.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvax {
namespace {

// Windows-1252 code points for bytes 0x80-0x9F; the five unassigned bytes map to the C1
// control of the same number, as the platform's own conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool IsLatin1Capital(std::uint32_t cp) {
    return cp >= 0xC0 && cp <= 0xDE && cp != 0xD7;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) {
            return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
            return false;
        }
        i += len;
    }
    return true;
}

void DecodeLogBytes(std::string_view bytes, std::string& out) {
    if (IsValidUtf8(bytes)) {
        out.assign(bytes);
        return;
    }
    out.clear();
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else if (c < 0xA0) {
            AppendUtf8(out, kCp1252High[c - 0x80]);
        } else {
            AppendUtf8(out, c);
        }
    }
}

// Lower-cases ASCII sixteen bytes at a time (eight without SSE2). False (with `out`
// undefined) as soon as a byte outside ASCII shows up, so that the caller takes the decoding
// path.
static bool LowerAsciiFast(std::string_view bytes, std::string& out) {
    out.resize(bytes.size());
    const char* in = bytes.data();
    char* dst = out.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i upperA = _mm_set1_epi8('A' - 1);
    const __m128i upperZ = _mm_set1_epi8('Z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (_mm_movemask_epi8(x) != 0) {
            return false;
        }
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(x, upperA), _mm_cmplt_epi8(x, upperZ));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_or_si128(x, _mm_and_si128(upper, caseBit)));
    }
#endif
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t x;
        std::memcpy(&x, in + i, 8);
        if ((x & kHigh) != 0) {
            return false;
        }
        // High bit of each byte: set where the byte is >= 'A', and where it is > 'Z'.
        const std::uint64_t geA = x + kOnes * (0x80 - 'A');
        const std::uint64_t gtZ = x + kOnes * (0x7F - 'Z');
        const std::uint64_t upper = geA & ~gtZ & kHigh;
        x |= upper >> 2;  // 0x80 >> 2 is the 0x20 between capitals and small letters
        std::memcpy(dst + i, &x, 8);
    }
    for (; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(in[i]) >= 0x80) {
            return false;
        }
        dst[i] = LowerAscii(in[i]);
    }
    return true;
}

bool NormalizeLogLine(std::string_view bytes, std::string& out) {
    if (LowerAsciiFast(bytes, out)) {
        return true;
    }
    DecodeLogBytes(bytes, out);
    const bool utf8 = out.size() == bytes.size() && out == bytes;
    // In UTF-8 the Latin-1 capitals are C3 80-C3 9E; their small letters are 0x20 further on.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            out[i] = LowerAscii(out[i]);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            const auto next = static_cast<unsigned char>(out[i + 1]);
            if (IsLatin1Capital(0x40u + next)) {
                out[i + 1] = static_cast<char>(next + 0x20);
            }
            ++i;
        }
    }
    return utf8;
}

}  // namespace morvax
