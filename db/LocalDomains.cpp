// SPDX-License-Identifier: MIT
// Loading and saving the local domains.
#include "db/LocalDomains.h"

#include "db/DatabaseLocation.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/Transaction.h"
#include "db/VariantToText.h"
#include "platform/UserPrompts.h"
#include "resources/Placeholders.h"
#include "resources/Texts.h"

namespace morvax {

namespace {
constexpr std::string_view kLoadSql = "SELECT localdomains.localdomain FROM localdomains";
}

LocalDomainsModel::LocalDomainsModel(UserPrompts& prompts, std::string applicationName)
    : prompts_(prompts), applicationName_(std::move(applicationName)) {}

bool LocalDomainsModel::LoadLocalDomains() {
    // Emptied first: after a failure the list holds only the rows read before it.
    list_.Clear();
    try {
        db::Recordset rows = db::Recordset::OpenQuery(DatabaseConnection, kLoadSql);
        while (!rows.IsEOF()) {
            std::string text = VariantToText(rows.GetField("localdomain"));
            // Skipped because saving always stores the placeholder, so it never shows as a user
            // entry.
            if (text != LocalHostPlaceholder) {
                list_.Append(std::move(text));
            }
            rows.MoveNext();
        }
    } catch (const db::DbError&) {
        prompts_.Show(texts::kDatabaseAccessError, texts::kMorvax, PromptIcon::Error);
    }
    // True whatever happened; a read failure is told only through the prompt.
    return true;
}

bool LocalDomainsModel::SaveLocalDomains() {
    try {
        // One transaction: the table is emptied and refilled, or left as it was.
        db::Transaction transaction(DatabaseConnection);
        db::Recordset table = db::Recordset::OpenTable(DatabaseConnection, "localdomains");
        // Each row is deleted and then stepped past; an empty table is not walked at all.
        if (table.RecordCount() != 0) {
            table.MoveFirst();
            while (!table.IsEOF()) {
                table.Delete();
                table.MoveNext();
            }
        }
        // A text the unique index already holds (an entry listed twice, or one equal to the
        // placeholder) is dropped with CancelUpdate and the loop goes on; any other error leaves
        // the lambda and reaches the outer catch without a commit.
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
        // Stored after the entries, so the table always holds the placeholder whatever the list
        // contains.
        store(LocalHostPlaceholder);
        table.Close();
        transaction.Commit();
        return true;
    } catch (const db::DbError&) {
        // The title here is applicationName_, not the fixed one of the load; false means the
        // commit was not reached.
        prompts_.Show(texts::kDatabaseAccessError, applicationName_, PromptIcon::Error);
        return false;
    }
}

}  // namespace morvax
