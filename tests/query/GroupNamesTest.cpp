// SPDX-License-Identifier: MIT
// The spelling of a report's groups: texts equal but for case (users, hosts, domains, country
// names) fall in one group, and the report plan (query/ReportQuery.h) spells it as SQLite's
// view does, after the group's last row in SQLite's walk of the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/VariantToText.h"
#include "db/jet/QueryDefs.h"
#include "query/ReportQuery.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"

namespace morvax::db {
using morvax::query::ReadReportQuery;
namespace {

// Each row as one line, the lines sorted: the readers may order rows with equal keys otherwise.
using Rows = std::vector<std::string>;

// Stores `statement` as the named query `name`, reads it both ways (the engine must read it
// itself) and expects the same rows; SQLite's.
Rows ReadBothWays(Database& db, const std::string& name, const std::string& statement) {
    SCOPED_TRACE(statement);
    CreateQueryDef(db, name, statement);
    Rows sqlite;
    for (Statement view(db, "SELECT * FROM " + name); view.Step();) {
        sqlite.emplace_back();
        for (int c = 0; c < view.ColumnCount(); ++c) {
            sqlite.back() += VariantToText(view.ColumnValue(c)) + "|";
        }
    }
    Rows direct;
    const auto result = ReadReportQuery(db, name);
    for (std::size_t r = 0; result && r < result->RowCount(); ++r) {
        direct.emplace_back();
        for (std::size_t c = 0; c < result->ColumnNames().size(); ++c) {
            direct.back() += VariantToText(result->Value(r, static_cast<int>(c))) + "|";
        }
    }
    std::sort(sqlite.begin(), sqlite.end());
    std::sort(direct.begin(), direct.end());
    EXPECT_TRUE(result.has_value());
    EXPECT_FALSE(sqlite.empty());
    EXPECT_EQ(direct, sqlite);
    return sqlite;
}

DateTime At(int day, int hour) {
    return DateTime::FromParts(2010, 5, day, hour, 0, 0);
}

const std::string kSelectHosts =
    "SELECT mensajes.from_user, mensajes.to_host, COUNT(mensajes.to_host) AS cuenta_to_host, "
    "SUM(mensajes.size) AS suma_size FROM ((mensajes INNER JOIN localdomains ON "
    "mensajes.from_host LIKE '*' + localdomains.localdomain) ) ";
const std::string kRange =
    "WHERE ((mensajes.date) BETWEEN #05/03/2010 00:00:00# AND #05/20/2010 23:59:59#) ";
const std::string kGroupHosts =
    "GROUP BY mensajes.from_user, mensajes.to_host ORDER BY mensajes.from_user ";

// Stored out of date order: with a date range SQLite walks the messages by date (its index),
// without one the recipient rows as stored.
TEST(ReportPlanGroupNames, AGroupIsSpeltAsItsLastRowInSqlitesWalk) {
    test::TempFolder dir;
    Database db = test::CreateAndOpen(dir / "MORVAX.mdb");
    db.ExecuteNative("INSERT INTO localdomains (localdomain) VALUES ('ejemplo.cu')");
    test::AddMessage(db, "m1", "ana@ejemplo.cu", 10, At(9, 12), {"u@Mail.Example.com"});
    test::AddMessage(db, "m2", "ANA@ejemplo.cu", 20, At(5, 12), {"u@mail.example.com"});
    test::AddMessage(db, "m3", "Ana@ejemplo.cu", 40, At(7, 12), {"u@MAIL.example.COM"});
    EXPECT_EQ(ReadBothWays(db, "ConFechas", kSelectHosts + kRange + kGroupHosts),
              Rows{"ana|Mail.Example.com|3|70|"});
    EXPECT_EQ(ReadBothWays(db, "SinFechas", kSelectHosts + kGroupHosts),
              Rows{"Ana|MAIL.example.COM|3|70|"});
}

// Seeded traffic whose every text comes in several spellings, on dates with many ties, and
// country codes whose names differ only in case (SQLite meets those through an automatic index).
TEST(ReportPlanGroupNames, TheGroupedPagesSpellTheirGroupsAsSqliteDoes) {
    test::TempFolder dir;
    Database db = test::CreateAndOpen(dir / "MORVAX.mdb");
    db.ExecuteNative(
        "INSERT INTO localdomains (localdomain) VALUES ('ejemplo.cu'), ('correo.ejemplo.cu');"
        "DELETE FROM domains; INSERT INTO domains (domain, name) VALUES ('com', 'Comercial'), "
        "('COM', 'COMERCIAL'), ('cu', 'Cuba'), ('fr', 'Francia'), ('Fr', 'FRANCIA'), "
        "('FR', 'Francia (bis)'), ('FR', 'francia');"
        "INSERT INTO dominios (dominio) VALUES ('GMAIL.com'), ('com'), ('FR');");
    const std::vector<std::string> users = {"ana", "Ana", "ANA", "luis", "Luis"};
    const std::vector<std::string> hosts = {
        "ejemplo.cu",       "Ejemplo.CU",       "correo.ejemplo.cu", "Correo.Ejemplo.Cu",
        "mail.example.com", "Mail.Example.COM", "gmail.com",         "GMail.Com",
        "correo.fr",        "CORREO.Fr"};
    std::mt19937 random(20100503);
    auto address = [&] {
        return users[random() % users.size()] + "@" + hosts[random() % hosts.size()];
    };
    Transaction batch(db);
    for (int m = 0; m < 1500; ++m) {
        // Twenty days of four hours each: some twenty messages share each date.
        const DateTime date = At(2 + static_cast<int>(random() % 20), 6 * (random() % 4));
        const long size = 1 + static_cast<long>(random() % 5000);
        const std::string from = address();
        const std::string to = address();
        const std::string copy = address();
        test::AddMessage(db, std::to_string(m), from, size, date, {to, copy});
    }
    batch.Commit();

    const std::string countries =
        "SELECT mensajes.from_user, mensajes.from_domain,domains.name, COUNT(mensajes.to_domain) "
        "AS cuenta, SUM(mensajes.size) AS suma_size FROM ((mensajes INNER JOIN localdomains ON "
        "mensajes.to_host LIKE '*' + localdomains.localdomain) INNER JOIN dominios ON "
        "mensajes.from_domain = dominios.dominio) INNER JOIN domains ON mensajes.from_domain = "
        "domains.domain " +
        kRange +
        "GROUP BY mensajes.from_user, mensajes.from_domain, domains.name ORDER BY "
        "mensajes.from_user ";
    ReadBothWays(db, "Anfitriones", kSelectHosts + kRange + kGroupHosts);
    ReadBothWays(db, "AnfitrionesSinFechas", kSelectHosts + kGroupHosts);
    ReadBothWays(db, "Paises", countries);
}

}  // namespace
}  // namespace morvax::db
