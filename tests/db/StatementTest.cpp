// SPDX-License-Identifier: MIT
// Prepared statements: conversions on binding, the error codes of refused rows, the write
// fault seam.
#include <gtest/gtest.h>

#include <optional>

#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"

namespace morvax::db {
namespace {

using test::QueryValue;
using test::TempFolder;

class StatementTest : public ::testing::Test {
  protected:
    TempFolder dir;
    Database db = test::CreateAndOpen(dir / "m.mdb");
};

// Numbers read from a log: text that is no number (a damaged or forged "size=") is bound as
// NULL, an unknown size, instead of failing the message. Row sets still refuse such text.
TEST_F(StatementTest, NumberTextIsConvertedAndTextThatIsNoNumberIsNull) {
    struct Case {
        std::string_view text;
        const char* stored;  // typeof/value as SQLite keeps it
    } cases[] = {
        {"", "null|"},          {"   ", "null|"},        {"1234", "integer|1234"},
        {" 42 ", "integer|42"}, {"+7", "integer|7"},     {"-3", "integer|-3"},
        {"1.5", "real|1.5"},    {"1e3", "integer|1000"},  // an integral real fits INTEGER
        {"abc", "null|"},       {"12a", "null|"},        {"1,5", "null|"},
        {"--1", "null|"},       {"inf", "null|"},        {"1e999", "null|"},
    };
    Statement insert(db, "INSERT INTO emails (checksum, size) VALUES (?1, ?2)");
    int n = 0;
    for (const Case& c : cases) {
        insert.BindText(1, "k" + std::to_string(++n)).BindNumber(2, c.text).Execute();
        EXPECT_EQ(QueryValue(db,
                             "SELECT typeof(size) || '|' || ifnull(size, '') FROM emails "
                             "ORDER BY email_id DESC LIMIT 1"),
                  c.stored)
            << "'" << c.text << "'";
    }
}

TEST_F(StatementTest, DatesAndOptionalTextBindAsValuesOrNull) {
    Statement insert(db, "INSERT INTO emails (checksum, from_domain, date) VALUES (?1, ?2, ?3)");
    insert.BindText(1, "a").BindOptionalText(2, std::nullopt).BindDate(3, DateTime());
    insert.Execute();
    insert.BindText(1, "b").BindOptionalText(2, "cu").BindDate(
        3, DateTime::FromParts(2006, 3, 7, 14, 5, 9));
    insert.Execute();
    EXPECT_EQ(QueryValue(db,
                         "SELECT quote(from_domain) || quote(date) FROM emails "
                         "WHERE checksum = 'a'"),
              "NULLNULL");
    Statement read(db, "SELECT from_domain, date FROM emails WHERE checksum = 'b'");
    ASSERT_TRUE(read.Step());
    EXPECT_EQ(std::get<std::string>(read.ColumnValue(0)), "cu");
    EXPECT_EQ(std::get<DateTime>(read.ColumnValue(1)), DateTime::FromParts(2006, 3, 7, 14, 5, 9));
}

// The unique indexes compare case-insensitively, and a refusal is always 3022.
TEST_F(StatementTest, DuplicatesInUniqueIndexesAre3022) {
    struct Case {
        const char* insert;
        const char* first;
        const char* second;
    } cases[] = {
        {"INSERT INTO emails (checksum) VALUES (?1)", "k3l2m1<id@host>", "k3l2m1<id@host>"},
        {"INSERT INTO emails (checksum) VALUES (?1)", "k3l2m2<id@host>", "K3L2M2<ID@HOST>"},
        {"INSERT INTO localdomains (localdomain) VALUES (?1)", "empresa.cu", "EMPRESA.CU"},
        {"INSERT INTO dominios (dominio) VALUES (?1)", "a.com", "A.Com"},
        {"INSERT INTO usuarios (usuario) VALUES (?1)", "ana", "ANA"},
        {"INSERT INTO querydefs (name, sql) VALUES (?1, 'SELECT 1')", "Q", "q"},
    };
    for (const Case& c : cases) {
        Statement insert(db, c.insert);
        insert.BindText(1, c.first).Execute();
        try {
            insert.BindText(1, c.second).Execute();
            ADD_FAILURE() << c.insert << " accepted " << c.second;
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), kDuplicateKey) << c.insert;
            EXPECT_TRUE(error.IsDuplicate());
            EXPECT_EQ(error.sqliteCode() & 0xff, SQLITE_CONSTRAINT);
        }
    }
}

TEST_F(StatementTest, OtherConstraintFailuresKeepTheirSqliteCode) {
    Statement insert(db, "INSERT INTO querydefs (name, sql) VALUES ('x', NULL)");
    try {
        insert.Execute();
        ADD_FAILURE();
    } catch (const DbError& error) {
        EXPECT_EQ(error.code(), SQLITE_CONSTRAINT);
        EXPECT_FALSE(error.IsDuplicate());
        EXPECT_NE(error.description().find("NOT NULL"), std::string::npos);
    }
}

TEST_F(StatementTest, IsReusableAfterAFailedStep) {
    Statement insert(db, "INSERT INTO dominios (dominio) VALUES (?1)");
    insert.BindText(1, "a.com").Execute();
    EXPECT_THROW(insert.Execute(), DbError);
    insert.BindText(1, "b.com").Execute();
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM dominios"), "2");
}

TEST_F(StatementTest, RefusesBadSqlAndSecondStatements) {
    for (const char* sql : {"SELEC 1", "SELECT * FROM nosuchtable", "SELECT 1; SELECT 2", ""}) {
        EXPECT_THROW(Statement(db, sql), DbError) << sql;
    }
    Statement named(db, "SELECT :value");
    EXPECT_EQ(named.ParameterIndex(":value"), 1);
    EXPECT_THROW((void)named.ParameterIndex(":other"), DbError);
}

// ---- write fault seam ------------------------------------------------------------------------

struct FaultCase {
    const char* what;
    WriteFault plan;
    const char* stored;  // dominios after writing a..e, each on its own
    int failures;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.what;
}

class WriteFaultTest : public StatementTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(WriteFaultTest, FailsThePlannedWritesOnly) {
    const FaultCase& c = GetParam();
    db.SetWriteFault(c.plan);
    Statement insert(db, "INSERT INTO dominios (dominio) VALUES (?1)");
    int failures = 0;
    for (const char* host : {"a", "b", "c", "d", "e"}) {
        try {
            insert.BindText(1, host).Execute();
        } catch (const DbError& error) {
            ++failures;
            EXPECT_EQ(error.code(), c.plan.code);
            EXPECT_EQ(error.description(), sqlite3_errstr(c.plan.code));
        }
        (void)QueryValue(db, "SELECT count(*) FROM dominios");  // reads are never counted
    }
    EXPECT_EQ(failures, c.failures);
    EXPECT_EQ(db.WritesSeen(), 5);
    db.SetWriteFault(std::nullopt);
    EXPECT_EQ(QueryValue(db, "SELECT group_concat(dominio, '') FROM dominios"), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, WriteFaultTest,
    ::testing::Values(FaultCase{"third write only", {3, SQLITE_FULL, false}, "abde", 1},
                      FaultCase{"full disk from the second", {2, SQLITE_FULL, true}, "a", 4},
                      FaultCase{"I/O error on the first", {1, SQLITE_IOERR, false}, "bcde", 1},
                      FaultCase{"beyond the last write", {9, SQLITE_FULL, true}, "abcde", 0}),
    [](const auto& param) { return std::string(1, static_cast<char>('A' + param.index)); });

TEST_F(StatementTest, AFullDiskAlsoFailsTheCommitSoTheBatchIsRolledBack) {
    db.Execute("INSERT INTO dominios (dominio) VALUES ('before')");
    db.SetWriteFault(WriteFault{.failAt = 3});
    {
        Transaction batch(db);
        db.Execute("INSERT INTO dominios (dominio) VALUES ('one')");
        db.Execute("INSERT INTO dominios (dominio) VALUES ('two')");
        EXPECT_THROW(db.Execute("INSERT INTO dominios (dominio) VALUES ('three')"), DbError);
        try {
            batch.Commit();
            ADD_FAILURE() << "committed on a full disk";
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), SQLITE_FULL);
        }
    }
    db.SetWriteFault(std::nullopt);
    EXPECT_EQ(QueryValue(db, "SELECT group_concat(dominio, ',') FROM dominios"), "before");
}

TEST_F(StatementTest, RowSetUpdatesAndDeletesAreWritesToo) {
    db.SetWriteFault(WriteFault{.failAt = 2, .persistent = false});
    Recordset set = Recordset::OpenTable(db, "usuarios");
    set.AddNew();
    set.SetField("usuario", "ana");
    set.Update();
    set.AddNew();
    set.SetField("usuario", "luis");
    EXPECT_THROW(set.Update(), DbError);
    set.Update();  // the row stayed pending and goes in now
    set.MoveFirst();
    set.Delete();
    EXPECT_EQ(db.WritesSeen(), 4);
    EXPECT_EQ(QueryValue(db, "SELECT group_concat(usuario, ',') FROM usuarios"), "luis");
}

}  // namespace
}  // namespace morvax::db
