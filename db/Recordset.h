// SPDX-License-Identifier: MIT
// A row set in the manner of DAO: opened on a table (table mode) or on a Jet SELECT (dynamic
// set), walked with MoveFirst/MoveNext/MoveLast, read and written field by field. Every
// failure throws DbError; destroying or closing the set never throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/Statement.h"
#include "db/Variant.h"
#include "platform/DateTime.h"

namespace morvax::db {

class Database;

namespace detail {
class Connection;
struct FieldLayout;
struct TableInfo;
}  // namespace detail

class Recordset {
  public:
    Recordset() = default;
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Table mode: every row of the table in storage order, updatable (a view opens read-only).
    // Throws DbError for an unknown name.
    [[nodiscard]] static Recordset OpenTable(Database& db, std::string_view table);
    // Dynamic set on a Jet SELECT. Updatable when it reads one table without join, grouping or
    // DISTINCT; otherwise read-only (kNotUpdatable on writes). Throws DbError for a statement
    // that cannot be translated or that SQLite refuses.
    [[nodiscard]] static Recordset OpenQuery(Database& db, std::string_view jetSql);

    [[nodiscard]] bool IsOpen() const noexcept { return open_; }
    // Never throws; a pending AddNew or Edit is dropped.
    void Close() noexcept;

    // Non-zero exactly when the set has a row. Table mode: the rows of the table; dynamic set:
    // the rows reached so far less the rows deleted through the set (as DAO's dynaset count).
    [[nodiscard]] long RecordCount();
    // True past the last row, and on an empty set.
    [[nodiscard]] bool IsEOF();
    void MoveFirst();
    void MoveNext();
    void MoveLast();

    [[nodiscard]] int FieldCount() const noexcept;
    // Throws std::out_of_range for an index outside 0 .. FieldCount() - 1.
    [[nodiscard]] const std::string& FieldName(int index) const;
    // The field of the current row (or of the row being added or edited). Names compare
    // case-insensitively. Throws kItemNotFound for an unknown name, kNoCurrentRecord at EOF,
    // kRecordDeleted on a row deleted through the set.
    [[nodiscard]] Variant GetField(std::string_view name);

    // Starts a new row. Its auto-numbered column (INTEGER PRIMARY KEY AUTOINCREMENT, such as
    // emails.email_id) can be read at once: the number is reserved now and stored by Update.
    void AddNew();
    // Starts changing the current row.
    void Edit();
    // Sets a field of the row being added or edited; text is converted to the column's type
    // (ValueConversion.h: blank text is NULL in a numeric column). Throws kUpdateWithoutEdit
    // outside AddNew/Edit, kConversionError for text that is not a number or date.
    void SetField(std::string_view name, const Variant& value);
    void SetField(std::string_view name, std::string_view text) {
        SetField(name, Variant(std::string(text)));
    }
    void SetField(std::string_view name, const std::string& text) { SetField(name, Variant(text)); }
    void SetField(std::string_view name, const char* text) {
        SetField(name, Variant(std::string(text)));
    }
    void SetField(std::string_view name, const DateTime& value) { SetField(name, Variant(value)); }
    // Stores the row begun by AddNew or Edit. A duplicate in a unique index throws
    // kDuplicateKey; after any failure the row stays pending, to be fixed or dropped.
    void Update();
    void CancelUpdate() noexcept;
    // Deletes the current row; the caller moves on with MoveNext.
    void Delete();

  private:
    enum class EditMode { None, AddNew, Edit };

    static Recordset Start(Database& db, Statement cursor, bool tableMode,
                           std::shared_ptr<const detail::TableInfo> table,
                           std::shared_ptr<const detail::FieldLayout> layout);
    void EnsureStarted();
    void RequireUpdatable() const;
    [[nodiscard]] int FieldIndex(std::string_view name) const;
    [[nodiscard]] int TableColumnOf(int field) const;
    void StepCursor();

    std::shared_ptr<detail::Connection> core_;
    Statement cursor_;
    bool open_ = false;
    bool tableMode_ = false;
    // Set when the rows can be written; the cursor then reads the rowid as column 0.
    std::shared_ptr<const detail::TableInfo> table_;
    std::shared_ptr<const detail::FieldLayout> layout_;

    bool started_ = false;
    bool cursorDone_ = false;  // the cursor ran out (SQLite would restart it on a next step)
    bool eof_ = false;
    bool deleted_ = false;
    std::vector<Variant> current_;
    std::int64_t currentRowid_ = 0;
    long reached_ = 0;  // rows reached in the current pass
    long maxReached_ = 0;
    long deletedCount_ = 0;

    EditMode mode_ = EditMode::None;
    std::vector<std::optional<Variant>> pending_;  // per field of the base table
    std::optional<std::int64_t> reservedId_;
};

}  // namespace morvax::db
