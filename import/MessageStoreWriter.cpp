// SPDX-License-Identifier: MIT
// Batched, per-message atomic inserts. A failure part-way through a message takes its rows out
// again, so a message never stays stored with only some of its recipients (which would make
// every later import count it as a duplicate and never store the rest). Savepoints would say
// the same more simply, but the encrypted engine then encrypts every page a message touches
// into the savepoint journal, which makes the import many times slower.
#include "import/MessageStoreWriter.h"

#include <algorithm>
#include <string>
#include <thread>

#include "db/DbError.h"

#include "resources/Placeholders.h"

namespace morvax {

namespace {
std::string_view HostOrPlaceholder(const std::string& host) {
    return host.empty() ? LocalHostPlaceholder : std::string_view(host);
}
}  // namespace

MessageStoreWriter::MessageStoreWriter(db::Database& db, std::chrono::milliseconds batchTime)
    : db_(db), batchTime_(batchTime) {
    if (db_.IsServer()) {
        server_ = std::make_unique<ServerMessageWriter>(db_, batchTime_);
        return;
    }
    Prepare();  // a file without the tables fails here, before any import
}

void MessageStoreWriter::Prepare() {
    // Every page the engine reads back is decrypted, so the cache holds the pages the inserts
    // keep touching (the right-hand edges of the tables and indexes: queue ids and dates grow
    // with time). A bigger cache measured no faster and only costs memory.
    db_.ExecuteNative("PRAGMA cache_size = -" + std::to_string(kCacheKiB));
    insertEmail_ = db::Statement(
        db_,
        "INSERT INTO emails (checksum, from_user, from_host, from_domain, size, date) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    deleteRecipients_ = db::Statement(db_, "DELETE FROM rcpts WHERE email_id = ?1");
    deleteEmail_ = db::Statement(db_, "DELETE FROM emails WHERE email_id = ?1");
    for (std::optional<db::Statement>& insert : insertRecipients_) {
        insert.reset();
    }
    RecipientInsert(1);
    preparedFor_ = db_.Generation();
}

// Begin takes the write lock on the file now at the path: when a compaction by another process
// has replaced the file since the last batch (or while this one waited for the lock), Begin
// has reopened the path, which closed the statements prepared on the old file.
void MessageStoreWriter::BeginBatch() {
    if (lastCommit_) {
        std::this_thread::sleep_until(*lastCommit_ + kLockRelease);
    }
    db_.Begin();
    if (db_.Generation() != preparedFor_) {
        try {
            Prepare();
        } catch (const db::DbError&) {
            db_.Rollback();
            throw;
        }
    }
    batchStart_ = std::chrono::steady_clock::now();
}

MessageStoreWriter::~MessageStoreWriter() {
    try {
        Commit();
    } catch (const db::DbError&) {
        // Lost like a crash would lose it; the next import of the log stores it again.
    }
}

WriteResult MessageStoreWriter::Write(const MessageRecord& m) {
    if (server_) {
        return server_->Add(m) ? WRITE_STORED : WRITE_DUPLICATE;
    }
    if (!db_.InTransaction()) {
        BeginBatch();
    }
    std::int64_t emailId = 0;
    try {
        insertEmail_.BindTextInPlace(1, std::string_view(m.checksum))
            .BindTextInPlace(2, std::string_view(m.sender.user))
            .BindTextInPlace(3, HostOrPlaceholder(m.sender.host))
            .BindTextInPlace(4, std::string_view(m.sender.domain))
            .BindNumber(5, m.size)
            .BindDate(6, m.date);
        insertEmail_.Execute();
        emailId = db_.LastInsertRowId();
    } catch (const db::DbError& e) {
        // A refused row leaves nothing behind; the engine may have dropped the whole batch.
        if (!db_.InTransaction()) {
            NoteRolledBack();
        }
        if (e.IsDuplicate()) {
            return WRITE_DUPLICATE;
        }
        throw;
    }
    try {
        for (std::size_t first = 0; first < m.recipients.size();) {
            const std::size_t rows = std::min(kRecipientsPerInsert, m.recipients.size() - first);
            db::Statement& insert = RecipientInsert(rows);
            for (std::size_t row = 0; row < rows; ++row) {
                const MailAddress& r = m.recipients[first + row];
                const int p = static_cast<int>(row) * 5;
                insert.BindInt(p + 1, emailId)
                    .BindTextInPlace(p + 2, std::string_view(r.user))
                    .BindTextInPlace(p + 3, HostOrPlaceholder(r.host))
                    .BindTextInPlace(p + 4, std::string_view(r.domain))
                    .BindTextInPlace(p + 5, std::string_view(m.delays[first + row]));
            }
            insert.Execute();
            first += rows;
        }
    } catch (const db::DbError&) {
        RemovePartial(emailId);
        throw;
    }
    ++uncommitted_;
    return WRITE_STORED;
}

db::Statement& MessageStoreWriter::RecipientInsert(std::size_t rows) {
    std::optional<db::Statement>& insert = insertRecipients_[rows - 1];
    if (!insert) {
        std::string sql =
            "INSERT INTO rcpts (email_id, to_user, to_host, to_domain, delay) VALUES ";
        for (std::size_t row = 0; row < rows; ++row) {
            sql += row == 0 ? "(?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?)";
        }
        insert.emplace(db_, sql);
    }
    return *insert;
}

// Takes out the rows of a message whose recipients could not all be stored. When even that
// fails (a disk that stays full), the whole batch is rolled back: it is lost like a crash
// would lose it, never kept with part of a message.
void MessageStoreWriter::RemovePartial(std::int64_t emailId) {
    if (db_.InTransaction()) {
        try {
            deleteRecipients_.BindInt(1, emailId);
            deleteRecipients_.Execute();
            deleteEmail_.BindInt(1, emailId);
            deleteEmail_.Execute();
        } catch (const db::DbError&) {
            db_.Rollback();
        }
    }
    if (!db_.InTransaction()) {
        NoteRolledBack();
    }
}

bool MessageStoreWriter::CommitDue() const {
    if (server_) {
        return server_->StoreDue();
    }
    return uncommitted_ > 0 && std::chrono::steady_clock::now() - batchStart_ >= batchTime_;
}

void MessageStoreWriter::Commit() {
    if (server_) {
        server_->Store();
        return;
    }
    if (!db_.InTransaction()) {
        return;
    }
    try {
        db_.Commit();
        uncommitted_ = 0;
        lastCommit_ = std::chrono::steady_clock::now();
    } catch (const db::DbError&) {
        db_.Rollback();
        NoteRolledBack();
        throw;
    }
}

ServerMessageWriter::Repeated MessageStoreWriter::TakeRepeated() {
    return server_ ? server_->TakeRepeated() : ServerMessageWriter::Repeated{};
}

long long MessageStoreWriter::TakeLost() {
    if (server_) {
        return server_->TakeLost();
    }
    const long long lost = lost_;
    lost_ = 0;
    return lost;
}

void MessageStoreWriter::NoteRolledBack() {
    lost_ += uncommitted_;
    uncommitted_ = 0;
}

}  // namespace morvax
