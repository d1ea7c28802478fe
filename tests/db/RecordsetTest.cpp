// SPDX-License-Identifier: MIT
// Row sets: navigation, reading fields as variants, adding, editing and deleting rows.
#include <gtest/gtest.h>

#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/jet/JetDialect.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"

namespace morvax::db {
namespace {

using test::QueryValue;
using test::TempFolder;

// Dates in March 2006 at a chosen hour, noon by default.
DateTime Day(int day, int hour = 12) {
    return DateTime::FromParts(2006, 3, day, hour, 0, 0);
}

// Returns the DbError code, or 0 when nothing was thrown. This lets one EXPECT_EQ check both
// "threw" and "which code".
int ErrorCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const DbError& error) {
        return error.code();
    }
    return 0;
}

class RecordsetTest : public ::testing::Test {
  protected:
    TempFolder dir;
    Database db = test::CreateAndOpen(dir / "m.mdb");
};

TEST_F(RecordsetTest, AnEmptySetIsAtEofWithNoCurrentRow) {
    // Both the table mode and the query mode must show the same empty-set behaviour.
    for (bool tableMode : {true, false}) {
        Recordset set = tableMode
                            ? Recordset::OpenTable(db, "emails")
                            : Recordset::OpenQuery(db, "SELECT date FROM [emails] ORDER BY date");
        EXPECT_EQ(set.RecordCount(), 0);
        EXPECT_TRUE(set.IsEOF());
        // With no current row, reading a field and every Move call raise kNoCurrentRecord rather
        // than reaching EOF silently.
        EXPECT_EQ(ErrorCode([&] { (void)set.GetField("date"); }), kNoCurrentRecord);
        EXPECT_EQ(ErrorCode([&] { set.MoveFirst(); }), kNoCurrentRecord);
        EXPECT_EQ(ErrorCode([&] { set.MoveLast(); }), kNoCurrentRecord);
        EXPECT_EQ(ErrorCode([&] { set.MoveNext(); }), kNoCurrentRecord);
    }
}

TEST_F(RecordsetTest, WalksADynamicSetForwardAndJumpsToBothEnds) {
    // Inserted out of order, so the ORDER BY result differs from insertion order. size is set to
    // the day number.
    for (int day : {9, 3, 7, 5}) {
        test::AddMessage(db, "k" + std::to_string(day), "a@b.cu", day, Day(day), {});
    }
    Recordset set = Recordset::OpenQuery(db, "SELECT date FROM [emails] ORDER BY date");
    // Before the walk only a non-zero count is asserted; the exact 4 is checked after the set has
    // been walked to its end.
    EXPECT_NE(set.RecordCount(), 0);
    EXPECT_EQ(std::get<DateTime>(set.GetField("date")), Day(3));  // stands on the first row
    set.MoveLast();
    // Field names are matched regardless of case.
    EXPECT_EQ(std::get<DateTime>(set.GetField("DATE")), Day(9));
    EXPECT_FALSE(set.IsEOF());
    // MoveNext from the last row leaves the set at EOF, not on a row.
    set.MoveNext();
    EXPECT_TRUE(set.IsEOF());
    set.MoveFirst();
    std::vector<int> days;
    for (; !set.IsEOF(); set.MoveNext()) {
        days.push_back(std::get<DateTime>(set.GetField("date")).Day());
    }
    EXPECT_EQ(days, (std::vector<int>{3, 5, 7, 9}));
    EXPECT_EQ(set.RecordCount(), 4);
}

TEST_F(RecordsetTest, FieldsComeBackAsTheirVariantTypes) {
    test::AddMessage(db, "k1", "ana@empresa.cu", 3000, Day(7), {"luis@x.com"});
    // ExecuteNative bypasses the Jet layer. 3000000000 exceeds the int32 range, so the size must
    // come back as a double.
    db.ExecuteNative("INSERT INTO emails (checksum, size) VALUES ('k2', 3000000000)");
    Recordset set = Recordset::OpenQuery(
        db,
        "SELECT email_id, checksum, from_domain, size, date, 1.5 AS ratio FROM emails "
        "ORDER BY email_id");
    EXPECT_EQ(std::get<std::int32_t>(set.GetField("email_id")), 1);
    EXPECT_EQ(std::get<std::string>(set.GetField("checksum")), "k1");
    EXPECT_EQ(std::get<std::int32_t>(set.GetField("size")), 3000);
    EXPECT_EQ(std::get<DateTime>(set.GetField("date")), Day(7));
    EXPECT_EQ(std::get<double>(set.GetField("ratio")), 1.5);
    set.MoveNext();
    // The row lacks a date and a sender, so both read as the null variant.
    EXPECT_TRUE(IsNull(set.GetField("date")));
    EXPECT_TRUE(IsNull(set.GetField("from_domain")));
    EXPECT_EQ(std::get<double>(set.GetField("size")), 3000000000.0);  // beyond 32 bits
    EXPECT_EQ(ErrorCode([&] { (void)set.GetField("nosuch"); }), kItemNotFound);

    Recordset joined = Recordset::OpenQuery(db, "SELECT date FROM mensajes");
    EXPECT_EQ(std::get<DateTime>(joined.GetField("date")), Day(7));  // through the view
}

// The writer of messages reads the new email_id before it stores the row.
TEST_F(RecordsetTest, AddNewHandsOutTheAutoNumberBeforeUpdate) {
    std::vector<std::int32_t> ids;
    for (const char* checksum : {"a", "b", "c"}) {
        Recordset emails = Recordset::OpenTable(db, "emails");
        emails.AddNew();
        emails.SetField("checksum", checksum);
        // An empty text for a number column is stored as NULL, as the count below confirms.
        emails.SetField("size", "");
        emails.SetField("date", Day(1));
        ids.push_back(std::get<std::int32_t>(emails.GetField("email_id")));
        emails.Update();
    }
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(QueryValue(db, "SELECT group_concat(email_id || checksum, ',') FROM emails"),
              "1a,2b,3c");
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM emails WHERE size IS NULL"), "3");

    // AUTOINCREMENT: a number is never handed out twice, even after the newest row is gone.
    db.ExecuteNative("DELETE FROM emails WHERE email_id = 3");
    Recordset emails = Recordset::OpenTable(db, "emails");
    emails.AddNew();
    EXPECT_EQ(std::get<std::int32_t>(emails.GetField("email_id")), 4);
    // The auto-numbered column refuses SetField.
    EXPECT_EQ(ErrorCode([&] { emails.SetField("email_id", "9"); }), kNotUpdatable);
}

// Surrounding blanks are trimmed for numbers. Empty text gives NULL for numbers and dates but an
// empty string for text. Leading zeros survive in a text column.
TEST_F(RecordsetTest, SetFieldConvertsTextToTheColumnType) {
    struct Case {
        const char* field;
        const char* text;
        Variant expected;
    } cases[] = {
        {"size", "2048", std::int32_t{2048}},
        {"size", "", std::monostate{}},
        {"size", " 7 ", std::int32_t{7}},
        {"date", "03/07/2006 14:05:09", DateTime::FromParts(2006, 3, 7, 14, 5, 9)},
        {"date", "2006-03-07 14:05:09", DateTime::FromParts(2006, 3, 7, 14, 5, 9)},
        {"date", "", std::monostate{}},
        {"from_user", "", std::string()},
        {"from_user", "0042", std::string("0042")},
    };
    // n makes each case's checksum unique, so each inserted row can be found again.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = '" + c.text + "'");
        Recordset emails = Recordset::OpenTable(db, "emails");
        emails.AddNew();
        emails.SetField("checksum", "k" + std::to_string(++n));
        emails.SetField(c.field, c.text);
        // The converted value is visible before Update, then reread from the stored row to prove
        // the same value was written.
        EXPECT_EQ(emails.GetField(c.field), c.expected);  // as pending
        emails.Update();
        Recordset stored = Recordset::OpenQuery(
            db, "SELECT * FROM emails WHERE checksum = 'k" + std::to_string(n) + "'");
        EXPECT_EQ(stored.GetField(c.field), c.expected);  // as stored
    }
    Recordset emails = Recordset::OpenTable(db, "emails");
    emails.AddNew();
    // Text that is not a number, or an impossible date, is refused with kConversionError while the
    // row is pending.
    EXPECT_EQ(ErrorCode([&] { emails.SetField("size", "grande"); }), kConversionError);
    EXPECT_EQ(ErrorCode([&] { emails.SetField("date", "02/30/2006"); }), kConversionError);
}

TEST_F(RecordsetTest, ADuplicateOnUpdateIs3022AndTheSetStaysUsable) {
    Recordset domains = Recordset::OpenTable(db, "localdomains");
    domains.AddNew();
    // The fresh database already holds this domain, so Update hits the duplicate key.
    domains.SetField("localdomain", "Morvax.LocalHost");
    EXPECT_EQ(ErrorCode([&] { domains.Update(); }), kDuplicateKey);
    // CancelUpdate discards the failed pending row; then AddNew works on the same set.
    domains.CancelUpdate();
    domains.AddNew();
    domains.SetField("localdomain", "empresa.cu");
    domains.Update();
    // The initial domain plus the new one.
    EXPECT_EQ(domains.RecordCount(), 2);
    // After a successful Update there is no pending edit, so Update and SetField both fail until
    // Edit or AddNew.
    EXPECT_EQ(ErrorCode([&] { domains.Update(); }), kUpdateWithoutEdit);
    EXPECT_EQ(ErrorCode([&] { domains.SetField("localdomain", "x"); }), kUpdateWithoutEdit);
}

TEST_F(RecordsetTest, EditChangesTheCurrentRowInPlace) {
    // reportdates holds exactly one row, which Edit changes in place.
    Recordset dates = Recordset::OpenTable(db, "reportdates");
    dates.MoveFirst();
    dates.Edit();
    dates.SetField("start", Day(1, 0));
    dates.SetField("end", Day(31, 23));
    dates.Update();
    EXPECT_EQ(std::get<DateTime>(dates.GetField("end")), Day(31, 23));
    // The set is closed and the table reopened, so the final reads come from the file and not from
    // this set's buffer.
    dates.Close();

    Recordset again = Recordset::OpenTable(db, "reportdates");
    EXPECT_EQ(again.RecordCount(), 1);
    EXPECT_EQ(std::get<DateTime>(again.GetField("start")), Day(1, 0));
    EXPECT_EQ(std::get<DateTime>(again.GetField("end")), Day(31, 23));
}

// Deleting while walking (the deletion page): every row of the range goes, no other.
TEST_F(RecordsetTest, DeletingEveryRowWhileWalkingARange) {
    {
        // One transaction for all 120 inserts, committed explicitly.
        Transaction transaction(db);
        for (int i = 0; i < 120; ++i) {
            // Months run 1 + i%12, so months 3–6 take 4 of every 12 values of i: 40 rows. Days
            // stay within 1–28, so all fall inside June 30.
            test::AddMessage(db, "k" + std::to_string(i), "a@b.cu", i,
                             DateTime::FromParts(2006, 1 + i % 12, 1 + i % 28, i % 24, 0, 0), {});
        }
        transaction.Commit();
    }
    // The range check uses native SQL with day-number literals, independent of the Jet translation
    // under test.
    const std::string inRange =
        "SELECT count(*) FROM emails WHERE date BETWEEN " +
        DateValueLiteral(DateTime::FromParts(2006, 3, 1, 0, 0, 0).ToDateValue()) + " AND " +
        DateValueLiteral(DateTime::FromParts(2006, 6, 30, 23, 59, 59).ToDateValue());
    ASSERT_EQ(QueryValue(db, inRange), "40");

    Recordset set = Recordset::OpenQuery(
        db,
        "SELECT * FROM [emails] WHERE ((emails.date) BETWEEN #03/01/2006 00:00:00# AND "
        "#06/30/2006 23:59:59#)");
    int deleted = 0;
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
        // Delete leaves the cursor on the removed row; MoveNext then goes on to the next one in
        // the range.
        set.Delete();
        // A deleted current row reads as kRecordDeleted until the cursor moves.
        EXPECT_EQ(ErrorCode([&] { (void)set.GetField("checksum"); }), kRecordDeleted);
        ++deleted;
    }
    EXPECT_EQ(deleted, 40);
    EXPECT_EQ(QueryValue(db, inRange), "0");
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM emails"), "80");
    // Rows outside the range survive, and the set itself reports no rows left.
    EXPECT_EQ(set.RecordCount(), 0);
}

TEST_F(RecordsetTest, EmptyingATableRowByRow) {
    // Native SQL, because this multi-row VALUES form is written in SQLite syntax.
    db.ExecuteNative("INSERT INTO dominios VALUES ('a'), ('b'), ('c')");
    Recordset set = Recordset::OpenTable(db, "dominios");
    ASSERT_NE(set.RecordCount(), 0);
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
        set.Delete();
    }
    EXPECT_EQ(set.RecordCount(), 0);
}

TEST_F(RecordsetTest, JoinsGroupsAndViewsAreReadOnly) {
    test::AddMessage(db, "k1", "ana@empresa.cu", 1, Day(1), {"luis@x.com"});
    // Views, DISTINCT, joins and aggregates refuse Edit, AddNew and Delete with kNotUpdatable.
    const char* readOnly[] = {
        "SELECT * FROM mensajes",
        "SELECT DISTINCT from_user FROM emails",
        "SELECT emails.checksum FROM emails INNER JOIN rcpts ON emails.email_id = rcpts.email_id",
        "SELECT Count(*) FROM emails",
    };
    for (const char* sql : readOnly) {
        Recordset set = Recordset::OpenQuery(db, sql);
        EXPECT_EQ(ErrorCode([&] { set.Edit(); }), kNotUpdatable) << sql;
        EXPECT_EQ(ErrorCode([&] { set.AddNew(); }), kNotUpdatable) << sql;
        EXPECT_EQ(ErrorCode([&] { set.Delete(); }), kNotUpdatable) << sql;
    }
    // Opening a view by name as a table still gives a read-only set.
    Recordset view = Recordset::OpenTable(db, "mensajes");
    EXPECT_EQ(view.RecordCount(), 1);
    EXPECT_EQ(ErrorCode([&] { view.AddNew(); }), kNotUpdatable);

    // A plain single-table SELECT is updatable, even through a query with WHERE.
    Recordset single = Recordset::OpenQuery(db, "SELECT checksum FROM [emails] WHERE size = 1");
    single.Edit();
    single.SetField("checksum", "renamed");
    single.Update();
    EXPECT_EQ(QueryValue(db, "SELECT checksum FROM emails"), "renamed");
}

TEST_F(RecordsetTest, ResultColumnsHaveJetNames) {
    Recordset set = Recordset::OpenQuery(
        db,
        "SELECT mensajes.to_host, [mensajes].[from_host], Count(mensajes.to_host), "
        "Sum(mensajes.size) AS suma_size, 1 + 1 FROM mensajes GROUP BY mensajes.to_host, "
        "mensajes.from_host");
    std::vector<std::string> names;
    for (int i = 0; i < set.FieldCount(); ++i) {
        names.push_back(set.FieldName(i));
    }
    // Plain column references take their column name and aliases stay. Unnamed expressions are
    // numbered from Expr1000 in select-list order.
    EXPECT_EQ(names, (std::vector<std::string>{"to_host", "from_host", "Expr1000", "suma_size",
                                               "Expr1001"}));
}

TEST_F(RecordsetTest, OpenErrorsAndClosing) {
    // Unknown tables and columns fail in SQLite, while an unclosed quote fails in the Jet
    // translator first.
    EXPECT_EQ(ErrorCode([&] { (void)Recordset::OpenTable(db, "nosuch"); }), SQLITE_ERROR);
    EXPECT_EQ(ErrorCode([&] { (void)Recordset::OpenQuery(db, "SELECT nosuch FROM emails"); }),
              SQLITE_ERROR);
    EXPECT_EQ(ErrorCode([&] { (void)Recordset::OpenQuery(db, "SELECT 'open FROM emails"); }),
              kJetSyntaxError);
    Recordset set = Recordset::OpenTable(db, "domains");
    EXPECT_TRUE(set.IsOpen());
    set.Close();
    // A second Close is accepted without error.
    set.Close();
    EXPECT_FALSE(set.IsOpen());
    // Moving on a closed set gives SQLITE_MISUSE, not a Jet code.
    EXPECT_EQ(ErrorCode([&] { set.MoveNext(); }), SQLITE_MISUSE);
}

}  // namespace
}  // namespace morvax::db
