// SPDX-License-Identifier: MIT
// Reading a report statement's shape: what the report plan takes from the Jet text, and
// the statements it must leave to SQLite.
#include <gtest/gtest.h>

#include "query/StatementShape.h"

namespace morvax::query {
namespace {

// The joins come in written order; joins[2] names its view column on the right of "=", and the
// select item domains.name points at the fourth join, index 3.
TEST(StatementShape, ReadsAGroupedCountryStatementWithItsJoinsRangeAndOrder) {
    std::optional<ReportShape> plan = ParseReportShape(
        "SELECT mensajes.from_user, mensajes.from_host,domains.name, COUNT(mensajes.to_domain) "
        "AS cuenta_to_domain, SUM(mensajes.size) AS suma_size FROM (((mensajes INNER JOIN "
        "localdomains ON mensajes.from_host LIKE '*' + localdomains.localdomain) INNER JOIN "
        "usuarios ON mensajes.from_user = usuarios.usuario) INNER JOIN dominios ON "
        "dominios.dominio = mensajes.to_domain) INNER JOIN domains ON mensajes.to_domain = "
        "domains.domain WHERE ((mensajes.date) BETWEEN #03/01/2006 00:00:00# AND #03/31/2006 "
        "23:59:59#) GROUP BY mensajes.from_user, mensajes.from_host, domains.name ORDER BY "
        "mensajes.from_user DESC, mensajes.from_host, domains.name;");
    ASSERT_TRUE(plan.has_value());
    ASSERT_EQ(plan->joins.size(), 4U);
    EXPECT_TRUE(plan->joins[0].suffixLike);
    EXPECT_EQ(plan->joins[0].field, MessageField::FromHost);
    EXPECT_EQ(plan->joins[1].table, LookupTable::Users);
    EXPECT_EQ(plan->joins[1].field, MessageField::FromUser);
    // The view's column may stand on either side of "=".
    EXPECT_EQ(plan->joins[2].table, LookupTable::Hosts);
    EXPECT_EQ(plan->joins[2].field, MessageField::ToDomain);
    EXPECT_FALSE(plan->joins[3].suffixLike);
    ASSERT_EQ(plan->items.size(), 5U);
    EXPECT_EQ(plan->items[2].ref.join, 3);
    EXPECT_EQ(plan->items[2].ref.column, 1);  // domains.name
    EXPECT_EQ(plan->items[3].kind, ItemKind::Count);
    EXPECT_EQ(plan->items[3].alias, "cuenta_to_domain");
    EXPECT_EQ(plan->items[4].kind, ItemKind::Sum);
    ASSERT_EQ(plan->dateRanges.size(), 1U);
    // The two Jet dates are parsed into values that keep their order.
    EXPECT_LT(plan->dateRanges[0].first, plan->dateRanges[0].second);
    EXPECT_EQ(plan->groupBy.size(), 3U);
    ASSERT_EQ(plan->orderBy.size(), 3U);
    EXPECT_TRUE(plan->orderBy[0].descending);
    EXPECT_FALSE(plan->orderBy[1].descending);
}

// SELECT * with no GROUP BY is an ungrouped page; the threshold is kept as its text, not parsed
// into a number.
TEST(StatementShape, ReadsTheUsersStatementWithASizeThreshold) {
    std::optional<ReportShape> plan = ParseReportShape(
        "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE '*' + "
        "localdomains.localdomain) ) ) WHERE ((mensajes.date) BETWEEN #01/01/2006 00:00:00# AND "
        "#12/31/2006 23:59:59#) AND (mensajes.size > 5000) ORDER BY mensajes.to_user, "
        "mensajes.to_host, mensajes.from_user, mensajes.from_host ");
    ASSERT_TRUE(plan.has_value());
    EXPECT_TRUE(plan->selectAll);
    EXPECT_FALSE(plan->Grouped());
    ASSERT_EQ(plan->sizeAbove.size(), 1U);
    EXPECT_EQ(plan->sizeAbove[0], "5000");
    EXPECT_EQ(plan->orderBy.size(), 4U);
}

// Every statement here must give no shape, so the engine leaves it to SQLite: other tables, outer
// or repeated joins, other conditions, a negative threshold, an impossible date, grouping the plan
// cannot match, trailing text, an open quote and empty text.
TEST(StatementShape, LeavesEveryOtherShapeToSqlite) {
    const char* const statements[] = {
        // not the message view, or the view twice
        "SELECT emails.from_user FROM emails",
        "SELECT * FROM mensajes INNER JOIN mensajes ON mensajes.to_host = mensajes.from_host",
        // joins other than the inner joins on a lookup table, or a table joined twice
        "SELECT * FROM mensajes LEFT JOIN localdomains ON mensajes.to_host LIKE '*' + "
        "localdomains.localdomain",
        "SELECT * FROM (mensajes INNER JOIN usuarios ON mensajes.to_user = usuarios.usuario) "
        "INNER JOIN usuarios ON mensajes.from_user = usuarios.usuario",
        "SELECT * FROM mensajes INNER JOIN dominios ON mensajes.to_host LIKE dominios.dominio",
        "SELECT * FROM mensajes INNER JOIN dominios ON mensajes.size = dominios.dominio",
        // conditions other than a date range and a size threshold, joined by AND
        "SELECT * FROM mensajes WHERE mensajes.to_user = 'ana'",
        "SELECT * FROM mensajes WHERE (mensajes.size > 5) OR (mensajes.size > 6)",
        "SELECT * FROM mensajes WHERE mensajes.size > -5",
        "SELECT * FROM mensajes WHERE mensajes.date BETWEEN #13/45/2006# AND #01/01/2007#",
        // grouping that SQLite alone can answer
        "SELECT DISTINCT mensajes.to_host FROM mensajes",
        "SELECT COUNT(mensajes.to_host) AS c FROM mensajes",
        "SELECT mensajes.to_user, COUNT(mensajes.to_host) AS c FROM mensajes GROUP BY "
        "mensajes.to_host",
        "SELECT mensajes.to_host, SUM(mensajes.to_user) AS s FROM mensajes GROUP BY "
        "mensajes.to_host",
        "SELECT mensajes.date FROM mensajes GROUP BY mensajes.date",
        "SELECT mensajes.to_host FROM mensajes GROUP BY mensajes.to_host ORDER BY "
        "mensajes.to_user",
        "SELECT * FROM mensajes GROUP BY mensajes.to_host",
        // anything after the end, or text that does not tokenize
        "SELECT * FROM mensajes; SELECT * FROM mensajes",
        "SELECT * FROM mensajes WHERE mensajes.to_user = 'open",
        "",
    };
    // Each failing statement is printed with its expectation, so one miss names its shape.
    for (const char* statement : statements) {
        EXPECT_FALSE(ParseReportShape(statement).has_value()) << statement;
    }
}

}  // namespace
}  // namespace morvax::query
