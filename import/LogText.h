// SPDX-License-Identifier: MIT
// Turns the bytes of one log line into the normalised text the extractors read: UTF-8 where the
// bytes are valid UTF-8, Windows-1252 otherwise, lower-cased (ASCII and Latin-1 capitals).
#pragma once

#include <string>
#include <string_view>

namespace morvax {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
[[nodiscard]] bool IsValidUtf8(std::string_view bytes);

// Decodes `bytes` (UTF-8, or Windows-1252 when not valid UTF-8) into UTF-8 in `out`, replacing
// its contents. NUL bytes are kept.
void DecodeLogBytes(std::string_view bytes, std::string& out);

// Decodes as DecodeLogBytes does and lower-cases the result: A-Z and the Latin-1 capitals
// U+00C0-U+00DE (but U+00D7, the multiplication sign) get their small letters. True when
// `bytes` were UTF-8 (plain ASCII included): then `out` differs from them only in case, byte for
// byte, so a position in `out` is the same position in `bytes`.
bool NormalizeLogLine(std::string_view bytes, std::string& out);

}  // namespace morvax
