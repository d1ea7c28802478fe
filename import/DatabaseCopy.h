// SPDX-License-Identifier: MIT
// Moving up from a desktop file to a shared database: every message with its recipients and
// every local domain of the file go into the server database. Checksums make it idempotent:
// a message the server holds already is counted repeated and left as it is.
#pragma once

#include <functional>

namespace morvax {

namespace db {
class Database;
}

struct CopyTotals {
    long long copied = 0;    // messages stored in the server database
    long long repeated = 0;  // messages it held already
    long long localDomainsAdded = 0;
};

// Copies `file` into `server`, a message batch at a time; `progress` (if any) hears the
// messages read so far after each batch. Throws db::DbError; the batches stored before a
// failure stay (copying again goes on where it stopped).
[[nodiscard]] CopyTotals CopyMessages(db::Database& file, db::Database& server,
                                      const std::function<void(long long)>& progress = {});

}  // namespace morvax
