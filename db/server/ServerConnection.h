// SPDX-License-Identifier: MIT
// Internal: one libpq connection to a shared database on a PostgreSQL server, shared by the
// Database that opened it and the statements prepared on it, and the mapping of the server's
// errors onto the engine's codes.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/DbError.h"

namespace morvax::db::detail {

struct PgResultFree {
    void operator()(PGresult* result) const noexcept { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

// Parameters as text, in the server's input syntax; nullopt is NULL.
using PgParams = std::vector<std::optional<std::string>>;

// The engine error for a failed result: a unique violation is kDuplicateKey (3022), as in the
// file engine; a lost connection, missing rights, a full disk or a deadlock carry the
// corresponding file-engine code so that callers treat them alike (DbError::IsPersistent).
[[nodiscard]] DbError ServerError(const PGresult* result, PGconn* connection);
// The SQLSTATE of a failed result ("23505"), empty when there is none.
[[nodiscard]] std::string SqlState(const PGresult* result);

class ServerConnection {
  public:
    // Connects to `uri`. Throws DbError SQLITE_CANTOPEN with a Spanish reason (server not
    // reachable, user or password refused, no such database) that never shows the password.
    explicit ServerConnection(const std::string& uri);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    [[nodiscard]] PGconn* Handle() const noexcept { return connection_; }
    [[nodiscard]] const std::string& Masked() const noexcept { return masked_; }
    [[nodiscard]] bool IsClosed() const noexcept { return closed_; }
    void MarkClosed() noexcept { closed_ = true; }
    void EnsureOpen() const;

    // Runs one statement with parameters ($1, $2, ...). With `reuse` it is prepared on the
    // server the first time and run as such after. With `guard`, inside a transaction, a
    // failure undoes the statement only and leaves the transaction usable. Returns the result
    // of a successful run; throws DbError otherwise.
    PgResult Run(const std::string& sql, const PgParams& params, bool reuse = false,
                 bool guard = false);
    // Runs one or more statements without parameters. Throws DbError.
    void Exec(std::string_view sql);

    [[nodiscard]] bool InTransaction() const noexcept;
    // Rows changed by the last statement run through Run.
    [[nodiscard]] int Changes() const noexcept { return changes_; }

  private:
    PgResult Check(PGresult* result);

    PGconn* connection_ = nullptr;
    std::string masked_;
    bool closed_ = false;
    int changes_ = 0;
    std::unordered_map<std::string, std::string> prepared_;  // text → server-side name
};

}  // namespace morvax::db::detail
