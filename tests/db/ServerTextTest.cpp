// SPDX-License-Identifier: MIT
// What the engine writes for a server without one: telling a URI from a path, hiding its
// password, numbering parameters the server's way and the server's form of the Jet dialect.
#include <gtest/gtest.h>

#include "db/jet/JetDialect.h"
#include "db/server/ServerLocation.h"
#include "db/server/ServerStatement.h"

namespace morvax::db {
namespace {

TEST(ServerLocation, UrisAreToldFromPathsAndShownWithoutTheirPassword) {
    EXPECT_TRUE(IsServerLocation("postgresql://mx/morvax"));
    EXPECT_TRUE(IsServerLocation("POSTGRES://mx/morvax"));
    EXPECT_FALSE(IsServerLocation("/home/ana/postgresql://x.mdb"));
    EXPECT_FALSE(IsServerLocation("MORVAX.mdb"));
    EXPECT_EQ(MaskedLocation("postgresql://ana:s3cr@t@db.ejemplo.cu:5432/morvax"),
              "postgresql://ana:****@db.ejemplo.cu:5432/morvax");
    EXPECT_EQ(MaskedLocation("postgresql://ana@db/morvax?sslmode=require&password=x&a=b"),
              "postgresql://ana@db/morvax?sslmode=require&password=****&a=b");
    EXPECT_EQ(MaskedLocation("postgres://db/morvax"), "postgres://db/morvax");
    EXPECT_EQ(MaskedLocation("/srv/MORVAX.mdb"), "/srv/MORVAX.mdb");
}

TEST(ServerParameters, EveryFormIsNumberedOutsideTextsNamesAndComments) {
    std::vector<std::string> names;
    EXPECT_EQ(detail::ToServerParameters("SELECT ?2, ?1, ?, '?', \"a?\" -- ?\n, ?1::text[]", names),
              "SELECT $2, $1, $3, '?', \"a?\" -- ?\n, $1::text[]");
    EXPECT_EQ(names, (std::vector<std::string>{"?1", "?2", "?3"}));
    names.clear();
    EXPECT_EQ(detail::ToServerParameters("x = :d AND y = @u AND z = :d AND w = ?", names),
              "x = $1 AND y = $2 AND z = $1 AND w = $3");
    EXPECT_EQ(names, (std::vector<std::string>{":d", "@u", "?3"}));
}

TEST(ServerDialect, DatesAndLikePatternsTakeTheServersForm) {
    EXPECT_EQ(TranslateJet("SELECT * FROM [emails] WHERE ((emails.date) BETWEEN "
                           "#03/07/2006 14:05:09# AND #12/31/9999 23:59:59#)",
                           SqlTarget::Server),
              "SELECT * FROM \"emails\" WHERE ((emails.date) BETWEEN "
              "TIMESTAMP '2006-03-07 14:05:09' AND TIMESTAMP '9999-12-31 23:59:59')");
    EXPECT_EQ(TranslateJet("SELECT name FROM domains WHERE name LIKE 'C?ba*' OR name LIKE '5%_'",
                           SqlTarget::Server),
              "SELECT name AS \"name\" FROM domains WHERE name LIKE 'C_ba%' OR name LIKE "
              "'5\\%\\_'");
    // The suffix join of the reports is a lateral join on the schema's function: the server
    // then matches each distinct host once.
    const std::string join =
        "SELECT * FROM ((emails INNER JOIN localdomains ON "
        "emails.from_host LIKE '*' + localdomains.localdomain) ) WHERE x";
    EXPECT_EQ(TranslateJet(join, SqlTarget::Server),
              "SELECT * FROM ((emails CROSS JOIN LATERAL (SELECT * FROM localdomains WHERE "
              "jet_like_suffix(emails.from_host, localdomains.localdomain) OFFSET 0) AS "
              "\"localdomains\") ) WHERE x");
    const std::string where =
        "SELECT x FROM emails, localdomains WHERE emails.from_host LIKE "
        "'*' + localdomains.localdomain";
    EXPECT_EQ(TranslateJet(where, SqlTarget::Server), TranslateJet(where));
}

}  // namespace
}  // namespace morvax::db
