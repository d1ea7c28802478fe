// SPDX-License-Identifier: MIT
// Puts complete messages into the database: one emails row and one rcpts row per delivered
// recipient, all of them or none. Messages are committed in batches (a few hundred
// milliseconds of work, and at the end of every file), so a crash loses at most the last
// batch, which importing the same log again stores (the checksum makes import idempotent).
// Each batch is written to the file then at the database's path: when a compaction in another
// process replaced it, the connection and its statements move to the new file first.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "db/Database.h"
#include "db/Statement.h"
#include "import/MessageRecord.h"
#include "import/ServerMessageWriter.h"

namespace morvax {

enum WriteResult { WRITE_FAILED = 0, WRITE_STORED = 1, WRITE_DUPLICATE = 2 };

class MessageStoreWriter {
  public:
    static constexpr std::chrono::milliseconds kBatchTime{250};
    // How long the write lock stays free after a commit before the next batch takes it: the
    // lock has no queue, and a deletion or compaction waiting for it (which tries every
    // millisecond) would otherwise never find it free during a long import.
    static constexpr std::chrono::milliseconds kLockRelease{2};
    // Page cache of the connection while importing.
    static constexpr int kCacheKiB = 8 * 1024;

    // Prepares the inserts on `db`, which must stay open while the writer lives (it may be
    // reopened on a new file at a batch's start). Throws db::DbError when the statements
    // cannot be prepared (a file without the tables).
    explicit MessageStoreWriter(db::Database& db, std::chrono::milliseconds batchTime = kBatchTime);
    // Commits what is still open; a failure there is swallowed (the messages are then lost
    // as in a crash, and the next import of the log stores them).
    ~MessageStoreWriter();
    MessageStoreWriter(const MessageStoreWriter&) = delete;
    MessageStoreWriter& operator=(const MessageStoreWriter&) = delete;

    // WRITE_STORED when every row went in, WRITE_DUPLICATE when the checksum is already stored
    // (nothing written). Any other failure throws db::DbError, with nothing of the message
    // left behind.
    [[nodiscard]] WriteResult Write(const MessageRecord& message);

    // True when the open batch has run for the batch time.
    [[nodiscard]] bool CommitDue() const;
    // Makes the open batch durable. On failure the batch is rolled back, its messages count
    // as lost (TakeLost) and db::DbError is thrown.
    void Commit();
    // Messages reported stored whose batch was lost since the last call (a failed commit, or a
    // failure after which the engine rolled the whole transaction back).
    [[nodiscard]] long long TakeLost();
    // Messages reported stored that the server then found stored already (another importer
    // took them first), since the last call. Always none on a database file, which answers
    // at once.
    [[nodiscard]] ServerMessageWriter::Repeated TakeRepeated();

  private:
    // The page cache and the statements, on the connection `db_` has now.
    void Prepare();
    // Takes the write lock for a new batch, on the file now at the path.
    void BeginBatch();
    void NoteRolledBack();
    void RemovePartial(std::int64_t emailId);

    db::Database& db_;
    // On a server database the messages go through this one instead.
    std::unique_ptr<ServerMessageWriter> server_;
    std::chrono::milliseconds batchTime_;
    std::chrono::steady_clock::time_point batchStart_;
    std::optional<std::chrono::steady_clock::time_point> lastCommit_;
    long long uncommitted_ = 0;
    long long lost_ = 0;
    // Inserts of 1 to kRecipientsPerInsert recipient rows at once: one statement per row costs
    // the engine more than the rows themselves.
    static constexpr std::size_t kRecipientsPerInsert = 4;
    db::Statement& RecipientInsert(std::size_t rows);

    std::uint64_t preparedFor_ = 0;  // db_.Generation() of the statements
    db::Statement insertEmail_;
    std::array<std::optional<db::Statement>, kRecipientsPerInsert> insertRecipients_;
    db::Statement deleteRecipients_;
    db::Statement deleteEmail_;
};

}  // namespace morvax
