// SPDX-License-Identifier: MIT
// The report plan (query/ReportQuery.h) against SQLite's reading of
// the same views, on seeded traffic full of awkward cases: texts in mixed case, NULL hosts,
// users, domains and sizes, hosts that only contain a local domain, hosts under two local
// domains, local domains with Jet wildcards, duplicate country rows, codes missing from
// `domains`, messages on and just beside both ends of the range and sizes around the threshold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "db/DbError.h"
#include "db/Statement.h"
#include "db/jet/JetDialect.h"
#include "db/jet/QueryDefs.h"
#include "query/ReportQuery.h"
#include "store/DatabaseLocation.h"
#include "store/ReportStatements.h"
#include "tests/support/ReportTestSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ViewComparison.h"

namespace morvax {
namespace {

using db::Variant;
using test::CanonicalRows;
using test::KeyColumn;
using Table = test::ViewRows;
using Text = std::optional<std::string>;

// Reads the named view through SQLite on the shared connection; these rows are the reference for
// every comparison below, and `orderBy` goes to the helper only for the tests that ask the plan
// for a column order.
Table SqliteView(const std::string& name, const std::string& orderBy = {}) {
    return test::SqliteViewRows(DatabaseConnection, name, orderBy);
}

using Page = test::ReportPage;
// Short names for the five report pages from the shared support; the main test walks all five, and
// only kUsers is given a size threshold.
const Page& kDomains = test::kDomainsPage;
const Page& kCountries = test::kCountriesPage;
const Page& kUsers = test::kUsersPage;
const Page& kUserDomains = test::kUserDomainsPage;
const Page& kUserCountries = test::kUserCountriesPage;

// Splits on any whitespace, so runs of blanks give no empty words and a blank string gives an
// empty list.
std::vector<std::string> Words(const std::string& words) {
    std::vector<std::string> list;
    std::istringstream in(words);
    for (std::string word; in >> word;) {
        list.push_back(word);
    }
    return list;
}

// The one range every statement and fixed message uses; TrafficMaker spreads dates up to two days
// past each end, so some traffic always falls outside it.
DateRange TestRange() {
    return {test::At(2010, 5, 3, 8, 0, 0), test::At(2010, 5, 20, 17, 30, 0)};
}

// Passed as text into the statement; Size() draws 10239, 10240 and 10241 so messages sit on, just
// below and just above it.
constexpr const char* kThreshold = "10240";

// Each inner vector of `recipients` is read as user, host, domain and must hold at least three
// entries; one emails row is written, then one rcpts row per recipient tied to it by the new row
// id.
void InsertMessage(const std::string& checksum, const Text& user, const Text& host,
                   const Text& domain, std::optional<long> size, double date,
                   const std::vector<std::vector<Text>>& recipients) {
    db::Statement email(DatabaseConnection,
                        "INSERT INTO emails (checksum, from_user, from_host, from_domain, size, "
                        "date) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    email.BindText(1, checksum).BindOptionalText(2, user).BindOptionalText(3, host);
    email.BindOptionalText(4, domain).BindDouble(6, date);
    // A missing size is stored as NULL, which the sums and the threshold comparison must both
    // survive.
    size ? email.BindInt(5, *size) : email.BindNull(5);
    email.Execute();
    // Read right after the emails insert and before any rcpts insert, so it is the message's own
    // id.
    const std::int64_t id = DatabaseConnection.LastInsertRowId();
    db::Statement rcpt(DatabaseConnection,
                       "INSERT INTO rcpts (email_id, to_user, to_host, to_domain, delay) VALUES "
                       "(?1, ?2, ?3, ?4, '00:00:01')");
    // One prepared statement serves every recipient; all four parameters are bound again before
    // each Execute.
    for (const auto& to : recipients) {
        rcpt.BindInt(1, id).BindOptionalText(2, to[0]).BindOptionalText(3, to[1]);
        rcpt.BindOptionalText(4, to[2]).Execute();
    }
}

// Blank-separated texts; "~" stands for the empty text and "-" for NULL.
std::vector<Text> Texts(const std::string& words) {
    // "~" and "-" let a single blank-separated string describe empty and NULL values, which a
    // plain word cannot.
    std::vector<Text> texts;
    for (const std::string& word : Words(words)) {
        texts.push_back(word == "-" ? Text() : Text(word == "~" ? "" : word));
    }
    return texts;
}

// Seeded traffic: the same messages on every run.
class TrafficMaker {
  public:
    // The same seed gives the same sequence of draws, hence the same messages and the same
    // expected rows on every run.
    explicit TrafficMaker(unsigned seed) : engine_(seed) {}

    // Appends `count` messages named prefix+index, each with one sender, one to four recipients, a
    // size from Size() and a date around the test range.
    void Add(int count, const std::string& prefix) {
        const DateRange range = TestRange();
        // The range length in seconds; Below takes an int, which this span of about seventeen days
        // fits comfortably.
        const long span =
            static_cast<long>(range.final.SerialSeconds() - range.initial.SerialSeconds());
        for (int i = 0; i < count; ++i) {
            const std::vector<Text> sender = Address();
            std::vector<std::vector<Text>> recipients;
            for (int n = 1 + Below(4); n > 0; --n) {
                recipients.push_back(Address());
            }
            // Below gives 0 to span+4·86400−1, and subtracting two days shifts that to −172800 …
            // span+172799 seconds from the start, that is, up to two days before the start and two
            // days after the end.
            const long offset = Below(static_cast<int>(span + 4 * 86400)) - 2 * 86400;
            InsertMessage(prefix + std::to_string(i), sender[0], sender[1], sender[2], Size(),
                          range.initial.AddSeconds(offset).ToDateValue(), recipients);
        }
    }

  private:
    // `n` must be positive: a zero would be a modulo by zero.
    int Below(int n) { return static_cast<int>(engine_() % static_cast<unsigned>(n)); }
    // Picks one element by Below; `items` must not be empty.
    template <typename T>
    const T& From(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
    }

    // Returns {user, host, domain}, half the time from the local list and half from the remote
    // one. The local list mixes exact local domains, hosts that only contain one (xejemplo.cu,
    // ejemplo.cu.fake.com), hosts that match the fixture's Jet wildcards "?" and "#", and empty
    // and NULL hosts.
    std::vector<Text> Address() {
        static const std::vector<Text> users =
            Texts("ana Ana ANA luis Luis maria pedro bob x_y ~ -");
        static const std::vector<Text> local = Texts(
            "ejemplo.cu Ejemplo.CU correo.ejemplo.cu Correo.Ejemplo.Cu mail.ejemplo.cu xejemplo.cu "
            "ventas.ejemplo.cu VENTAS.ejemplo.CU entas.ejemplo.cu ?entas.ejemplo.cu sede1.cu "
            "SEDE7.cu sedex.cu a.sede12.cu morvax.localhost ejemplo.cu.fake.com ~ -");
        static const std::vector<Text> remote = Texts(
            "gmail.com GMail.COM yahoo.fr Yahoo.Fr site.zz mail.ru uni-berlin.de web.DE "
            "ejemplo.cu.fake.com ~ -");
        const Text user = From(users);
        const Text host = Below(2) == 0 ? From(local) : From(remote);
        Text domain;
        // Domain stays NULL for a NULL host and one draw in twenty; otherwise one in twenty-five
        // is "xx", a code absent from `domains`, and the rest take the text after the last dot,
        // e.g. "Yahoo.Fr" gives "Fr" and "" (no dot) gives "".
        if (host && Below(20) != 0) {
            const auto dot = host->rfind('.');
            domain = Below(25) == 0 ? "xx" : dot == std::string::npos ? "" : host->substr(dot + 1);
        }
        return {user, host, domain};
    }

    // Sizes around the threshold, none, zero, and a few that take sums past 32 bits.
    std::optional<long> Size() {
        // Two entries of 1'900'000'000 already sum past 2^31, so the sums must not be held in 32
        // bits.
        static const std::optional<long> kSizes[] = {
            std::nullopt, std::nullopt, 10239, 10239, 10240, 10240, 10241, 10241, 1'900'000'000, 0};
        // A draw below 10, one in four, takes a listed size; the rest fall in 1 … 40000.
        const int pick = Below(40);
        return pick < 10 ? kSizes[pick] : 1 + Below(40000);
    }

    // Shared by every draw in Add, so the order of the calls fixes the traffic.
    std::mt19937 engine_;
};

// Each test gets a fresh scratch database filled in SetUp; `compared` counts only the comparisons
// the engine actually read.
class ReportPlan : public ::testing::Test {
  protected:
    void SetUp() override {
        // All of the setup goes in one transaction, committed at its end.
        DatabaseConnection.Begin();
        // Two of the local domains carry Jet wildcards ("?" one character, "#" one digit), so
        // matching them as plain suffixes gives different rows.
        test::SetLocalDomains({"ejemplo.cu", "correo.ejemplo.cu", "?entas.ejemplo.cu", "sede#.cu"});
        // Country rows that differ only in case, a code with a NULL name, an empty user and lookup
        // entries no message uses: joins must keep duplicates and case exactly as SQLite does.
        DatabaseConnection.ExecuteNative(
            "INSERT INTO domains (domain, name) VALUES ('fr', 'Francia (bis)'), "
            "('FR', 'FRANCIA'), ('de', NULL);"
            "INSERT INTO usuarios (usuario) VALUES ('ana'), ('LUIS'), ('nadie'), ('');"
            "INSERT INTO dominios (dominio) VALUES ('gmail.com'), ('YAHOO.FR'), ('ejemplo.cu'), "
            "('Correo.Ejemplo.cu'), ('noexiste.net'), ('com'), ('FR'), ('zz'), ('cu'), ('');");
        // 320 random messages named m0 … m319, on top of the seven fixed ones below.
        TrafficMaker(20100503).Add(320, "m");
        // On both ends of the range, a second and a quarter second outside them; a host whose
        // every message has no size.
        const DateRange range = TestRange();
        // Date values count days, so a quarter second is 0.25/86400 of a day.
        const double quarter = 0.25 / 86400.0;
        const struct {
            double date;
            std::optional<long> size;
            const char *host, *domain;
        } fixed[] = {
            {range.initial.ToDateValue(), 101, "gmail.com", "com"},
            {range.final.ToDateValue(), 202, "yahoo.fr", "fr"},
            {range.initial.AddSeconds(-1).ToDateValue(), 404, "gmail.com", "com"},
            {range.final.AddSeconds(1).ToDateValue(), 808, "yahoo.fr", "fr"},
            {range.initial.ToDateValue() - quarter, 1616, "gmail.com", "com"},
            {range.final.ToDateValue() + quarter, 3232, "yahoo.fr", "fr"},
            {range.final.ToDateValue() - 1.0, std::nullopt, "nulos.org", "org"},
        };
        // Each fixed message is from ana at ejemplo.cu to the listed host and to Luis at a local
        // host, so it appears on both the sent and the received pages.
        int n = 0;
        for (const auto& m : fixed) {
            InsertMessage("f" + std::to_string(n++), "ana", "ejemplo.cu", "cu", m.size, m.date,
                          {{"bob", m.host, m.domain}, {"Luis", "correo.ejemplo.cu", "cu"}});
        }
        DatabaseConnection.Commit();
    }

    // Stores `statement` in `name` and checks the engine's rows against SQLite's, and the
    // statement's own order in both. Requires the engine to read it when `required`.
    void Compare(const std::string& name, const Page& page, const StatementChoice& choice,
                 bool required = true) {
        // The statement is stored under the page's query name before both readers run, so SQLite
        // and the engine read the same text.
        const std::string statement = page.statement(choice);
        SCOPED_TRACE(name + ": " + statement);
        db::SetQuerySql(DatabaseConnection, name, statement);
        const Table sqlite = SqliteView(name);
        const auto direct = query::ReadReportQuery(DatabaseConnection, name);
        // When the engine declines, the test passes only if `required` is false; no rows or order
        // are checked then.
        if (!direct) {
            EXPECT_FALSE(required) << "the engine left a report statement to SQLite";
            return;
        }
        const Table mine = test::PlanRows(*direct);
        // `page.grouped` tells the helper whether the rows are group results or plain message
        // rows.
        EXPECT_EQ(test::RowDifference(mine, sqlite, page.grouped), "");
        // The statement's own ORDER BY columns for this direction; both readings must keep that
        // order, not only the same row set.
        const std::vector<std::string>& order = page.OrderFor(choice.direction);
        EXPECT_EQ(test::OrderFault(sqlite, order), "") << "SQLite";
        EXPECT_EQ(test::OrderFault(mine, order), "") << "the plan";
        ++compared;
    }

    test::ScratchDatabase database;
    int compared = 0;
};

// 5 pages × 2 directions × 8 variants, less the skipped ones, leave 40 combinations, and the
// engine must read each.
TEST_F(ReportPlan, EveryReportStatementGivesSqlitesRowsInItsOrder) {
    int withRows = 0;
    for (const Page* page : {&kDomains, &kCountries, &kUsers, &kUserDomains, &kUserCountries}) {
        for (Direction direction : {Direction::Sent, Direction::Received}) {
            for (int variant = 0; variant < 8; ++variant) {
                // The variant's bits choose options: bit 0 users, bit 1 targets, bit 2 the
                // threshold, e.g. 5 is users with the threshold.
                const bool users = variant & 1, targets = variant & 2, threshold = variant & 4;
                // A users join only exists on pages that have one, and the threshold only on the
                // users page.
                if ((users && !page->hasUsers) || (threshold && page != &kUsers)) {
                    continue;
                }
                Compare(page->query, *page,
                        {direction, TestRange(), users, targets, threshold ? kThreshold : ""});
                // The view is read again after Compare left the statement stored, to prove the
                // combination had rows.
                withRows += SqliteView(page->query).rows.empty() ? 0 : 1;
            }
        }
    }
    EXPECT_EQ(compared, 40);
    // Every combination has rows, or its comparison would prove little.
    EXPECT_EQ(withRows, 40);
}

// Asking for a column must order the rows by it first: the row sets match and the column's values
// come in SQLite's order for it.
TEST_F(ReportPlan, RequestedColumnsOrderTheRowsFirst) {
    const struct {
        const Page& page;
        std::string column;
        Direction direction;
    } cases[] = {
        {kDomains, "suma_size", Direction::Sent},
        {kCountries, "suma_size", Direction::Received},
        {kUserDomains, "cuenta_to_host", Direction::Sent},
        {kDomains, "cuenta_to_host", Direction::Sent},
        {kUsers, "date", Direction::Sent},
        {kUsers, "date", Direction::Received},
    };
    for (const auto& c : cases) {
        const std::string statement =
            c.page.statement({c.direction, TestRange(), false, false, ""});
        SCOPED_TRACE(c.column + " over " + statement);
        db::SetQuerySql(DatabaseConnection, c.page.query, statement);
        const Table sqlite = SqliteView(c.page.query, c.column);
        const auto direct = query::ReadReportQuery(DatabaseConnection, c.page.query, {c.column});
        ASSERT_TRUE(direct.has_value());
        const Table mine = test::PlanRows(*direct);
        EXPECT_EQ(test::RowDifference(mine, sqlite, c.page.grouped), "");
        // With five rows or fewer the order check would prove little.
        ASSERT_GT(sqlite.rows.size(), 5u);
        EXPECT_EQ(KeyColumn(mine, c.column), KeyColumn(sqlite, c.column));
    }
}

// Keys of view texts and of a lookup column, some of them descending: one pass of ranks.
TEST_F(ReportPlan, DescendingKeysCountDownAsSqliteOrdersThem) {
    // The statement must contain this exact ORDER BY text, or find returns npos and replace throws
    // std::out_of_range.
    std::string statement =
        UserCountryReportStatement({Direction::Sent, TestRange(), false, false, ""});
    const std::string order = "ORDER BY mensajes.from_user, mensajes.from_host, domains.name";
    statement.replace(statement.find(order), order.size(),
                      "ORDER BY mensajes.from_user DESC, mensajes.from_host, domains.name DESC");
    db::SetQuerySql(DatabaseConnection, kUserCountries.query, statement);
    const Table sqlite = SqliteView(kUserCountries.query);
    const auto direct = query::ReadReportQuery(DatabaseConnection, kUserCountries.query);
    ASSERT_TRUE(direct.has_value());
    const Table mine = test::PlanRows(*direct);
    EXPECT_EQ(test::RowDifference(mine, sqlite, true), "");
    ASSERT_GT(sqlite.rows.size(), 5u);
    // Each key's sequence of values must match, descending and ascending ones alike.
    for (const char* column : {"from_user", "from_host", "name"}) {
        EXPECT_EQ(KeyColumn(mine, column), KeyColumn(sqlite, column)) << column;
    }
}

TEST_F(ReportPlan, OtherShapesAndTheSettingLeaveTheReadingToSqlite) {
    const StatementChoice sent{Direction::Sent, TestRange(), false, false, ""};
    std::string leftJoin = DomainReportStatement(sent);
    // "INNER JOIN" is ten characters, so this swaps it whole for "LEFT JOIN".
    leftJoin.replace(leftJoin.find("INNER JOIN localdomains"), 10, "LEFT JOIN");
    std::string userWhere = UserReportStatement(sent);
    // An extra condition on a field outside the date range and the threshold, which the plan does
    // not take.
    userWhere.insert(userWhere.find("ORDER BY"), "AND (mensajes.to_user = 'ana') ");
    const struct {
        std::string query, statement;
    } others[] = {
        {"MensajesPorUsuarios", "SELECT emails.from_user FROM emails"},
        {"MensajesPorDominios", leftJoin},
        {"MensajesPorUsuarios", userWhere},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.statement);
        db::SetQuerySql(DatabaseConnection, other.query, other.statement);
        // SQLite must have rows, so the engine's empty answer means it declined, not that there
        // was nothing to read.
        ASSERT_FALSE(SqliteView(other.query).rows.empty());
        EXPECT_FALSE(query::ReadReportQuery(DatabaseConnection, other.query).has_value());
    }
    // An unknown query name also gives no result rather than an error.
    EXPECT_FALSE(query::ReadReportQuery(DatabaseConnection, "NoSuchQuery").has_value());

    db::SetQuerySql(DatabaseConnection, "MensajesPorDominios", DomainReportStatement(sent));
    {
        // The setting "0" turns the engine off only while `off` lives; afterwards the same
        // statement is read again.
        const test::ScopedEnvironment off("MORVAX_DIRECT_QUERIES", "0");
        EXPECT_FALSE(query::ReadReportQuery(DatabaseConnection, "MensajesPorDominios").has_value());
    }
    EXPECT_TRUE(query::ReadReportQuery(DatabaseConnection, "MensajesPorDominios").has_value());
}

// Every statement left to SQLite is counted with its reason, and in strict mode it is an
// error naming the query: a fallback cannot pass a test or a benchmark unnoticed. A table read
// by its name is no fallback.
TEST_F(ReportPlan, LeavingAStatementToSqliteIsCountedAndStrictModeRefusesIt) {
    const StatementChoice sent{Direction::Sent, TestRange(), false, false, ""};
    std::string leftJoin = DomainReportStatement(sent);
    leftJoin.replace(leftJoin.find("INNER JOIN localdomains"), 10, "LEFT JOIN");
    db::SetQuerySql(DatabaseConnection, "MensajesPorDominios", leftJoin);

    // Counters are compared as differences from here, since other tests also add to them.
    const query::PlanCounts before = query::ReportPlanStatistics();
    EXPECT_FALSE(query::ReadReportQuery(DatabaseConnection, "MensajesPorDominios"));
    // A table name read as such counts neither as a decline nor as a read.
    EXPECT_FALSE(query::ReadReportQuery(DatabaseConnection, "emails"));
    query::PlanCounts after = query::ReportPlanStatistics();
    EXPECT_EQ(after.leftToSqlite, before.leftToSqlite + 1);
    EXPECT_EQ(after.read, before.read);
    EXPECT_NE(after.lastReason.find("MensajesPorDominios"), std::string::npos);

    // In strict mode a decline throws DbError whose description quotes the query name.
    const test::ScopedEnvironment strict("MORVAX_DIRECT_QUERIES", "strict");
    try {
        (void)query::ReadReportQuery(DatabaseConnection, "MensajesPorDominios");
        ADD_FAILURE() << "strict mode let the statement go to SQLite";
    } catch (const db::DbError& e) {
        EXPECT_NE(e.description().find("\"MensajesPorDominios\""), std::string::npos)
            << e.description();
    }
    // Even in strict mode a plain table name returns no result without throwing.
    EXPECT_FALSE(query::ReadReportQuery(DatabaseConnection, "emails"));
    db::SetQuerySql(DatabaseConnection, "MensajesPorDominios", DomainReportStatement(sent));
    EXPECT_TRUE(query::ReadReportQuery(DatabaseConnection, "MensajesPorDominios"));
    // The statement the engine can read adds exactly one to `read`, the only read since `after`.
    EXPECT_EQ(query::ReportPlanStatistics().read, after.read + 1);
}

TEST_F(ReportPlan, SizeStoredAsTextLeavesTheUsersPageToSqlite) {
    // A local sender's message inside the range.
    db::Statement update(DatabaseConnection,
                         "UPDATE emails SET size = 'abc' WHERE email_id = (SELECT MIN(email_id) "
                         "FROM emails WHERE from_host = 'ejemplo.cu' AND date BETWEEN ?1 AND ?2)");
    // Exactly one message, the lowest id of a local sender inside the range, gets a text size.
    ASSERT_EQ(update.BindDate(1, TestRange().initial).BindDate(2, TestRange().final).Execute(), 1);
    for (const char* threshold : {"", kThreshold}) {
        const StatementChoice choice{Direction::Sent, TestRange(), false, false, threshold};
        const std::string statement = UserReportStatement(choice);
        SCOPED_TRACE(statement);
        db::SetQuerySql(DatabaseConnection, "MensajesPorUsuarios", statement);
        ASSERT_FALSE(SqliteView("MensajesPorUsuarios").rows.empty());
        // The users page shows sizes row by row and must decline with a text size, with and
        // without the threshold.
        EXPECT_FALSE(query::ReadReportQuery(DatabaseConnection, "MensajesPorUsuarios").has_value());
    }
    // The grouped pages may read it themselves, but then with SQLite's sums.
    const StatementChoice sent{Direction::Sent, TestRange(), false, false, ""};
    // Not required: the grouped pages may decline, and if they read, their sums must still equal
    // SQLite's.
    Compare(kDomains.query, kDomains, sent, false);
    Compare(kUserCountries.query, kUserCountries, sent, false);
}

// The page's list of local users: the same values in the same order as SQLite's DISTINCT, one
// of "ana", "Ana" and "ANA" (the first met), and NULL once.
TEST_F(ReportPlan, LocalUserListsComeAsSqliteListsThem) {
    for (Direction direction : {Direction::Sent, Direction::Received}) {
        const std::string statement(UserListStatement(direction));
        SCOPED_TRACE(statement);
        // The Jet text is translated for SQLite; the engine receives the untranslated statement.
        db::Statement query(DatabaseConnection, db::TranslateJet(statement));
        std::vector<Variant> sqlite;
        while (query.Step()) {
            sqlite.push_back(query.ColumnValue(0));
        }
        const auto direct = query::ReadLocalUsers(DatabaseConnection, statement);
        ASSERT_TRUE(direct.has_value());
        ASSERT_GT(sqlite.size(), 3U);
        // Values are compared in order, so the engine must keep SQLite's DISTINCT order and the
        // first spelling it meets.
        EXPECT_EQ(*direct, sqlite);
    }
    std::string other(UserListStatement(Direction::Sent));
    // "LIKE '*' +" is ten characters; replacing it with "=" makes an equality join, a shape
    // ReadLocalUsers declines.
    other.replace(other.find("LIKE '*' +"), 10, "=");
    EXPECT_FALSE(query::ReadLocalUsers(DatabaseConnection, other).has_value());
    EXPECT_FALSE(query::ReadLocalUsers(DatabaseConnection, "SELECT DISTINCT to_user FROM rcpts")
                     .has_value());
}

TEST_F(ReportPlan, OpenTransactionReadsTheConnectionsOwnChanges) {
    for (const Page* page : {&kDomains, &kUsers}) {
        for (Direction direction : {Direction::Sent, Direction::Received}) {
            const std::string statement =
                page->statement({direction, TestRange(), false, false, ""});
            SCOPED_TRACE(statement);
            db::SetQuerySql(DatabaseConnection, page->query, statement);
            // Taken before the transaction, to prove the changes below alter the view and the
            // rollback undoes them.
            const auto before = CanonicalRows(SqliteView(page->query), true);
            DatabaseConnection.Begin();
            // A different seed and prefix give new messages whose names cannot clash with the
            // fixture's.
            TrafficMaker(7).Add(40, "t");
            // Removing every fifth recipient row changes the view beyond just adding rows.
            DatabaseConnection.ExecuteNative("DELETE FROM rcpts WHERE rowid % 5 = 0");
            const Table during = SqliteView(page->query);
            EXPECT_NE(CanonicalRows(during, true), before);
            // Left to SQLite or read by the engine, but never the committed rows.
            if (const auto direct = query::ReadReportQuery(DatabaseConnection, page->query)) {
                EXPECT_EQ(test::RowDifference(test::PlanRows(*direct), during, page->grouped), "");
            }
            // Restores the committed state so the next page and direction start from the fixture's
            // data.
            DatabaseConnection.Rollback();
            ASSERT_EQ(CanonicalRows(SqliteView(page->query), true), before);
        }
    }
}

}  // namespace
}  // namespace morvax
