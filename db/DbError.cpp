// SPDX-License-Identifier: MIT
// Mapping of SQLite result codes onto the engine's error codes.
#include "db/DbError.h"

#include <sqlite3.h>

#include <utility>

namespace morvax::db {

DbError::DbError(int code, std::string description)
    : std::runtime_error(description), code_(code), description_(std::move(description)) {}

DbError DbError::FromSqlite(sqlite3* db, int rc) {
    int extended = rc;
    std::string message;
    if (db != nullptr) {
        // The extended code tells a unique refusal apart from NOT NULL or CHECK failures.
        int dbExtended = sqlite3_extended_errcode(db);
        // Taken only when its low byte equals rc's, so an error left on the connection by another
        // call cannot relabel this one: rc 19 (SQLITE_CONSTRAINT) with 2067
        // (SQLITE_CONSTRAINT_UNIQUE) keeps 2067.
        if ((dbExtended & 0xff) == (rc & 0xff)) {
            extended = dbExtended;
        }
        message = sqlite3_errmsg(db);
    } else {
        message = sqlite3_errstr(rc);
    }
    // The primary code is the low byte (2067 & 0xff = 19); only unique and primary key refusals
    // are replaced by kDuplicateKey.
    int code = extended & 0xff;
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY) {
        code = kDuplicateKey;
    }
    DbError error(code, std::move(message));
    error.sqliteCode_ = extended;
    return error;
}

DbError DbError::FromCode(int rc) {
    // No duplicate mapping here: an extended rc keeps only its low byte in code and its full value
    // in sqliteCode.
    DbError error(rc & 0xff, sqlite3_errstr(rc));
    error.sqliteCode_ = rc;
    return error;
}

bool DbError::IsPersistent() const noexcept {
    // Decided on code_ alone, so kDuplicateKey and the engine's own codes in the 3000s never count
    // as persistent.
    switch (code_) {
        case SQLITE_PERM:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_READONLY:
        case SQLITE_IOERR:
        case SQLITE_CORRUPT:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_NOTADB:
            return true;
        default:
            return false;
    }
}

void Check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) {
        throw DbError::FromSqlite(db, rc);
    }
}

}  // namespace morvax::db
