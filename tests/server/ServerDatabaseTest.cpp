// SPDX-License-Identifier: MIT
// The shared database on a real PostgreSQL server: the schema that init makes, what the
// engine's interface does there (statements, transactions, named queries) and how a failed
// connection is told.
#include <gtest/gtest.h>

#include <string>

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/jet/QueryDefs.h"
#include "resources/Placeholders.h"
#include "store/ConnectString.h"
#include "store/DomainNames.h"
#include "store/Schema.h"
#include "store/ServerSchema.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/RunCommand.h"

namespace morvax {
namespace {

using test::CountOf;

TEST(ServerSchema, InitMakesTheTablesQueriesAndRowsOfTheSuppliedFile) {
    db::Database db;
    test::OpenInitializedServerDatabase(db, "schema_init");
    EXPECT_TRUE(store::HasServerSchema(db));

    std::vector<std::string> expected;
    for (const store::NamedQueryText& query : store::InitialReportQueries()) {
        expected.emplace_back(query.name);
        EXPECT_EQ(db::GetQuerySql(db, query.name), query.sql);
        // The view of each named query runs on the server.
        EXPECT_EQ(CountOf(db, "SELECT count(*) FROM \"" + std::string(query.name) + "\""), 0);
    }
    EXPECT_EQ(db::QueryNames(db), expected);
    EXPECT_EQ(CountOf(db, "SELECT count(*) FROM domains"),
              static_cast<long long>(store::DomainNames().size()));
    db::Recordset local = db::Recordset::OpenTable(db, "localdomains");
    ASSERT_FALSE(local.IsEOF());
    EXPECT_EQ(std::get<std::string>(local.GetField("localdomain")), LocalHostPlaceholder);
    db::Recordset dates = db::Recordset::OpenQuery(db, "SELECT start, [end] FROM reportdates");
    ASSERT_FALSE(dates.IsEOF());
    EXPECT_EQ(std::get<DateTime>(dates.GetField("end")), DateTime::FromDateValue(0.0));
}

TEST(ServerSchema, TextsCompareWithoutCaseAndARefusedRowLeavesTheTransactionUsable) {
    db::Database db;
    test::OpenInitializedServerDatabase(db, "schema_nocase");
    db::Transaction transaction(db);
    db.Execute("INSERT INTO localdomains (localdomain) VALUES ('Ejemplo.CU')");
    try {
        db.Execute("INSERT INTO localdomains (localdomain) VALUES ('ejemplo.cu')");
        ADD_FAILURE() << "the unique index took a text equal but for case";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), db::kDuplicateKey) << e.description();
    }
    // The refusal undid that statement only, as in the file engine.
    db.Execute("INSERT INTO localdomains (localdomain) VALUES ('otro.cu')");
    transaction.Commit();
    EXPECT_EQ(CountOf(db, "SELECT count(*) FROM localdomains"), 3);
    EXPECT_EQ(CountOf(db, "SELECT count(*) FROM localdomains WHERE localdomain = 'EJEMPLO.cu'"), 1);
    // The suffix match of the reports ignores case too.
    db.Execute("INSERT INTO dominios (dominio) VALUES ('mail.EJEMPLO.cu')");
    db::Recordset match = db::Recordset::OpenQuery(
        db,
        "SELECT localdomain FROM dominios INNER JOIN localdomains ON dominios.dominio LIKE "
        "'*' + localdomains.localdomain");
    ASSERT_FALSE(match.IsEOF());
    EXPECT_EQ(std::get<std::string>(match.GetField("localdomain")), "Ejemplo.CU");
    match.MoveNext();
    EXPECT_TRUE(match.IsEOF());

    // Values bound as the server reads them, and read back as the file engine gives them.
    db::Statement values(db, "SELECT ?1::float8, ?2::bigint, ?3::timestamp, ?4::text");
    values.BindDouble(1, -1.5)
        .BindInt(2, 5000000000)
        .BindDate(3, DateTime::FromParts(2026, 3, 8, 2, 5, 37));
    values.BindNull(4);
    ASSERT_TRUE(values.Step());
    EXPECT_EQ(values.ColumnDouble(0), -1.5);
    EXPECT_EQ(std::get<double>(values.ColumnValue(1)), 5000000000.0);  // past Int32, as Jet
    EXPECT_EQ(std::get<DateTime>(values.ColumnValue(2)), DateTime::FromParts(2026, 3, 8, 2, 5, 37));
    EXPECT_TRUE(values.ColumnIsNull(3));
}

TEST(ServerSchema, ANamedQueryTheServerRefusesKeepsItsTextAndView) {
    db::Database db;
    test::OpenInitializedServerDatabase(db, "schema_queries");
    const std::string before = db::GetQuerySql(db, "MensajesPorDominios");
    EXPECT_THROW(db::SetQuerySql(db, "MensajesPorDominios", "SELECT nada FROM ninguna"),
                 db::DbError);
    EXPECT_EQ(db::GetQuerySql(db, "MensajesPorDominios"), before);
    EXPECT_FALSE(db.InTransaction());

    const std::string text =
        "SELECT TOP 2 [domain], name FROM domains WHERE name LIKE 'Cu*' ORDER BY [domain]";
    db::SetQuerySql(db, "MensajesPorDominios", text);
    EXPECT_EQ(db::GetQuerySql(db, "MensajesPorDominios"), text);
    db::Recordset rows = db::Recordset::OpenQuery(db, "SELECT * FROM [MensajesPorDominios]");
    ASSERT_FALSE(rows.IsEOF());
    EXPECT_EQ(std::get<std::string>(rows.GetField("name")).substr(0, 2), "Cu");
}

TEST(ServerConnection, FailuresToConnectAreToldInSpanishWithoutThePassword) {
    db::Database admin;
    admin.Open(test::FreshServerDatabase("connect_errors"), ConnectString);
    admin.ExecuteNative(
        "DROP ROLE IF EXISTS morvax_relay; "
        "CREATE ROLE morvax_relay LOGIN PASSWORD 'correcta'");
    struct Case {
        std::string uri;
        std::string reason;
    };
    const Case cases[] = {
        {"postgresql://localhost:1/connect_errors", "no se pudo conectar con el servidor"},
        {"postgresql://morvax_relay:equivocada@localhost/connect_errors",
         "el servidor rechazó el usuario o la contraseña"},
        {"postgresql:///no_such_database", "la base de datos no existe en el servidor"},
    };
    for (const Case& c : cases) {
        db::Database db;
        try {
            db.Open(c.uri, ConnectString);
            ADD_FAILURE() << "opened " << c.uri;
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.code(), SQLITE_CANTOPEN) << c.uri;
            EXPECT_EQ(e.description().rfind(c.reason, 0), 0u) << e.description();
            EXPECT_EQ(e.description().find("equivocada"), std::string::npos) << e.description();
            EXPECT_TRUE(e.IsPersistent());
        }
        EXPECT_FALSE(db.IsOpen());
    }
    db::Database relay;
    relay.Open("postgresql://morvax_relay:correcta@localhost/connect_errors", ConnectString);
    EXPECT_TRUE(relay.IsServer());
}

#ifdef MORVAX_CLI_PATH
// Runs morvax-cli with `arguments`; its exit status, standard output and error in `output`.
int RunCli(const std::string& arguments, std::string& output) {
    test::CommandResult run =
        test::RunCommand(std::string(MORVAX_CLI_PATH) + " " + arguments + " 2>&1");
    output = std::move(run.output);
    return run.status;
}

TEST(ServerCli, InitOnceLocalDomainsAndAServerOnlyCopy) {
    const std::string uri = test::FreshServerDatabase("cli_init");
    std::string out;
    ASSERT_EQ(RunCli("--db " + uri + " init", out), 0) << out;
    ASSERT_EQ(RunCli("--db " + uri + " local-domains --set ejemplo.cu Correo.Ejemplo.CU", out), 0)
        << out;
    // A second init says so and changes nothing: the local domains stay.
    ASSERT_EQ(RunCli("--db " + uri + " init", out), 0) << out;
    EXPECT_NE(out.find("ya tiene las tablas"), std::string::npos) << out;
    ASSERT_EQ(RunCli("--db " + uri + " local-domains", out), 0) << out;
    EXPECT_EQ(out, "ejemplo.cu\nCorreo.Ejemplo.CU\n");
    // copy-from only goes to a server.
    EXPECT_EQ(RunCli("--db /tmp/x.mdb copy-from /tmp/y.mdb", out), 2) << out;
    // A password in the URI never shows in a message.
    EXPECT_EQ(RunCli("--db postgresql://yo:secreta@localhost:1/x local-domains", out), 3) << out;
    EXPECT_EQ(out.find("secreta"), std::string::npos) << out;
    EXPECT_NE(out.find("yo:****@"), std::string::npos) << out;
}
#endif

}  // namespace
}  // namespace morvax
