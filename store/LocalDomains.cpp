// SPDX-License-Identifier: MIT
// Loading and saving the local domains.
#include "store/LocalDomains.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/VariantToText.h"
#include "platform/UserPrompts.h"
#include "resources/Placeholders.h"
#include "resources/Texts.h"

namespace morvax {

namespace {
constexpr std::string_view kLoadSql = "SELECT localdomains.localdomain FROM localdomains";
}

LocalDomainsModel::LocalDomainsModel(db::Database& db, UserPrompts& prompts,
                                     std::string applicationName)
    : db_(db), prompts_(prompts), applicationName_(std::move(applicationName)) {}

bool LocalDomainsModel::LoadLocalDomains() {
    list_.Clear();
    try {
        db::Recordset rows = db::Recordset::OpenQuery(db_, kLoadSql);
        // The placeholder row is filtered out here so the page never shows or edits it;
        // SaveLocalDomains writes it back on every save.
        while (!rows.IsEOF()) {
            std::string text = VariantToText(rows.GetField("localdomain"));
            if (text != LocalHostPlaceholder) {
                list_.Append(std::move(text));
            }
            rows.MoveNext();
        }
    } catch (const db::DbError&) {
        prompts_.Show(texts::kDatabaseAccessError, texts::kMorvax, PromptIcon::Error);
    }
    return true;
}

namespace {

// The server's row sets are read-only: the same rows through statements (a duplicate entry is
// skipped, as the table's unique index refuses it).
void StoreOnServer(db::Database& db, const std::vector<std::string>& entries) {
    // This runs inside the caller's transaction, so emptying the table is undone if a later insert
    // throws.
    db.ExecuteNative("DELETE FROM localdomains");
    db::Statement insert(db, "INSERT INTO localdomains (localdomain) VALUES (?1)");
    for (const std::string& entry : entries) {
        insert.BindText(1, entry).ExecuteUnlessDuplicate();
    }
    // The placeholder goes in after the user's entries; an entry that equals it makes this insert
    // a skipped duplicate, and the row still ends up stored.
    insert.BindText(1, LocalHostPlaceholder).ExecuteUnlessDuplicate();
}

}  // namespace

bool LocalDomainsModel::SaveLocalDomains() {
    try {
        // One transaction: the table is emptied and refilled, or left as it was.
        db::Transaction transaction(db_);
        if (db_.IsServer()) {
            StoreOnServer(db_, list_.Entries());
            transaction.Commit();
            return true;
        }
        db::Recordset table = db::Recordset::OpenTable(db_, "localdomains");
        // An empty table skips the walk entirely.
        if (table.RecordCount() != 0) {
            table.MoveFirst();
            while (!table.IsEOF()) {
                table.Delete();
                table.MoveNext();
            }
        }
        // Each row is added and updated on its own. A duplicate cancels only the pending new row
        // and the loop goes on; any other error is rethrown to the outer catch before Commit runs.
        auto store = [&table](std::string_view text) {
            table.AddNew();
            table.SetField("localdomain", text);
            try {
                table.Update();
            } catch (const db::DbError& e) {
                if (!e.IsDuplicate()) {
                    throw;
                }
                table.CancelUpdate();
            }
        };
        for (const std::string& entry : list_.Entries()) {
            store(entry);
        }
        store(LocalHostPlaceholder);
        // The table is closed before the commit, and the commit is the last step of a successful
        // save.
        table.Close();
        transaction.Commit();
        return true;
    } catch (const db::DbError&) {
        prompts_.Show(texts::kDatabaseAccessError, applicationName_, PromptIcon::Error);
        return false;
    }
}

}  // namespace morvax
