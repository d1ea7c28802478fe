// SPDX-License-Identifier: MIT
// Scope guards for transactions: whatever is not committed (released) when the guard goes
// out of scope is rolled back, also when an exception leaves the scope.
#pragma once

namespace morvax::db {

class Database;

// BEGIN IMMEDIATE (Database::Begin): the write lock is taken at once, so a later write cannot
// fail on a lock that another connection took in between, and on the file now at the
// database's path. Throws DbError (SQLITE_BUSY past the timeout).
class Transaction {
  public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws DbError; the transaction then stays open and the destructor rolls it back.
    void Commit();
    [[nodiscard]] bool IsCommitted() const noexcept { return committed_; }

  private:
    Database& db_;
    bool committed_ = false;
};

// A savepoint: nests inside a transaction (one message inside an import batch); outside one
// it begins a transaction of its own as Transaction does (the write lock, on the file now at
// the path), which Release commits. Release keeps the work, anything else undoes it.
class Savepoint {
  public:
    explicit Savepoint(Database& db);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    // Throws DbError; the savepoint then stays open and the destructor undoes it.
    void Release();

  private:
    Database& db_;
    bool ownsTransaction_ = false;
    bool released_ = false;
};

}  // namespace morvax::db
