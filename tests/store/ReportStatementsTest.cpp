// SPDX-License-Identifier: MIT
// The pages' statements other than the reports (user lists, local domains, ranges), run on a
// database as mkdb builds it. The report statements are run and counted through the request
// models (tests/reports).
#include <gtest/gtest.h>

#include "db/Recordset.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"

namespace morvax::db {
namespace {

using test::TempFolder;

// ---- the data
// ------------------------------------------------------------------------------------

std::string Text(const Variant& value) {
    // Renders each Variant alternative as text: NULL for no value, strings as they are, DateTime
    // through Format. The final branch sends every remaining alternative to std::to_string.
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
    // The Recordset is taken by value, so moving through it leaves the caller's cursor where it
    // was.
    std::string out;
    for (int i = 0; i < set.FieldCount(); ++i) {
        out += (i ? "|" : "") + set.FieldName(i);
    }
    out += "\n";
    for (; !set.IsEOF(); set.MoveNext()) {
        for (int i = 0; i < set.FieldCount(); ++i) {
            // Fields are read by name, in the order that FieldName reports them.
            out += (i ? "|" : "") + Text(set.GetField(set.FieldName(i)));
        }
        out += "\n";
    }
    return out;
}

// Six messages: senders in a local domain and in a subdomain of it, one sender in the placeholder
// domain, an unknown recipient domain, and one message in the following year.
class ReportStatementsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Builds a time on the hour of the given day of one fixed month.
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
        // With this row, localdomains holds empty.cu together with the placeholder that the schema
        // writes.
        db.Execute("INSERT INTO localdomains (localdomain) VALUES ('empresa.cu')");
    }

    TempFolder dir;
    Database db = test::CreateAndOpen(dir / "MORVAX.mdb");
};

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
    // '*' is the LIKE wildcard and + joins text, so a host matches when it ends in a local domain:
    // correo.empresa.cu counts, and root comes from the placeholder domain. BETWEEN with equal
    // ends finds m2 at exactly that time, which shows both ends are included.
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
        // Without ORDER BY the row order is not fixed, so only that each statement returns rows is
        // checked.
        EXPECT_NE(Recordset::OpenQuery(db, statement).RecordCount(), 0) << statement;
    }

    // Sorted by date, the first row is m1's time and MoveLast reaches m6's.
    Recordset range = Recordset::OpenQuery(db, "SELECT date FROM [emails] ORDER BY date");
    EXPECT_EQ(Text(range.GetField("date")), "03/07/2006 10:00:00");
    range.MoveLast();
    EXPECT_EQ(Text(range.GetField("date")), "01/01/2007 00:00:00");
}

}  // namespace
}  // namespace morvax::db
