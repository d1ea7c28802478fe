// SPDX-License-Identifier: MIT
// Test seam at the engine: make the Nth data-changing statement fail with a chosen SQLite
// code (a full disk, an I/O error), so callers can check what stays stored and what is said.
#pragma once

#include <sqlite3.h>

namespace morvax::db {

// A write is one run of a statement that changes the file (INSERT, UPDATE, DELETE, DDL, a
// PRAGMA that sets something) through Statement, Recordset, Database::Execute or the named-query
// functions. Reads and transaction statements (BEGIN, SAVEPOINT, RELEASE, ROLLBACK) are not
// writes; COMMIT fails only as `persistent` says. An injected failure throws DbError with `code`
// and SQLite's text for it, and the statement is not run (nothing of it is stored).
struct WriteFault {
    long failAt = 1;         // the first write to fail, counted from 1 since the plan was set
    int code = SQLITE_FULL;  // SQLite result code of the failure
    // true: every later write and every COMMIT fail too, as on a disk that stays full (the
    // open transaction can only be rolled back); false: only write number failAt fails.
    bool persistent = true;
};

}  // namespace morvax::db
