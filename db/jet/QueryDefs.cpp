// SPDX-License-Identifier: MIT
// Named queries: the querydefs table and the views built from it.
#include "db/jet/QueryDefs.h"

#include "db/Connection.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/jet/JetDialect.h"
#include "db/jet/JetTokens.h"

namespace morvax::db {

namespace {

// Drops the old view (if any), creates the new one and compiles a read of it: SQLite checks a
// view's tables and columns only when it is used, so a bad statement would otherwise be
// stored.
void ReplaceView(Database& db, std::string_view name, std::string_view jetSql) {
    detail::TokenList tokens = detail::Tokenize(jetSql);
    if (tokens.tokens.empty() || !detail::IsWord(tokens.tokens.front(), "SELECT")) {
        throw DbError(kJetSyntaxError,
                      "a named query must be a SELECT statement: " + std::string(jetSql));
    }
    std::string translated =
        TranslateJet(jetSql, db.IsServer() ? SqlTarget::Server : SqlTarget::File);
    std::string view = detail::QuoteIdentifier(name);
    db.ExecuteNative("DROP VIEW IF EXISTS " + view);
    db.ExecuteNative("CREATE VIEW " + view + " AS " + translated);
    Statement check(db, "SELECT * FROM " + view);
}

}  // namespace

std::string GetQuerySql(Database& db, std::string_view name) {
    Statement select(db, "SELECT sql FROM querydefs WHERE name = ?1");
    select.BindText(1, name);
    if (!select.Step()) {
        throw DbError(kItemNotFound, "no named query " + std::string(name));
    }
    return std::string(select.ColumnText(0));
}

void SetQuerySql(Database& db, std::string_view name, std::string_view jetSql) {
    Savepoint savepoint(db);
    Statement update(db, "UPDATE querydefs SET sql = ?2 WHERE name = ?1");
    update.BindText(1, name).BindText(2, jetSql);
    if (update.Execute() == 0) {
        throw DbError(kItemNotFound, "no named query " + std::string(name));
    }
    // Under the name as stored, so the view keeps the spelling it was created with.
    std::string storedName = [&] {
        Statement select(db, "SELECT name FROM querydefs WHERE name = ?1");
        select.BindText(1, name);
        select.Step();
        return std::string(select.ColumnText(0));
    }();
    ReplaceView(db, storedName, jetSql);
    savepoint.Release();
}

void CreateQueryDef(Database& db, std::string_view name, std::string_view jetSql) {
    Savepoint savepoint(db);
    Statement insert(db, "INSERT INTO querydefs (name, sql) VALUES (?1, ?2)");
    insert.BindText(1, name).BindText(2, jetSql);
    insert.Execute();
    ReplaceView(db, name, jetSql);
    savepoint.Release();
}

std::vector<std::string> QueryNames(Database& db) {
    std::vector<std::string> names;
    // The server's table numbers its rows in a column of its own.
    Statement select(db, db.IsServer() ? "SELECT name FROM querydefs ORDER BY position"
                                       : "SELECT name FROM querydefs ORDER BY rowid");
    while (select.Step()) {
        names.emplace_back(select.ColumnText(0));
    }
    return names;
}

}  // namespace morvax::db
