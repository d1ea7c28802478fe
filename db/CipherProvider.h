// SPDX-License-Identifier: MIT
// Page encryption of the database files with cached cipher and MAC state.
//
// The engine encrypts every 1 KB page it writes (AES-256-CBC with a fresh IV) and signs it
// (HMAC-SHA1), and checks and decrypts every page it reads. Its stock crypto functions build
// and key a new cipher context and a new MAC context for every page and take a lock for
// every IV; with OpenSSL 3 that setup costs three times the encryption itself. The functions
// installed here compute exactly the same bytes (the file format does not change) but keep
// the keyed contexts per thread and draw IVs from a buffer of random bytes.
#pragma once

namespace morvax::db {

// Installs the faster functions for the connections keyed after this call. Does nothing
// (the stock functions stay) with an engine build whose internal layout is not the one they
// were written for. Safe to call before every keying.
void UseCachedCipherContexts();

// True when the connections keyed now get the faster functions.
[[nodiscard]] bool CachedCipherContextsActive();

}  // namespace morvax::db
