// SPDX-License-Identifier: MIT
// Internal: the state of one open SQLite connection, shared by the Database that opened it and
// by the statements and row sets prepared on it (so none of them outlives the handle).
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/FaultHook.h"

namespace morvax::db::detail {

enum class Affinity { Text, Integer, Real, Numeric, Blob };

struct ColumnInfo {
    std::string name;
    std::string declType;
    Affinity affinity = Affinity::Blob;
    bool isDate = false;
};

// How the fields of a row set map onto its cursor's columns and its base table's columns.
struct FieldLayout {
    std::vector<std::string> names;
    std::vector<int> cursorColumns;
    std::vector<bool> isDate;
    std::vector<int> tableColumns;  // -1 when the field is no column of the base table
};

struct TableInfo {
    std::string name;  // as stored in the schema
    bool isView = false;
    bool autoincrement = false;
    int rowidAlias = -1;  // index of the INTEGER PRIMARY KEY column, or -1
    std::vector<ColumnInfo> columns;

    // What the row sets run on this table, built once: the importer opens a table-mode set on
    // emails and rcpts for every message.
    std::string selectSql;  // table mode: "SELECT rowid, * ..." (a view: "SELECT * ...")
    std::string countSql;
    std::string nextIdSql;  // the next auto-number, when there is a rowid alias
    std::string deleteSql;  // by rowid
    std::shared_ptr<const FieldLayout> tableLayout;

    // Index of the column named `name` (case-insensitive), or -1.
    [[nodiscard]] int Find(std::string_view columnName) const;
    // "INSERT INTO t (columns...) VALUES (?1, ...)" for the columns whose bits are set in
    // `columns`, numbered in column order. Cached for tables of up to 64 columns.
    [[nodiscard]] std::string InsertSql(const std::vector<bool>& columns) const;

  private:
    mutable std::unordered_map<std::uint64_t, std::string> insertSql_;
};

[[nodiscard]] Affinity AffinityOf(std::string_view declType);
// ASCII letters in lower case, every other byte as it is: how SQLite folds names and NOCASE
// texts.
[[nodiscard]] constexpr char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
[[nodiscard]] bool EqualsNoCase(std::string_view a, std::string_view b);
// `name` as an SQLite identifier in double quotes.
[[nodiscard]] std::string QuoteIdentifier(std::string_view name);

class Connection {
  public:
    explicit Connection(sqlite3* handle) noexcept : handle_(handle) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    [[nodiscard]] sqlite3* Handle() const noexcept { return handle_; }
    [[nodiscard]] bool IsClosed() const noexcept { return closed_; }
    // Called by Database::Close: no new work is accepted; the handle closes when the last
    // statement prepared on it is finalized.
    void MarkClosed() noexcept;
    // Throws a misuse error when the database was closed under the caller.
    void EnsureOpen() const;

    // A prepared statement for `sql`, reused from the cache when one is idle. Throws DbError.
    [[nodiscard]] sqlite3_stmt* Acquire(const std::string& sql);
    // Hands a statement from Acquire back, reset and with its bindings cleared.
    void Release(const std::string& sql, sqlite3_stmt* statement) noexcept;

    // Column layout of a table or view, cached until the schema changes. Throws DbError
    // (SQLITE_ERROR, "no such table") when there is no such object.
    [[nodiscard]] std::shared_ptr<const TableInfo> Table(std::string_view name);

    // How long a statement waits for a lock another connection holds; zero fails at once with
    // SQLITE_BUSY. Throws DbError.
    void SetBusyTimeout(std::chrono::milliseconds timeout);

    // The fault seam: called before every step of a data-changing statement and before every
    // COMMIT; throws the planned error when the plan says so.
    void BeforeWrite();
    void BeforeCommit();
    void SetWriteFault(std::optional<WriteFault> plan) noexcept;
    [[nodiscard]] long WritesSeen() const noexcept { return writesSeen_; }

  private:
    [[nodiscard]] int SchemaVersion();
    static int WaitForLock(void* connection, int attempts) noexcept;

    sqlite3* handle_;
    bool closed_ = false;
    std::unordered_multimap<std::string, sqlite3_stmt*> idle_;
    std::unordered_map<std::string, std::shared_ptr<const TableInfo>>
        tables_;  // key: lower-case name
    int tablesSchemaVersion_ = -1;
    std::chrono::milliseconds busyTimeout_{0};
    std::chrono::steady_clock::time_point busySince_;
    std::optional<WriteFault> fault_;
    long writesSeen_ = 0;
    bool faultTripped_ = false;
};

}  // namespace morvax::db::detail
