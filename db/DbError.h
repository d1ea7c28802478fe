// SPDX-License-Identifier: MIT
// The one error type of the database engine. Every failing engine operation throws DbError;
// nothing in db/ (jet/, cipher/ and server/ included) reports failure through a return value.
// The rooms above decide what a failure means to the user: store/ tells it through UserPrompts,
// the report plan (query/) leaves the statement to SQLite.
#pragma once

#include <stdexcept>
#include <string>

struct sqlite3;

namespace morvax::db {

// Codes that the engine raises itself. SQLite failures carry SQLite's primary result code
// (SQLITE_FULL = 13, SQLITE_BUSY = 5, ...), which never collides with these.
inline constexpr int kUpdateWithoutEdit = 3020;  // Update with neither AddNew nor Edit
inline constexpr int kNoCurrentRecord = 3021;    // field access at EOF or on an empty set
inline constexpr int kDuplicateKey = 3022;       // a unique index refused the row
inline constexpr int kNotUpdatable = 3027;       // the row set or object is read-only
inline constexpr int kJetSyntaxError = 3075;     // the Jet statement cannot be translated
inline constexpr int kRecordDeleted = 3167;      // the current row was deleted
inline constexpr int kDatabaseExists = 3204;     // the target file of a copy already exists
inline constexpr int kItemNotFound = 3265;       // no field or named query of that name
inline constexpr int kConversionError = 3421;    // a value does not fit the column's type

class DbError : public std::runtime_error {
  public:
    DbError(int code, std::string description);

    [[nodiscard]] int code() const noexcept { return code_; }
    [[nodiscard]] const std::string& description() const noexcept { return description_; }
    // The SQLite extended result code behind the error; 0 when the engine raised it itself.
    [[nodiscard]] int sqliteCode() const noexcept { return sqliteCode_; }
    [[nodiscard]] bool IsDuplicate() const noexcept { return code_ == kDuplicateKey; }
    // True for a failure that the next statement would meet again: the file locked by another
    // program past the busy wait, read-only, gone, full, unreadable or damaged.
    [[nodiscard]] bool IsPersistent() const noexcept;

    // The error for a failed SQLite call on `db` that returned `rc`: a unique or primary key
    // refusal becomes kDuplicateKey, anything else keeps SQLite's primary code; the
    // description is the connection's message (or SQLite's text for the code).
    [[nodiscard]] static DbError FromSqlite(sqlite3* db, int rc);
    // The error for a result code without a connection message (injected faults, opens).
    [[nodiscard]] static DbError FromCode(int rc);

  private:
    int code_;
    int sqliteCode_ = 0;
    std::string description_;
};

// Throws DbError::FromSqlite(db, rc) unless rc is SQLITE_OK.
void Check(sqlite3* db, int rc);

}  // namespace morvax::db
