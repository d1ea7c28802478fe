// SPDX-License-Identifier: MIT
// Batched, per-message atomic inserts. Each message runs inside a savepoint of the batch's
// transaction: a failure part-way rolls back to it, so a message never stays stored with only
// some of its recipients (which would make every later import count it as a duplicate and
// never store the rest).
#include "import/MessageStoreWriter.h"

#include "db/DbError.h"

#include "resources/Placeholders.h"

namespace morvax {

namespace {
std::string_view HostOrPlaceholder(const std::string& host) {
    return host.empty() ? LocalHostPlaceholder : std::string_view(host);
}
}  // namespace

MessageStoreWriter::MessageStoreWriter(db::Database& db, std::chrono::milliseconds batchTime)
    : db_(db),
      batchTime_(batchTime),
      insertEmail_(db,
                   "INSERT INTO emails (checksum, from_user, from_host, from_domain, size, date) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
      insertRecipient_(db,
                       "INSERT INTO rcpts (email_id, to_user, to_host, to_domain, delay) "
                       "VALUES (?1, ?2, ?3, ?4, ?5)"),
      savepoint_(db, "SAVEPOINT message"),
      release_(db, "RELEASE message"),
      rollbackTo_(db, "ROLLBACK TO message") {}

MessageStoreWriter::~MessageStoreWriter() {
    try {
        Commit();
    } catch (const db::DbError&) {
        // Lost like a crash would lose it; the next import of the log stores it again.
    }
}

WriteResult MessageStoreWriter::Write(const MessageRecord& m) {
    if (!db_.InTransaction()) {
        db_.Begin();
        batchStart_ = std::chrono::steady_clock::now();
    }
    savepoint_.Execute();
    try {
        insertEmail_.BindText(1, std::string_view(m.checksum))
            .BindText(2, std::string_view(m.sender.user))
            .BindText(3, HostOrPlaceholder(m.sender.host))
            .BindText(4, std::string_view(m.sender.domain))
            .BindNumber(5, m.size)
            .BindDate(6, m.date);
        insertEmail_.Execute();
        const std::int64_t emailId = db_.LastInsertRowId();
        for (std::size_t i = 0; i < m.recipients.size(); ++i) {
            const MailAddress& r = m.recipients[i];
            insertRecipient_.BindInt(1, emailId)
                .BindText(2, std::string_view(r.user))
                .BindText(3, HostOrPlaceholder(r.host))
                .BindText(4, std::string_view(r.domain))
                .BindText(5, std::string_view(m.delays[i]));
            insertRecipient_.Execute();
        }
        release_.Execute();
    } catch (const db::DbError& e) {
        if (db_.InTransaction()) {
            try {
                rollbackTo_.Execute();
                release_.Execute();
            } catch (const db::DbError&) {
                db_.Rollback();
            }
        }
        if (!db_.InTransaction()) {
            NoteRolledBack();
        }
        if (e.IsDuplicate()) {
            return WRITE_DUPLICATE;
        }
        throw;
    }
    ++uncommitted_;
    return WRITE_STORED;
}

bool MessageStoreWriter::CommitDue() const {
    return uncommitted_ > 0 && std::chrono::steady_clock::now() - batchStart_ >= batchTime_;
}

void MessageStoreWriter::Commit() {
    if (!db_.InTransaction()) {
        return;
    }
    try {
        db_.Commit();
        uncommitted_ = 0;
    } catch (const db::DbError&) {
        db_.Rollback();
        NoteRolledBack();
        throw;
    }
}

long long MessageStoreWriter::TakeLost() {
    const long long lost = lost_;
    lost_ = 0;
    return lost;
}

void MessageStoreWriter::NoteRolledBack() {
    lost_ += uncommitted_;
    uncommitted_ = 0;
}

}  // namespace morvax
