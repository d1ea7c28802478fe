// SPDX-License-Identifier: MIT
// Translation of Jet statements to SQLite, checked as text and by running it.
#include <gtest/gtest.h>

#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/Statement.h"
#include "db/jet/JetDialect.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"

namespace morvax::db {
namespace {

using test::QueryValue;
using test::TempFolder;

// Each case pairs a Jet statement with the exact SQLite text expected back. Bracketed names become
// double-quoted names. Double-quoted strings become single-quoted, with an inner apostrophe
// doubled. A trailing ';' is dropped. '!' becomes '.'. A bare column in the select list gets an AS
// with its column name. Date literals become day numbers: #03/07/2006 14:05:09# is day 38783 plus
// (14·3600+5·60+9)/86400 = 50709/86400 ≈ 0.5869. #12/29/1899 06:00:00# is day -1 with a quarter
// day, written (-1.25).
TEST(TranslateJet, RewritesTheJetForms) {
    // The '+' cases show the rule used. '+' becomes '||' wherever a string literal, Trim() or '&'
    // is in the chain. '+' stays arithmetic in parenthesised numbers and in UPDATE.
    struct Case {
        const char* jet;
        const char* sqlite;
    } cases[] = {
        // names, strings, statement end
        {"SELECT date FROM [emails] ORDER BY date",
         R"(SELECT date AS "date" FROM "emails" ORDER BY date)"},
        {"DELETE FROM [my table];", R"(DELETE FROM "my table")"},
        {"SELECT * FROM t WHERE a = \"it's\"", "SELECT * FROM t WHERE a = 'it''s'"},
        {"SELECT * FROM t WHERE a = 'say \"\"x\"\"'", "SELECT * FROM t WHERE a = 'say \"\"x\"\"'"},
        {"SELECT t!a FROM t", R"(SELECT t.a AS "a" FROM t)"},
        // date literals
        {"SELECT * FROM e WHERE d = #03/07/2006 14:05:09#",
         "SELECT * FROM e WHERE d = 38783.586909722224"},
        {"SELECT * FROM e WHERE d BETWEEN #3/7/2006# AND #2006-03-08#",
         "SELECT * FROM e WHERE d BETWEEN 38783.0 AND 38784.0"},
        {"SELECT * FROM e WHERE d > #12/29/1899 06:00:00#", "SELECT * FROM e WHERE d > (-1.25)"},
        {"SELECT * FROM e WHERE d < #12:00 PM#", "SELECT * FROM e WHERE d < 0.5"},
        // text joined with '+' and '&'
        {"SELECT * FROM m INNER JOIN l ON m.h LIKE 'x*' + l.d",
         "SELECT * FROM m INNER JOIN l ON m.h LIKE 'x*' || l.d"},
        // "column LIKE '*' + column" calls the suffix matcher; other shapes stay LIKE
        {"SELECT * FROM m INNER JOIN l ON m.h LIKE '*' + l.d",
         "SELECT * FROM m INNER JOIN l ON jet_like_suffix(m.h, l.d)"},
        {"SELECT * FROM ((m INNER JOIN l ON m.h LIKE \"*\" + [l].[d]) ) WHERE x = 1",
         R"(SELECT * FROM ((m INNER JOIN l ON jet_like_suffix(m.h, "l"."d")) ) WHERE x = 1)"},
        {"SELECT a FROM t WHERE NOT h LIKE '*' + d AND b = 1",
         R"(SELECT a AS "a" FROM t WHERE NOT jet_like_suffix(h, d) AND b = 1)"},
        {"SELECT a FROM t WHERE h NOT LIKE '*' + d",
         R"(SELECT a AS "a" FROM t WHERE h NOT LIKE '*' || d)"},
        {"SELECT a FROM t WHERE x + h LIKE '*' + d",
         R"(SELECT a AS "a" FROM t WHERE x + h LIKE '*' || d)"},
        {"SELECT a FROM t WHERE h LIKE '*' + d + '.cu'",
         R"(SELECT a AS "a" FROM t WHERE h LIKE '*' || d || '.cu')"},
        {"SELECT a FROM t WHERE h LIKE '*' + Trim(d)",
         R"(SELECT a AS "a" FROM t WHERE h LIKE '*' || Trim(d))"},
        {"SELECT a + b + '.' + Trim(c) AS x FROM t", "SELECT a || b || '.' || Trim(c) AS x FROM t"},
        {"SELECT a + (b + 1) AS x FROM t", "SELECT a + (b + 1) AS x FROM t"},
        {"SELECT a & b AS x FROM t", "SELECT a || b AS x FROM t"},
        {"SELECT -a + 'x' AS y FROM t", "SELECT -a || 'x' AS y FROM t"},
        // select list names
        {"SELECT mensajes.to_host, COUNT(mensajes.to_host) AS cuenta_to_host FROM mensajes",
         R"(SELECT mensajes.to_host AS "to_host", COUNT(mensajes.to_host) AS cuenta_to_host FROM mensajes)"},
        {"SELECT Count(*), Max(d), t.* FROM t",
         R"(SELECT Count(*) AS "Expr1000", Max(d) AS "Expr1001", t.* FROM t)"},
        {"SELECT DISTINCTROW [t].[a b] FROM t", R"(SELECT DISTINCT "t"."a b" AS "a b" FROM t)"},
        {"SELECT TOP 5 a FROM t ORDER BY a", R"(SELECT a AS "a" FROM t ORDER BY a LIMIT 5)"},
        // statements without a select list pass as they stand
        {"UPDATE t SET a = 1 + 2", "UPDATE t SET a = 1 + 2"},
        {"INSERT INTO t (a) VALUES ('x' + 'y')", "INSERT INTO t (a) VALUES ('x' || 'y')"},
    };
    // Translation is compared as plain text, so spacing and quoting must match character for
    // character.
    for (const Case& c : cases) {
        // Streaming the Jet input names the failing case among the many in the table.
        EXPECT_EQ(TranslateJet(c.jet), c.sqlite) << c.jet;
    }
}

// These inputs are rejected: an unclosed quote or bracket, an unterminated or impossible date
// (February 30, month 13, hour 25, a word), TOP ... PERCENT, and two statements in one string.
TEST(TranslateJet, RefusesWhatItCannotRead) {
    for (const char* jet : {
             "SELECT 'open FROM t",
             "SELECT [open FROM t",
             "SELECT * FROM t WHERE d = #03/07/2006",
             "SELECT * FROM t WHERE d = #02/30/2006#",
             "SELECT * FROM t WHERE d = #13/01/2006#",
             "SELECT * FROM t WHERE d = #25:00#",
             "SELECT * FROM t WHERE d = #yesterday#",
             "SELECT TOP 10 PERCENT a FROM t",
             "DELETE FROM a; DELETE FROM b",
         }) {
        // A DbError other than the Jet syntax code would escape the catch below and fail the test
        // as an unexpected exception.
        try {
            (void)TranslateJet(jet);
            // Reached only when TranslateJet returned normally for input that it should refuse.
            ADD_FAILURE() << "translated " << jet;
        } catch (const DbError& error) {
            // Every refusal must carry the single code kJetSyntaxError, not a generic SQLite
            // error.
            EXPECT_EQ(error.code(), kJetSyntaxError) << jet;
        }
    }
}

// ParseJetDate accepts month/day/year with '/' or '-', ISO year-month-day, and a 12-hour clock
// with AM/PM. It also accepts surrounding blanks. Two-digit years map 06 to 2006 and 99 to 1999.
TEST(ParseJetDate, ReadsTheEngineDateForms) {
    // Expected values come from DateTime, so the test checks agreement with DateTime's day numbers
    // rather than hard-coded doubles.
    auto value = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return DateTime::FromParts(y, mo, d, h, mi, s).ToDateValue();
    };
    struct Case {
        const char* text;
        // nullopt means the text is rejected. Examples are 02/29/2005 (not a leap year), a
        // one-digit minute, 13 PM, a missing year, empty text and trailing junk.
        std::optional<double> expected;
    } cases[] = {
        {"03/07/2006 14:05:09", value(2006, 3, 7, 14, 5, 9)},
        {"3/7/2006", value(2006, 3, 7)},
        {"3-7-2006 2:05 PM", value(2006, 3, 7, 14, 5)},
        {"2006-03-07 00:00:01", value(2006, 3, 7, 0, 0, 1)},
        {"03/07/06", value(2006, 3, 7)},
        {"03/07/99", value(1999, 3, 7)},
        {"12:00:00 AM", 0.0},
        {"02/29/2004", value(2004, 2, 29)},
        {"  03/07/2006  ", value(2006, 3, 7)},
        {"02/29/2005", std::nullopt},
        {"03/07/2006 14:5", std::nullopt},
        {"13:00 PM", std::nullopt},
        {"03/07", std::nullopt},
        {"", std::nullopt},
        {"03/07/2006 x", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseJetDate(c.text), c.expected) << c.text;
    }
}

// Only a plain SELECT from one table yields its name, with an alias or brackets allowed. DISTINCT,
// aggregates, joins, comma lists, subqueries, GROUP BY and non-SELECT statements all yield
// nullopt.
TEST(SingleTableOf, FindsTheTableOfPlainSelects) {
    struct Case {
        const char* jet;
        std::optional<std::string> table;
    } cases[] = {
        {"SELECT * FROM [emails] WHERE ((emails.date) BETWEEN #1/1/2006# AND #1/2/2006#)",
         "emails"},
        {"SELECT date FROM emails ORDER BY date", "emails"},
        {"SELECT e.checksum FROM emails AS e", "emails"},
        {"SELECT localdomains.localdomain FROM localdomains", "localdomains"},
        {"SELECT DISTINCT from_user FROM emails", std::nullopt},
        {"SELECT Count(*) FROM emails", std::nullopt},
        {"SELECT * FROM emails INNER JOIN rcpts ON emails.email_id = rcpts.email_id", std::nullopt},
        {"SELECT * FROM emails, rcpts", std::nullopt},
        {"SELECT * FROM (SELECT * FROM emails)", std::nullopt},
        {"SELECT a FROM t GROUP BY a", std::nullopt},
        {"DELETE FROM emails", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SingleTableOf(c.jet), c.table) << c.jet;
    }
}

// What the translation means once SQLite runs it: dates compare exactly, '=' ignores case,
// LIKE follows Jet.
TEST(TranslateJet, TranslatedStatementsRunWithJetMeaning) {
    TempFolder dir;
    // CreateAndOpen gives the full schema, including the mensajes view, localdomains and dominios
    // used below.
    Database db = test::CreateAndOpen(dir / "m.mdb");
    // The two messages are one second apart. A BETWEEN on the same instant must therefore pick k1
    // alone, which shows that dates compare exactly.
    test::AddMessage(db, "k1", "ana@correo.empresa.cu", 100,
                     DateTime::FromParts(2006, 3, 7, 14, 5, 9), {"luis@mail.x.com"});
    test::AddMessage(db, "k2", "eva@otra.org", 200, DateTime::FromParts(2006, 3, 7, 14, 5, 10),
                     {"ana@empresa.cu", "pepe@Mail.X.Com"});
    // Stored in upper case, so the '=' and LIKE joins below must ignore case to match lower- or
    // mixed-case hosts.
    db.Execute("INSERT INTO localdomains (localdomain) VALUES ('EMPRESA.CU')");
    db.Execute("INSERT INTO dominios (dominio) VALUES ('MAIL.X.COM')");
    // A domain containing '?' acts as a pattern when concatenated after '*'. It matches both
    // mail.x.com and Mail.X.Com.
    db.Execute("INSERT INTO localdomains (localdomain) VALUES ('mail.?.com')");
    db.Execute("INSERT INTO localdomains (localdomain) VALUES ('x.com')");
    // A NULL domain must match no row; otherwise the counts below would rise.
    db.Execute("INSERT INTO localdomains (localdomain) VALUES (NULL)");

    // Count 5 traced: the recipient hosts are mail.x.com, empresa.cu and Mail.X.Com. mail.x.com
    // matches mail.?.com and x.com (2). empresa.cu matches EMPRESA.CU (1). Mail.X.Com matches
    // mail.?.com and x.com (2). Against dominios, only MAIL.X.COM matches, for the two x.com hosts
    // (2).
    struct Case {
        const char* jet;
        const char* result;  // values of the first column, joined by ','
    } cases[] = {
        {"SELECT from_user FROM emails WHERE date BETWEEN #03/07/2006 14:05:09# AND "
         "#03/07/2006 14:05:09#",
         "ana"},
        {"SELECT from_user FROM emails WHERE date >= #03/07/2006 14:05:10#", "eva"},
        {"SELECT mensajes.to_user FROM mensajes INNER JOIN localdomains ON mensajes.from_host "
         "LIKE '*' + localdomains.localdomain",
         "luis"},
        {"SELECT mensajes.to_user FROM mensajes INNER JOIN dominios ON mensajes.to_host = "
         "dominios.dominio ORDER BY mensajes.to_user",
         "luis,pepe"},
        // a message counts once per local domain it matches; a domain with wildcards is a
        // pattern, as in the concatenated form
        {"SELECT Count(*) FROM (mensajes INNER JOIN localdomains ON mensajes.to_host "
         "LIKE '*' + localdomains.localdomain)",
         "5"},
        {"SELECT Count(*) FROM (mensajes INNER JOIN dominios ON mensajes.to_host "
         "LIKE '*' + dominios.dominio)",
         "2"},
        {"SELECT to_user FROM rcpts WHERE to_host LIKE 'mail.?.com' ORDER BY to_user", "luis,pepe"},
        {"SELECT to_user FROM rcpts WHERE to_user LIKE '[a-l]*' ORDER BY to_user", "ana,luis"},
        {"SELECT to_user FROM rcpts WHERE to_user NOT LIKE '[!p]*' ORDER BY to_user", "pepe"},
        {"SELECT from_user + '@' + from_host AS address FROM emails ORDER BY email_id",
         "ana@correo.empresa.cu,eva@otra.org"},
        {"SELECT Count(*) FROM [rcpts] WHERE [to_domain] = \"COM\"", "2"},
    };
    // Each statement goes through Recordset::OpenQuery, so the Jet text is translated before
    // SQLite runs it.
    for (const Case& c : cases) {
        Recordset set = Recordset::OpenQuery(db, c.jet);
        std::string values;
        for (; !set.IsEOF(); set.MoveNext()) {
            // Only column 0 is read; it is addressed by name because GetField takes a field name.
            Variant value = set.GetField(set.FieldName(0));
            // Text values are used as they stand and Count(*) comes back as int32. Any other
            // variant type would throw from std::get.
            values +=
                (values.empty() ? "" : ",") + (std::holds_alternative<std::string>(value)
                                                   ? std::get<std::string>(value)
                                                   : std::to_string(std::get<std::int32_t>(value)));
        }
        // ORDER BY in most cases keeps the joined list stable. The to_domain case counts the two
        // hosts ending in com, matched against "COM" regardless of case.
        EXPECT_EQ(values, c.result) << c.jet;
    }
}

}  // namespace
}  // namespace morvax::db
