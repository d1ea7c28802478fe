// SPDX-License-Identifier: MIT
// Database steps of the report requests.
#include "reports/RequestSteps.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/VariantToText.h"
#include "db/jet/QueryDefs.h"
#include "query/ReportQuery.h"
#include "reports/TargetSelectors.h"
#include "store/ReportStatements.h"

namespace morvax {

// The delete and every insert share this transaction, so Commit is reached only when all of them
// succeeded.
void RewriteSelection(db::Database& db, SelectionTable selection,
                      const std::vector<std::string>& entries) {
    // One transaction: a country list with two hundred entries is stored with one write to
    // disk, not two hundred.
    db::Transaction transaction(db);
    // All old rows go first; the table ends up holding exactly `entries`, minus the skipped
    // duplicates.
    db.ExecuteNative("DELETE FROM " + std::string(selection.table));
    db::Statement insert(db, "INSERT INTO " + std::string(selection.table) + " (" +
                                 std::string(selection.column) + ") VALUES (?1)");
    for (const std::string& entry : entries) {
        // The one prepared statement is rebound to each entry in turn; a duplicate entry is
        // skipped instead of ending the rewrite.
        insert.BindText(1, entry).ExecuteUnlessDuplicate();
    }
    // The prepared statement is released before Commit, so no statement is still open on the
    // database when the transaction ends.
    insert = db::Statement();
    transaction.Commit();
}

void StoreQuery(db::Database& db, std::string_view name, std::string_view sql) {
    db::SetQuerySql(db, name, sql);
}

void WriteReportDates(db::Database& db, const DateRange& range) {
    // On the server the column "end" is quoted in the SQL text.
    if (db.IsServer()) {
        // The server's row sets are read-only; one statement writes the one row.
        db::Statement update(db, "UPDATE reportdates SET start = ?1, \"end\" = ?2");
        update.BindDate(1, range.initial).BindDate(2, range.final);
        // Zero rows updated means the table is empty. That case is thrown with the same
        // kNoCurrentRecord code the local path reports, so callers see one error for both engines.
        if (update.Execute() == 0) {
            throw db::DbError(db::kNoCurrentRecord, "No current record.");
        }
        return;
    }
    // Locally the first row is edited in place, through an updatable table recordset.
    db::Recordset dates = db::Recordset::OpenTable(db, "reportdates");
    dates.MoveFirst();
    dates.Edit();
    dates.SetField("start", range.initial);
    dates.SetField("end", range.final);
    dates.Update();
}

// Items keep CheckItem's default `checked = true`; the name is set on the item after it has been
// appended.
void FillCountryList(db::Database& db, CheckList& list) {
    db::Recordset rows = db::Recordset::OpenQuery(db, kCountryListStatement);
    while (!rows.IsEOF()) {
        CheckItem item;
        item.text = VariantToText(rows.GetField("domain"));
        list.items.push_back(item);
        list.items.back().detail = VariantToText(rows.GetField("name"));
        rows.MoveNext();
    }
}

// When ReadLocalUsers returns a list, that list is used. Otherwise the same statement is read
// through a recordset, from the column that UserListColumn gives for the direction.
void FillUserList(db::Database& db, Direction direction, CheckList& list) {
    if (auto users = query::ReadLocalUsers(db, UserListStatement(direction))) {
        for (const db::Variant& user : *users) {
            list.items.push_back({VariantToText(user), {}, true});
        }
        return;
    }
    db::Recordset rows = db::Recordset::OpenQuery(db, UserListStatement(direction));
    const std::string column(UserListColumn(direction));
    while (!rows.IsEOF()) {
        list.items.push_back({VariantToText(rows.GetField(column)), {}, true});
        rows.MoveNext();
    }
}

}  // namespace morvax
