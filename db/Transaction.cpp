// SPDX-License-Identifier: MIT
// Transaction and savepoint guards.
#include "db/Transaction.h"

#include <sqlite3.h>

#include "db/Database.h"
#include "db/DbError.h"

namespace morvax::db {

Transaction::Transaction(Database& db) : db_(db) {
    db_.Begin();
}

Transaction::~Transaction() {
    if (!committed_) {
        db_.Rollback();
    }
}

void Transaction::Commit() {
    db_.Commit();
    committed_ = true;
}

// Savepoints of one name nest: ROLLBACK TO and RELEASE address the innermost one, which is
// the guard's own as long as the guards live on the stack.
Savepoint::Savepoint(Database& db) : db_(db) {
    if (!db_.InTransaction()) {
        db_.Begin();
        ownsTransaction_ = true;
    }
    try {
        db_.ExecuteNative("SAVEPOINT morvax_savepoint");
    } catch (...) {
        if (ownsTransaction_) {
            db_.Rollback();
        }
        throw;
    }
}

Savepoint::~Savepoint() {
    if (released_ || !db_.IsOpen()) {
        return;
    }
    if (ownsTransaction_) {
        db_.Rollback();
        return;
    }
    if (db_.IsServer()) {
        try {
            db_.ExecuteNative("ROLLBACK TO morvax_savepoint; RELEASE morvax_savepoint");
        } catch (const DbError&) {
            // The connection is gone, and the transaction with it.
        }
        return;
    }
    sqlite3_exec(db_.Handle(), "ROLLBACK TO morvax_savepoint; RELEASE morvax_savepoint", nullptr,
                 nullptr, nullptr);
}

void Savepoint::Release() {
    db_.ExecuteNative("RELEASE morvax_savepoint");
    if (ownsTransaction_) {
        db_.Commit();
    }
    released_ = true;
}

}  // namespace morvax::db
