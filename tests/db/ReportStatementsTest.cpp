// SPDX-License-Identifier: MIT
// Every statement the pages issue, assembled from the pieces they append, run on a database as
// mkdb builds it: directly as a row set and as the text of the page's named query.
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

std::string UserStep(bool sent, bool restricted) {
    if (!restricted) {
        return ") ";
    }
    return sent ? "INNER JOIN usuarios ON mensajes.from_user = usuarios.usuario) "
                : "INNER JOIN usuarios ON mensajes.to_user = usuarios.usuario) ";
}

struct Request {
    bool sent = true;
    bool users = false;    // restricted to usuarios
    bool targets = false;  // restricted to dominios
    std::string threshold;
};

Request Sent(bool users = false, bool targets = false, std::string threshold = "") {
    return Request{true, users, targets, std::move(threshold)};
}

Request Received(bool users = false, bool targets = false) {
    return Request{false, users, targets, ""};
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

std::string UserReport(const Request& r) {
    return "SELECT * FROM (((mensajes " + LocalJoin(r.sent) + UserStep(r.sent, r.users) +
           HostStep(r.sent, r.targets) + kRange +
           (r.threshold.empty() ? "" : "AND (mensajes.size > " + r.threshold + ") ") +
           (r.sent ? "ORDER BY mensajes.from_user, mensajes.from_host, mensajes.to_user, "
                     "mensajes.to_host "
                   : "ORDER BY mensajes.to_user, mensajes.to_host, mensajes.from_user, "
                     "mensajes.from_host ");
}

std::string UserDomainReport(const Request& r) {
    return (r.sent ? "SELECT mensajes.from_user, mensajes.from_host, mensajes.to_host, "
                     "COUNT(mensajes.to_host) AS cuenta_to_host, SUM(mensajes.size) AS suma_size "
                     "FROM (((mensajes "
                   : "SELECT mensajes.to_user, mensajes.to_host, mensajes.from_host, "
                     "COUNT(mensajes.from_host) AS cuenta_from_host, SUM(mensajes.size) AS "
                     "suma_size FROM (((mensajes ") +
           LocalJoin(r.sent) + UserStep(r.sent, r.users) + HostStep(r.sent, r.targets) + kRange +
           (r.sent ? "GROUP BY mensajes.from_user, mensajes.from_host, mensajes.to_host "
                     "ORDER BY mensajes.from_user, mensajes.from_host, mensajes.to_host "
                   : "GROUP BY mensajes.to_user, mensajes.to_host, mensajes.from_host "
                     "ORDER BY mensajes.to_user, mensajes.to_host, mensajes.from_host ");
}

std::string UserCountryReport(const Request& r) {
    return (r.sent ? "SELECT mensajes.from_user, mensajes.from_host,domains.name, "
                     "COUNT(mensajes.to_domain) AS cuenta_to_domain, SUM(mensajes.size) AS "
                     "suma_size FROM (((mensajes "
                   : "SELECT mensajes.to_user, mensajes.to_host,domains.name, "
                     "COUNT(mensajes.from_domain) AS cuenta_from_domain, SUM(mensajes.size) AS "
                     "suma_size FROM (((mensajes ") +
           LocalJoin(r.sent) + UserStep(r.sent, r.users) + CountryStep(r.sent, r.targets) +
           CountryNames(r.sent) + kRange +
           (r.sent ? "GROUP BY mensajes.from_user, mensajes.from_host, domains.name "
                     "ORDER BY mensajes.from_user, mensajes.from_host, domains.name"
                   : "GROUP BY mensajes.to_user, mensajes.to_host, domains.name "
                     "ORDER BY mensajes.to_user, mensajes.to_host, domains.name ");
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

TEST_F(ReportStatementsTest, EveryVariantOfEveryPageRuns) {
    Select("usuarios", {"ana", "pepe"});
    Select("dominios", {"x.com", "fr"});
    struct Page {
        const char* query;
        std::string (*build)(const Request&);
        bool hasUsers;
    } pages[] = {
        {"MensajesPorDominios", DomainReport, false},
        {"MensajesPorPaises", CountryReport, false},
        {"MensajesPorUsuarios", UserReport, true},
        {"MensajesDeUsuariosPorDominios", UserDomainReport, true},
        {"MensajesDeUsuariosPorPaises", UserCountryReport, true},
    };
    int statements = 0;
    for (const Page& page : pages) {
        for (int flags = 0; flags < 8; ++flags) {
            Request r{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, ""};
            if (r.users && !page.hasUsers) {
                continue;
            }
            for (const char* threshold : {"", "10000", "2000000"}) {
                if (*threshold && page.build != UserReport) {
                    continue;
                }
                r.threshold = threshold;
                std::string statement = page.build(r);
                EXPECT_NO_THROW(Run(page.query, statement)) << statement;
                ++statements;
            }
        }
    }
    EXPECT_EQ(statements, 2 * 4 + 8 * 3 + 2 * 8);
}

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
        {"domains sent, restricted", "MensajesPorDominios", DomainReport(Sent(false, true)),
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
    EXPECT_EQ(Run("MensajesPorPaises", CountryReport(Sent(false, true))),
              "to_domain|cuenta_to_domain|suma_size|name\n"
              "fr|1|50|Francia\norg|1|1000|Organizaciones\n");
}

TEST_F(ReportStatementsTest, UserReportsListAndGroupTheLocalUsers) {
    const std::string everyColumn =
        "date|size|from_user|from_host|from_domain|to_user|to_host|to_domain|localdomain";
    EXPECT_EQ(Run("MensajesPorUsuarios", UserReport(Sent(false, false, "10000"))),
              everyColumn +
                  "\n03/08/2006 11:00:00|20000|pepe|empresa.cu|cu|luis|x.com|com|"
                  "empresa.cu\n");

    Select("usuarios", {"ana"});
    Select("dominios", {"x.com"});
    EXPECT_EQ(Run("MensajesPorUsuarios", UserReport(Sent(true, true))),
              everyColumn +
                  "|usuario|dominio\n03/07/2006 10:00:00|1000|ana|correo.empresa.cu|cu|"
                  "luis|x.com|com|empresa.cu|ana|x.com\n");

    EXPECT_EQ(Run("MensajesDeUsuariosPorDominios", UserDomainReport(Sent())),
              "from_user|from_host|to_host|cuenta_to_host|suma_size\n"
              "ana|correo.empresa.cu|mail.y.org|1|1000\n"
              "ana|correo.empresa.cu|unknown.zz|1|7\n"
              "ana|correo.empresa.cu|x.com|1|1000\n"
              "pepe|empresa.cu|x.com|1|20000\n"
              "root|morvax.localhost|externo.fr|1|50\n");
    EXPECT_EQ(Run("MensajesDeUsuariosPorDominios", UserDomainReport(Received())),
              "to_user|to_host|from_host|cuenta_from_host|suma_size\n"
              "ana|empresa.cu|externo.fr|1|500\npepe|empresa.cu|externo.fr|1|500\n");
    EXPECT_EQ(Run("MensajesDeUsuariosPorPaises", UserCountryReport(Sent())),
              "from_user|from_host|name|cuenta_to_domain|suma_size\n"
              "ana|correo.empresa.cu|Comercial|1|1000\n"
              "ana|correo.empresa.cu|Organizaciones|1|1000\n"
              "pepe|empresa.cu|Comercial|1|20000\n"
              "root|morvax.localhost|Francia|1|50\n");
    EXPECT_EQ(Run("MensajesDeUsuariosPorPaises", UserCountryReport(Received())),
              "to_user|to_host|name|cuenta_from_domain|suma_size\n"
              "ana|empresa.cu|Francia|1|500\npepe|empresa.cu|Francia|1|500\n");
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
