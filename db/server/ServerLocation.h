// SPDX-License-Identifier: MIT
// A database location is a file path or, for a shared database, a PostgreSQL connection URI
// ("postgresql://user@host:port/dbname?..." or "postgres://..."). Everything the URI leaves
// out comes from libpq's usual sources: the PG* environment, ~/.pgpass, the service file.
#pragma once

#include <string>
#include <string_view>

namespace morvax::db {

// True when `location` names a PostgreSQL server rather than a file.
[[nodiscard]] bool IsServerLocation(std::string_view location);

// The location fit to be shown or written to a log: a password in the user part
// ("user:secret@") or among the parameters ("password=secret") is replaced by "****".
// A file path comes back as it is.
[[nodiscard]] std::string MaskedLocation(std::string_view location);

}  // namespace morvax::db
