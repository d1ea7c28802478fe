// SPDX-License-Identifier: MIT
// Page encryption of the database files with cached cipher and MAC state.
//
// The engine encrypts every page it writes (AES-256-CBC with a fresh IV) and signs it
// (HMAC-SHA1), and checks and decrypts every page it reads. Its stock crypto functions build
// and key a new cipher context and a new MAC context for every page and take a lock for
// every IV. The functions installed here compute exactly the same bytes (the file format does
// not change) but keep the keyed contexts per thread and draw IVs from a buffer of random
// bytes: with 4 KB pages, reading a large file for the reports takes about an eighth less
// CPU, an import a few percent less.
//
// They take the place of four entries of the engine's table of crypto functions, a structure
// its installed header does not declare. They are installed only when the table is, entry by
// entry, the one the engine's own OpenSSL backend fills (SQLCipher 3.4.1, on SQLite 3.15.2),
// and when the stock functions in those entries give the answers OpenSSL gives; in any other
// case the engine keeps its own functions, and the files are the same either way.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace morvax::db {

// Installs the faster functions, once for the process, when the checks above pass; the
// connections keyed after this call use them. Safe to call before every keying.
void UseCachedCipherContexts();

// True when the connections keyed now get the faster functions.
[[nodiscard]] bool CachedCipherContextsActive();

namespace detail {

// The engine's table of crypto functions: twenty entries, in its order.
inline constexpr std::size_t kProviderEntries = 20;
using ProviderFunction = void (*)();
using ProviderTable = std::array<ProviderFunction, kProviderEntries>;

// The table as the engine's OpenSSL backend fills it; nullopt with an engine of another
// version, or built with another backend (it has no such function then).
[[nodiscard]] std::optional<ProviderTable> StockOpenSslTable();

// True when every entry of `table` is the function the engine's OpenSSL backend puts in that
// place, inside the engine's own library: the only table whose entries may be replaced.
[[nodiscard]] bool IsStockOpenSslTable(const ProviderTable& table);

}  // namespace detail

}  // namespace morvax::db
