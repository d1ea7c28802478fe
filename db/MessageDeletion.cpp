// SPDX-License-Identifier: MIT
// Deletion of messages by date and compaction of the database file in place.
#include "db/MessageDeletion.h"

#include <filesystem>
#include <system_error>

#include "db/Compact.h"
#include "db/ConnectString.h"
#include "db/DatabaseLocation.h"
#include "db/DbError.h"
#include "platform/UserPrompts.h"
#include "resources/Texts.h"

namespace morvax {

DateRange InitDeletionRange(UserPrompts& prompts, std::string_view applicationName) {
    return ReadMessageDateRange(DatabaseConnection, prompts, applicationName);
}

std::string DeletionCondition(const DateRange& range) {
    return "WHERE ((emails.date) BETWEEN " + DateLiteral(range.initial) + " AND " +
           DateLiteral(range.final) + ")";
}

DeletionOutcome DeleteMessagesInRange(const DateRange& range, UserPrompts& prompts) {
    bool deleted = false;
    try {
        // One statement instead of a walk over the selected rows: the same rows go, in one
        // transaction.
        DatabaseConnection.Execute("DELETE FROM [emails] " + DeletionCondition(range));
        deleted = DatabaseConnection.Changes() > 0;
    } catch (const db::DbError&) {
        prompts.Show(texts::kDatabaseAccessError, texts::kMorvax, PromptIcon::Error);
        return DeletionOutcome::DeleteFailed;
    }
    if (!deleted) {
        return DeletionOutcome::NothingInRange;
    }
    return CompactAndReopen(prompts) ? DeletionOutcome::Compacted : DeletionOutcome::CompactFailed;
}

bool CompactAndReopen(UserPrompts& prompts) {
    namespace fs = std::filesystem;
    const std::string compacted = databasePath + std::string(kCompactSuffix);
    if (DatabaseConnection.IsOpen()) {
        DatabaseConnection.Close();
    }
    try {
        db::CompactDatabase(databasePath, compacted, db::CompactLocale, ConnectString);
    } catch (const db::DbError&) {
        prompts.Show(texts::kCompactionError, texts::kMorvax, PromptIcon::Error);
        return false;
    }
    // The copy replaces the old file in one rename, so there is never a moment without a
    // database file under the name. Should the rename fail, the old file is opened again and
    // the copy stays beside it.
    std::error_code ec;
    fs::rename(compacted, databasePath, ec);
    try {
        DatabaseConnection.Open(databasePath, ConnectString);
    } catch (const db::DbError&) {
        prompts.Show(texts::kCompactionError, texts::kMorvax, PromptIcon::Error);
        return false;
    }
    return true;
}

DeleteMessagesModel::DeleteMessagesModel(UserPrompts& prompts, std::string applicationName)
    : prompts_(prompts), applicationName_(std::move(applicationName)) {}

void DeleteMessagesModel::Initialize() {
    range = InitDeletionRange(prompts_, applicationName_);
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
    return DeleteMessagesInRange(range, prompts_);
}

}  // namespace morvax
