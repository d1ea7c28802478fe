// SPDX-License-Identifier: MIT
// A connection to one SQLCipher database file, opened with a Jet-style connect text
// (";PWD=password"). Every failure throws DbError; the handle is move-only and closes itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/FaultHook.h"

struct sqlite3;

namespace morvax::db {

namespace detail {
class Connection;
class ServerConnection;
}  // namespace detail

// How long a statement waits for a lock held by another connection (the print engine's reads,
// the import's commits) before it fails with SQLITE_BUSY.
inline constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};

struct OpenOptions {
    std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout;
    // For readers such as the print engine; the program's own connection is never read-only.
    bool readOnly = false;
};

// The password of a connect text such as ";PWD=secret" (keys compare case-insensitively, the
// value runs to the next ';'); empty when the text has none.
[[nodiscard]] std::string PasswordFromConnect(std::string_view connect);

class Database {
  public:
    Database() = default;
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file for reading and writing, shared with other connections. The key
    // is checked by reading the schema. Throws DbError, leaving the object closed and the file
    // untouched, when the file is missing (SQLITE_CANTOPEN; it is never created), not a
    // database or the password is wrong (SQLITE_NOTADB), read-only (SQLITE_READONLY) or locked
    // by another connection past the busy timeout (SQLITE_BUSY). An open database is closed
    // first.
    // A server location (ServerLocation.h: "postgresql://...") connects to that database
    // instead; the connect text is not used then (the password, if any, is in the URI or in
    // libpq's own sources). A server that cannot be reached, refuses the user or has no such
    // database throws SQLITE_CANTOPEN with the reason in Spanish.
    void Open(const std::filesystem::path& path, std::string_view connect,
              const OpenOptions& options = {});
    // Creates a new empty database file keyed from `connect`, readable and writable by its
    // owner only (0600), and opens it. Throws DbError kDatabaseExists when something already
    // exists at `path`; on any failure no file is left there.
    [[nodiscard]] static Database Create(const std::filesystem::path& path,
                                         std::string_view connect);

    // True when the file now at Path() is not the one this connection has open: a compaction
    // (of this process or another) renamed its copy over it, or the file was moved or removed.
    // The answer can change at any moment unless the write lock is held (Begin). False when
    // closed.
    [[nodiscard]] bool FileReplaced() const noexcept;
    // Opens Path() again with the connect text and options of the last open, in place of this
    // connection: statements and row sets prepared on the old one are closed (using them
    // throws a misuse error). Throws DbError as Open does, leaving the connection as it was.
    void Reopen();
    // Different after each open (Open, Create, Reopen): a statement prepared under another
    // value belongs to a connection that is closed now.
    [[nodiscard]] std::uint64_t Generation() const noexcept { return generation_; }

    // True when the database is a shared one on a PostgreSQL server.
    [[nodiscard]] bool IsServer() const noexcept { return server_ != nullptr; }
    // The server connection; throws DbError when the database is no server one or closed.
    [[nodiscard]] const std::shared_ptr<detail::ServerConnection>& Server() const;

    // Releases the file (a row set or statement still alive keeps the handle until it goes).
    void Close() noexcept;
    [[nodiscard]] bool IsOpen() const noexcept;
    [[nodiscard]] const std::filesystem::path& Path() const noexcept { return path_; }
    // The connect text the file was opened with, for a second connection to the same file.
    [[nodiscard]] const std::string& ConnectText() const noexcept { return connect_; }

    // Runs one Jet statement that yields no rows, translated to SQLite (JetDialect.h).
    void Execute(std::string_view jetSql);
    // Runs SQLite SQL as it stands, several statements allowed.
    void ExecuteNative(std::string_view sql);

    // BEGIN IMMEDIATE / COMMIT / ROLLBACK. Prefer the Transaction guard (Transaction.h).
    // Begin waits up to the busy timeout for the write lock (SQLITE_BUSY after it). Holding
    // the lock, it makes sure the connection's file is still the file at Path(): when a
    // compaction replaced it meanwhile, it rolls back, reopens the path (Reopen: Generation
    // changes) and begins there, so nothing is ever written into a file that has lost its
    // name.
    void Begin();
    // Begin without waiting: false, with no transaction open, when another connection holds
    // the write lock.
    [[nodiscard]] bool TryBegin();
    void Commit();
    void Rollback() noexcept;
    [[nodiscard]] bool InTransaction() const noexcept;

    [[nodiscard]] std::int64_t LastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    [[nodiscard]] int Changes() const;

    // Test seam (FaultHook.h): from now on the writes are counted and fail as planned;
    // nullopt switches it off. Belongs to this connection only.
    void SetWriteFault(std::optional<WriteFault> plan);
    // Writes counted since the plan was set.
    [[nodiscard]] long WritesSeen() const;

    // The raw handle, for code that talks to SQLite directly; nullptr when closed.
    [[nodiscard]] sqlite3* Handle() const noexcept;
    // Shared state for statements and row sets; throws DbError when closed.
    [[nodiscard]] const std::shared_ptr<detail::Connection>& Core() const;

  private:
    void Adopt(std::shared_ptr<detail::Connection> core, const std::filesystem::path& path,
               std::string_view connect, const OpenOptions& options);

    std::shared_ptr<detail::Connection> core_;
    std::shared_ptr<detail::ServerConnection> server_;
    std::filesystem::path path_;
    std::string connect_;
    OpenOptions options_;
    std::uint64_t generation_ = 0;
};

}  // namespace morvax::db
