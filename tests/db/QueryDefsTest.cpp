// SPDX-License-Identifier: MIT
// Named queries: the stored Jet text, its view, and what a refused statement leaves behind.
#include <gtest/gtest.h>

#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/Transaction.h"
#include "db/jet/QueryDefs.h"
#include "store/ConnectString.h"
#include "store/Schema.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"

namespace morvax::db {
namespace {

using test::QueryValue;
using test::TempFolder;

// The trailing blank is deliberate: stored text must come back byte for byte. The date range spans
// all of 2006.
constexpr const char* kByHost =
    "SELECT mensajes.to_host, COUNT(mensajes.to_host) AS cuenta_to_host FROM mensajes "
    "WHERE ((mensajes.date) BETWEEN #01/01/2006 00:00:00# AND #12/31/2006 23:59:59#) "
    "GROUP BY mensajes.to_host ORDER BY mensajes.to_host ";

class QueryDefsTest : public ::testing::Test {
  protected:
    // Runs after the members are built, so db is already open on the scratch file. One message
    // goes to x.com and y.org.
    void SetUp() override {
        test::AddMessage(db, "k1", "ana@empresa.cu", 10, DateTime::FromParts(2006, 3, 7, 1, 2, 3),
                         {"luis@x.com", "eva@y.org"});
        db.Execute("INSERT INTO localdomains (localdomain) VALUES ('empresa.cu')");
    }
    // The view's rows as "column=value;..." lines, to compare before and after.
    std::string ViewContents(const char* name) {
        // Reading the query through its name shows that a named query is queryable like a table.
        Recordset set = Recordset::OpenQuery(db, std::string("SELECT * FROM [") + name + "]");
        std::string out;
        for (; !set.IsEOF(); set.MoveNext()) {
            for (int i = 0; i < set.FieldCount(); ++i) {
                Variant value = set.GetField(set.FieldName(i));
                // Types other than text and int32 print as "?". The snapshot is still stable for
                // before/after comparison.
                out += set.FieldName(i) + "=" +
                       (std::holds_alternative<std::string>(value) ? std::get<std::string>(value)
                        : std::holds_alternative<std::int32_t>(value)
                            ? std::to_string(std::get<std::int32_t>(value))
                            : "?") +
                       ";";
            }
            out += "\n";
        }
        return out;
    }

    // Declared before db because db's initializer uses dir; members are built in declaration
    // order.
    TempFolder dir;
    Database db = test::CreateAndOpen(dir / "m.mdb");
};

TEST_F(QueryDefsTest, TheSuppliedQueriesHoldTheirInitialTexts) {
    std::vector<std::string> expected;
    // The stored texts must equal the supplied ones, and QueryNames must list them in the same
    // order.
    for (const store::NamedQueryText& query : store::InitialReportQueries()) {
        EXPECT_EQ(GetQuerySql(db, query.name), query.sql);
        expected.emplace_back(query.name);
    }
    EXPECT_EQ(QueryNames(db), expected);
}

TEST_F(QueryDefsTest, ANewTextReplacesTextAndViewTogether) {
    SetQuerySql(db, "MensajesPorDominios", kByHost);
    EXPECT_EQ(GetQuerySql(db, "MensajesPorDominios"), kByHost);  // exactly, trailing blank too
    // One row per recipient host, ordered by host, each counted once for the single message.
    EXPECT_EQ(ViewContents("MensajesPorDominios"),
              "to_host=x.com;cuenta_to_host=1;\nto_host=y.org;cuenta_to_host=1;\n");

    // The file holds it at once: another connection sees it.
    Database other;
    // A separate connection sees the change only if SetQuerySql wrote it to the file.
    other.Open(db.Path(), ConnectString);
    // The lookup ignores case, while the view keeps the name exactly as first created.
    EXPECT_EQ(GetQuerySql(other, "mensajesporDOMINIOS"), kByHost);
    EXPECT_EQ(QueryValue(other,
                         "SELECT name FROM sqlite_master WHERE type = 'view' AND "
                         "name LIKE 'MensajesPorDominios'"),
              "MensajesPorDominios");
}

TEST_F(QueryDefsTest, ARefusedStatementKeepsTheOldTextAndView) {
    SetQuerySql(db, "MensajesPorDominios", kByHost);
    const std::string before = ViewContents("MensajesPorDominios");
    struct Case {
        const char* jet;
        int code;
    } cases[] = {
        {"SELECT nosuch FROM mensajes", SQLITE_ERROR},
        {"SELECT * FROM nosuchtable", SQLITE_ERROR},
        {"SELECT * FROM ((mensajes INNER JOIN localdomains ON x = y) ", SQLITE_ERROR},
        {"SELECT * FROM mensajes WHERE date > #02/30/2006#", kJetSyntaxError},
        {"DELETE FROM emails", kJetSyntaxError},
        {"", kJetSyntaxError},
    };
    for (const Case& c : cases) {
        try {
            SetQuerySql(db, "MensajesPorDominios", c.jet);
            ADD_FAILURE() << "stored " << c.jet;
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), c.code) << c.jet << ": " << error.description();
        }
        // After each refusal, both the stored text and the view's rows must still be the old ones.
        EXPECT_EQ(GetQuerySql(db, "MensajesPorDominios"), kByHost);
        EXPECT_EQ(ViewContents("MensajesPorDominios"), before);
    }
    // The refused DELETE did not run, so the single message remains.
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM emails"), "1");
}

TEST_F(QueryDefsTest, UnknownNamesAreNotCreated) {
    // Unary '+' turns each captureless lambda into a plain function pointer, so both fit one
    // initializer list.
    for (auto action : {+[](Database& d) { (void)GetQuerySql(d, "NoExiste"); },
                        +[](Database& d) { SetQuerySql(d, "NoExiste", kByHost); }}) {
        try {
            action(db);
            ADD_FAILURE();
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), kItemNotFound);
        }
    }
    // Neither the failed read nor the failed write created a view or other object under that name.
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM sqlite_master WHERE name = 'NoExiste'"), "0");
}

TEST_F(QueryDefsTest, NestsInTheCallersTransaction) {
    {
        // The transaction is destroyed without Commit, which rolls back the text change made
        // inside it.
        Transaction transaction(db);
        SetQuerySql(db, "MensajesPorDominios", kByHost);
        EXPECT_EQ(GetQuerySql(db, "MensajesPorDominios"), kByHost);
    }  // rolled back
    // Entry 3 of the supplied list is the text this query started with, so the rollback restored
    // it.
    EXPECT_EQ(GetQuerySql(db, "MensajesPorDominios"), store::InitialReportQueries()[3].sql);
}

TEST_F(QueryDefsTest, AFailingWriteLeavesTheQueryAsItWas) {
    const std::string before = ViewContents("MensajesPorPaises");
    // The injected fault hits the first, second, then third write in turn. Each step of the update
    // must be undone on failure.
    for (long failAt = 1; failAt <= 3; ++failAt) {
        db.SetWriteFault(WriteFault{.failAt = failAt, .persistent = false});
        EXPECT_THROW(SetQuerySql(db, "MensajesPorPaises", kByHost), DbError) << failAt;
        // The fault is cleared before reading back, so the checks themselves are not disturbed.
        db.SetWriteFault(std::nullopt);
        EXPECT_EQ(GetQuerySql(db, "MensajesPorPaises"), store::InitialReportQueries()[4].sql);
        EXPECT_EQ(ViewContents("MensajesPorPaises"), before);
    }
}

TEST_F(QueryDefsTest, CreatingATakenNameIs3022) {
    try {
        // A lower-case spelling still collides with an existing name, because query names compare
        // regardless of case.
        CreateQueryDef(db, "mensajesporusuarios", kByHost);
        ADD_FAILURE();
    } catch (const DbError& error) {
        EXPECT_EQ(error.code(), kDuplicateKey);
    }
}

}  // namespace
}  // namespace morvax::db
