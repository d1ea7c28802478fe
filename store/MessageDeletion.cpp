// SPDX-License-Identifier: MIT
// Deletion of messages by date and compaction of the database file in place.
#include "store/MessageDeletion.h"

#include <filesystem>

#include "db/Compact.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "platform/UserPrompts.h"
#include "resources/Texts.h"
#include "store/DatabaseLocation.h"

namespace morvax {

DateRange InitDeletionRange(db::Database& db, UserPrompts& prompts,
                            std::string_view applicationName) {
    return ReadMessageDateRange(db, prompts, applicationName);
}

std::string DeletionCondition(const DateRange& range) {
    return "WHERE ((emails.date) BETWEEN " + DateLiteral(range.initial) + " AND " +
           DateLiteral(range.final) + ")";
}

DeletionOutcome DeleteMessagesInRange(db::Database& db, const DateRange& range,
                                      UserPrompts& prompts) {
    bool deleted = false;
    try {
        // One statement instead of a walk over the selected rows: the same rows go, in one
        // transaction, in the file now at the path (a compaction elsewhere may have replaced
        // the one the connection opened).
        db::Transaction transaction(db);
        db.Execute("DELETE FROM [emails] " + DeletionCondition(range));
        deleted = db.Changes() > 0;
        transaction.Commit();
    } catch (const db::DbError&) {
        prompts.Show(texts::kDatabaseAccessError, texts::kMorvax, PromptIcon::Error);
        return DeletionOutcome::DeleteFailed;
    }
    if (!deleted) {
        return DeletionOutcome::NothingInRange;
    }
    return CompactAndReopen(db, prompts) ? DeletionOutcome::Compacted
                                         : DeletionOutcome::CompactFailed;
}

bool CompactAndReopen(db::Database& db, UserPrompts& prompts) {
    if (db.IsServer()) {
        // No file to copy: the server reclaims the space of the deleted rows itself. A vacuum
        // now makes it reusable at once and brings the planner's figures up to date; a user
        // who may not run it leaves that to the server's autovacuum.
        try {
            db.ExecuteNative("VACUUM (ANALYZE) emails, rcpts");
        } catch (const db::DbError&) {
            // Not needed for anything that follows.
        }
        return true;
    }
    if (!db.IsOpen()) {
        prompts.Show(texts::kCompactionError, texts::kMorvax, PromptIcon::Error);
        return false;
    }
    const std::filesystem::path path = db.Path();
    const std::string connect = db.ConnectText();
    const std::string compacted = path.string() + std::string(kCompactSuffix);
    db.Close();
    // The copy replaces the old file in one rename, so there is never a moment without a
    // database file under the name, and under the file's write lock, so an import running in
    // another process neither loses a batch to the old file nor misses the new one.
    try {
        db::CompactInPlace(path, compacted, db::CompactLocale, connect);
    } catch (const db::DbError&) {
        prompts.Show(texts::kCompactionError, texts::kMorvax, PromptIcon::Error);
        return false;
    }
    try {
        db.Open(path, connect);
    } catch (const db::DbError&) {
        prompts.Show(texts::kCompactionError, texts::kMorvax, PromptIcon::Error);
        return false;
    }
    return true;
}

DeleteMessagesModel::DeleteMessagesModel(db::Database& db, UserPrompts& prompts,
                                         std::string applicationName)
    : db_(db), prompts_(prompts), applicationName_(std::move(applicationName)) {}

void DeleteMessagesModel::Initialize() {
    range = InitDeletionRange(db_, prompts_, applicationName_);
}

DeletionOutcome DeleteMessagesModel::RequestDeletion() {
    if (range.IsReversed()) {
        prompts_.Show(texts::kDateOrderError, texts::kMorvax, PromptIcon::Error);
        return DeletionOutcome::Refused;
    }
    if (prompts_.Show(texts::kConfirmDeletion, texts::kMorvax, PromptIcon::Question,
                      PromptButtons::YesNo) != PromptAnswer::Yes) {
        return DeletionOutcome::Cancelled;
    }
    return DeleteMessagesInRange(db_, range, prompts_);
}

}  // namespace morvax
