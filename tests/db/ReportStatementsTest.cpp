// SPDX-License-Identifier: MIT
// The domain and country statements, assembled from the pieces the pages append, and the pages'
// other statements, run on a database as mkdb builds it: directly as a row set and as the text
// of the page's named query.
#include <gtest/gtest.h>

#include <cstdio>

#include "db/DbError.h"
#include "db/QueryDefs.h"
#include "db/Recordset.h"
#include "tests/db/DbTestSupport.h"

namespace morvax::db {
namespace {

using test::ScratchDir;

// ---- the pieces, as the pages write them -------------------------------------------------------

const std::string kRange =
    "WHERE ((mensajes.date) BETWEEN #03/01/2006 00:00:00# AND #03/31/2006 23:59:59#) ";

std::string LocalJoin(bool sent) {
    return sent ? "INNER JOIN localdomains ON mensajes.from_host LIKE '*' + "
                  "localdomains.localdomain) "
                : "INNER JOIN localdomains ON mensajes.to_host LIKE '*' + "
                  "localdomains.localdomain) ";
}

std::string HostStep(bool sent, bool restricted) {
    if (!restricted) {
        return ") ";
    }
    return sent ? "INNER JOIN dominios ON mensajes.to_host = dominios.dominio) "
                : "INNER JOIN dominios ON mensajes.from_host = dominios.dominio) ";
}

std::string CountryStep(bool sent, bool restricted) {
    if (!restricted) {
        return ") ";
    }
    return sent ? "INNER JOIN dominios ON mensajes.to_domain = dominios.dominio) "
                : "INNER JOIN dominios ON mensajes.from_domain = dominios.dominio) ";
}

std::string CountryNames(bool sent) {
    return sent ? "INNER JOIN domains ON mensajes.to_domain = domains.domain "
                : "INNER JOIN domains ON mensajes.from_domain = domains.domain ";
}

struct Request {
    bool sent = true;
    bool targets = false;  // restricted to dominios
};

Request Sent(bool targets = false) {
    return Request{true, targets};
}

Request Received() {
    return Request{false, false};
}

std::string DomainReport(const Request& r) {
    return (r.sent ? "SELECT mensajes.to_host, COUNT(mensajes.to_host) AS cuenta_to_host, "
                     "SUM(mensajes.size) AS suma_size FROM ((mensajes "
                   : "SELECT mensajes.from_host, COUNT(mensajes.from_host) AS cuenta_from_host, "
                     "SUM(mensajes.size) AS suma_size FROM ((mensajes ") +
           LocalJoin(r.sent) + HostStep(r.sent, r.targets) + kRange +
           (r.sent ? "GROUP BY mensajes.to_host ORDER BY mensajes.to_host "
                   : "GROUP BY mensajes.from_host ORDER BY mensajes.from_host ");
}

std::string CountryReport(const Request& r) {
    return (r.sent ? "SELECT mensajes.to_domain, COUNT(mensajes.to_domain) AS cuenta_to_domain, "
                     "SUM(mensajes.size) AS suma_size, domains.name FROM ((mensajes "
                   : "SELECT mensajes.from_domain, COUNT(mensajes.from_domain) AS "
                     "cuenta_from_domain, SUM(mensajes.size) AS suma_size, domains.name FROM "
                     "((mensajes ") +
           LocalJoin(r.sent) + CountryStep(r.sent, r.targets) + CountryNames(r.sent) + kRange +
           (r.sent ? "GROUP BY mensajes.to_domain, domains.name ORDER BY mensajes.to_domain "
                   : "GROUP BY mensajes.from_domain, domains.name ORDER BY mensajes.from_domain ");
}

// ---- the data
// ------------------------------------------------------------------------------------

std::string Text(const Variant& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return "NULL";
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, DateTime>) {
                return v.Format();
            } else {
                return std::to_string(v);
            }
        },
        value);
}

// A header line of field names, then one line per row, fields joined by '|'.
std::string Dump(Recordset set) {
    std::string out;
    for (int i = 0; i < set.FieldCount(); ++i) {
        out += (i ? "|" : "") + set.FieldName(i);
    }
    out += "\n";
    for (; !set.IsEOF(); set.MoveNext()) {
        for (int i = 0; i < set.FieldCount(); ++i) {
            out += (i ? "|" : "") + Text(set.GetField(set.FieldName(i)));
        }
        out += "\n";
    }
    return out;
}

class ReportStatementsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto at = [](int day, int hour) { return DateTime::FromParts(2006, 3, day, hour, 0, 0); };
        test::AddMessage(db, "m1", "ana@correo.empresa.cu", 1000, at(7, 10),
                         {"luis@x.com", "eva@mail.y.org"});
        test::AddMessage(db, "m2", "pepe@empresa.cu", 20000, at(8, 11), {"luis@x.com"});
        test::AddMessage(db, "m3", "juan@externo.fr", 500, at(9, 12),
                         {"ana@empresa.cu", "pepe@empresa.cu"});
        test::AddMessage(db, "m4", "root@morvax.localhost", 50, at(10, 13), {"juan@externo.fr"});
        test::AddMessage(db, "m5", "ana@correo.empresa.cu", 7, at(11, 14), {"z@unknown.zz"});
        test::AddMessage(db, "m6", "ana@empresa.cu", 3, DateTime::FromParts(2007, 1, 1, 0, 0, 0),
                         {"luis@x.com"});
        db.Execute("INSERT INTO localdomains (localdomain) VALUES ('empresa.cu')");
    }

    void Select(const char* table, std::initializer_list<const char*> values) {
        db.ExecuteNative(std::string("DELETE FROM ") + table);
        for (const char* value : values) {
            db.ExecuteNative(std::string("INSERT INTO ") + table + " VALUES ('" + value + "')");
        }
    }

    // Runs the statement as a row set and as the named query's view; both must agree.
    std::string Run(const char* query, const std::string& statement) {
        std::string direct = Dump(Recordset::OpenQuery(db, statement));
        SetQuerySql(db, query, statement);
        EXPECT_EQ(GetQuerySql(db, query), statement);
        EXPECT_EQ(Dump(Recordset::OpenQuery(db, std::string("SELECT * FROM ") + query)), direct)
            << statement;
        return direct;
    }

    ScratchDir dir;
    Database db = test::CreateAndOpen(dir / "MORVAX.mdb");
};

TEST_F(ReportStatementsTest, DomainAndCountryReportsCountTheLocalTraffic) {
    struct Case {
        const char* what;
        const char* query;
        std::string statement;
        const char* result;
    } cases[] = {
        {"domains sent", "MensajesPorDominios", DomainReport(Sent()),
         "to_host|cuenta_to_host|suma_size\n"
         "externo.fr|1|50\nmail.y.org|1|1000\nunknown.zz|1|7\nx.com|2|21000\n"},
        {"domains received", "MensajesPorDominios", DomainReport(Received()),
         "from_host|cuenta_from_host|suma_size\nexterno.fr|2|1000\n"},
        {"domains sent, restricted", "MensajesPorDominios", DomainReport(Sent(true)),
         "to_host|cuenta_to_host|suma_size\nx.com|2|21000\n"},
        {"countries sent", "MensajesPorPaises", CountryReport(Sent()),
         "to_domain|cuenta_to_domain|suma_size|name\n"
         "com|2|21000|Comercial\nfr|1|50|Francia\norg|1|1000|Organizaciones\n"},
        {"countries received", "MensajesPorPaises", CountryReport(Received()),
         "from_domain|cuenta_from_domain|suma_size|name\nfr|2|1000|Francia\n"},
    };
    Select("dominios", {"X.COM"});  // hosts compare without regard to case
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.query, c.statement), c.result) << c.what;
    }
    Select("dominios", {"org", "FR"});
    EXPECT_EQ(Run("MensajesPorPaises", CountryReport(Sent(true))),
              "to_domain|cuenta_to_domain|suma_size|name\n"
              "fr|1|50|Francia\norg|1|1000|Organizaciones\n");
}

// The other statements of the pages: lists, ranges, deletion.
TEST_F(ReportStatementsTest, ThePagesOtherStatements) {
    struct Case {
        const char* statement;
        const char* result;
    } cases[] = {
        {"SELECT DISTINCT from_user FROM emails INNER JOIN localdomains ON emails.from_host LIKE "
         "'*' + localdomains.localdomain ORDER BY from_user",
         "from_user\nana\npepe\nroot\n"},
        {"SELECT DISTINCT to_user FROM rcpts INNER JOIN localdomains ON rcpts.to_host LIKE '*' + "
         "localdomains.localdomain ORDER BY to_user",
         "to_user\nana\npepe\n"},
        {"SELECT localdomains.localdomain FROM localdomains ORDER BY localdomain",
         "localdomain\nempresa.cu\nmorvax.localhost\n"},
        {"SELECT * FROM [emails] WHERE ((emails.date) BETWEEN #03/08/2006 11:00:00# AND "
         "#03/08/2006 11:00:00#)",
         "email_id|checksum|from_user|from_host|from_domain|size|date\n"
         "2|m2|pepe|empresa.cu|cu|20000|03/08/2006 11:00:00\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Dump(Recordset::OpenQuery(db, c.statement)), c.result) << c.statement;
    }
    // The list statements as the pages write them, without ORDER BY.
    for (const char* statement :
         {"SELECT DISTINCT from_user FROM emails INNER JOIN localdomains ON emails.from_host "
          "LIKE '*' + localdomains.localdomain",
          "SELECT DISTINCT to_user FROM rcpts INNER JOIN localdomains ON rcpts.to_host LIKE '*' "
          "+ localdomains.localdomain",
          "SELECT localdomains.localdomain FROM localdomains", "SELECT * FROM domains"}) {
        EXPECT_NE(Recordset::OpenQuery(db, statement).RecordCount(), 0) << statement;
    }

    Recordset range = Recordset::OpenQuery(db, "SELECT date FROM [emails] ORDER BY date");
    EXPECT_EQ(Text(range.GetField("date")), "03/07/2006 10:00:00");
    range.MoveLast();
    EXPECT_EQ(Text(range.GetField("date")), "01/01/2007 00:00:00");
}

}  // namespace
}  // namespace morvax::db
