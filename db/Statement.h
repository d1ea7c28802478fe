// SPDX-License-Identifier: MIT
// A prepared SQLite statement: the fast path for bulk writes (the importer binds and runs the
// same INSERT for every message). Move-only; finalized by its destructor. Throws DbError.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "db/Variant.h"
#include "platform/DateTime.h"

namespace morvax::db {

class Database;

namespace detail {
class Connection;
class ServerStatement;
}  // namespace detail

class Statement {
  public:
    Statement();
    // Prepares SQLite SQL as it stands (one statement; Jet text goes through TranslateJet
    // first). Throws DbError when SQLite refuses it. On a server database the statement is
    // the server's SQL, with the same parameter forms; the server checks it when it runs.
    Statement(Database& db, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Internal: a statement taken from the connection's cache, handed back when destroyed.
    [[nodiscard]] static Statement Cached(const std::shared_ptr<detail::Connection>& core,
                                          const std::string& sql);
    // Internal: prepares the first statement of `sql` and removes it from the front of `sql`;
    // an unprepared Statement when only blanks or comments remain. Throws DbError.
    [[nodiscard]] static Statement PrepareFirst(const std::shared_ptr<detail::Connection>& core,
                                                std::string_view& sql);

    // Parameters are numbered from 1, as in SQLite. Each returns *this for chaining.
    Statement& BindText(int index, std::string_view text);
    // Binds without copying: `text` must stay unchanged until the statement has been executed
    // or reset and bound again. For hot inserts whose values outlive the call.
    Statement& BindTextInPlace(int index, std::string_view text);
    Statement& BindInt(int index, std::int64_t value);
    Statement& BindDouble(int index, double value);
    Statement& BindNull(int index);
    // NULL for an empty optional.
    Statement& BindOptionalText(int index, std::optional<std::string_view> text);
    // The date value (days since 30 December 1899); NULL for an invalid date-time.
    Statement& BindDate(int index, const DateTime& value);
    // Decimal text for a numeric column: blank text is NULL, an integer is bound as an
    // integer, a decimal fraction as a double; any other text (a size logged as "12a") is bound
    // as NULL, as an absent value would be.
    Statement& BindNumber(int index, std::string_view text);
    Statement& BindVariant(int index, const Variant& value);
    // Index of a named parameter (":name", "?NNN"); throws DbError kItemNotFound.
    [[nodiscard]] int ParameterIndex(std::string_view name) const;

    // Runs one step: true when a row is ready, false when the statement is done. On an error
    // the statement is reset (bindings kept) and DbError is thrown; a duplicate in a unique
    // index is kDuplicateKey.
    bool Step();
    // Steps to the end and resets, keeping the bindings for the next run. Returns the rows
    // changed.
    int Execute();
    // Execute for an insert into a table whose unique index may refuse the row: false when it
    // refused it as a duplicate (kDuplicateKey), true when the row went in. Any other failure
    // throws DbError.
    bool ExecuteUnlessDuplicate();
    void Reset() noexcept;
    void ClearBindings() noexcept;

    [[nodiscard]] int ColumnCount() const;
    [[nodiscard]] std::string_view ColumnName(int column) const;
    [[nodiscard]] bool ColumnIsNull(int column) const;
    [[nodiscard]] std::int64_t ColumnInt(int column) const;
    [[nodiscard]] double ColumnDouble(int column) const;
    // Valid until the next step or reset.
    [[nodiscard]] std::string_view ColumnText(int column) const;
    // The column as a Variant; a column declared DATETIME gives a date-time.
    [[nodiscard]] Variant ColumnValue(int column) const;

    // True for statements that change nothing (reads, and BEGIN/COMMIT/SAVEPOINT/...): they
    // are not writes for the fault seam.
    [[nodiscard]] bool IsReadOnly() const noexcept { return readOnly_; }
    [[nodiscard]] bool IsPrepared() const noexcept {
        return statement_ != nullptr || server_ != nullptr;
    }
    // The SQLite statement; nullptr on a server database.
    [[nodiscard]] sqlite3_stmt* Handle() const noexcept { return statement_; }

  private:
    void Adopt(const std::shared_ptr<detail::Connection>& core, sqlite3_stmt* statement);
    void CheckBind(int rc);
    Statement& BindServerValue(
        int index, const std::variant<std::monostate, std::int64_t, double, std::string>& value);
    void Free() noexcept;

    std::shared_ptr<detail::Connection> core_;
    sqlite3_stmt* statement_ = nullptr;
    std::unique_ptr<detail::ServerStatement> server_;
    std::string cacheKey_;
    bool cached_ = false;
    bool readOnly_ = true;
};

}  // namespace morvax::db
