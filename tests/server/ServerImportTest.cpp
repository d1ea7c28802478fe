// SPDX-License-Identifier: MIT
// Messages on a real PostgreSQL server: imports (two relays at once, messages both saw), every
// report statement against the file engine's rows for the same log, copying a desktop file
// up, and deleting a range.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "db/Database.h"
#include "db/Recordset.h"
#include "db/VariantToText.h"
#include "import/DatabaseCopy.h"
#include "import/ImportProgress.h"
#include "import/ImportRun.h"
#include "platform/UserPrompts.h"
#include "reports/RequestSteps.h"
#include "store/ConnectString.h"
#include "store/DatabaseLocation.h"
#include "store/DateRange.h"
#include "store/MessageDeletion.h"
#include "store/ReportStatements.h"
#include "store/Schema.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"
#include "tools/genlog/LogFiles.h"

namespace morvax {
namespace {

namespace fs = std::filesystem;
using test::CountOf;
using Rows = std::vector<std::vector<std::string>>;

class QuietProgress : public ImportProgress {
  public:
    void OnFileStarted(std::string_view) override {}
    void OnFileChecked(long long) override {}
    void OnLine(long long) override {}
    void OnCounts(long long, long long) override {}
    void OnFileSummary(long long, long long, long long) override {}
    void OnFileFinished(long long, long long) override {}
    void OnRunFinished() override {}
};

DateTime FixedNow() {
    return DateTime::FromParts(2026, 6, 1, 12, 0, 0);
}

ImportTotals Import(db::Database& db, const std::vector<std::string>& files) {
    QuietProgress progress;
    RecordingPrompts prompts;
    ImportTotals totals = RunImport(files, db, progress, prompts, "morvax", FixedNow);
    EXPECT_TRUE(prompts.prompts.empty());
    return totals;
}

// The first field of the first row of a Jet statement.
std::string FirstValue(db::Database& db, const std::string& jetSql) {
    db::Recordset set = db::Recordset::OpenQuery(db, jetSql);
    return set.IsEOF() ? std::string() : VariantToText(set.GetField(set.FieldName(0)));
}

Rows ReadRows(db::Database& db, const std::string& jetSql) {
    Rows rows;
    db::Recordset set = db::Recordset::OpenQuery(db, jetSql);
    while (!set.IsEOF()) {
        std::vector<std::string> row;
        for (int field = 0; field < set.FieldCount(); ++field) {
            row.push_back(VariantToText(set.GetField(set.FieldName(field))));
        }
        rows.push_back(std::move(row));
        set.MoveNext();
    }
    return rows;
}

// The lines of a generated log, and the same log cut into the parts given (line counts).
class ServerImport : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = test::FreshTestFolder("morvax-server"); }
    void TearDown() override { fs::remove_all(dir_); }

    std::string GeneratedLog(const std::string& name, std::uint64_t lines, std::uint64_t seed) {
        genlog::Options options;
        options.lines = lines;
        options.seed = seed;
        options.output = (dir_ / name).string();
        EXPECT_EQ(genlog::WriteLogFiles(options), "");
        return options.output;
    }
    std::string WriteLines(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream out(dir_ / name, std::ios::binary);
        for (const std::string& line : lines) {
            out << line << '\n';
        }
        return (dir_ / name).string();
    }
    static std::vector<std::string> LinesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    void OpenFile(db::Database& db, const std::string& name) {
        test::CreateTestDatabase(dir_ / name);
        db.Open(dir_ / name, ConnectString);
    }

    fs::path dir_;
};

constexpr const char* kLocalDomains =
    "INSERT INTO localdomains (localdomain) VALUES ('ejemplo.cu'), ('Correo.Ejemplo.CU'), "
    "('filial.ejemplo.com.mx')";

TEST_F(ServerImport, EveryReportStatementGivesTheFileEnginesRows) {
    const std::string log = GeneratedLog("relay.log", 30000, 5);
    db::Database file, server;
    OpenFile(file, "MORVAX.mdb");
    test::OpenInitializedServerDatabase(server, "reports_compare");
    for (db::Database* db : {&file, &server}) {
        db->Execute(kLocalDomains);
        const ImportTotals totals = Import(*db, {log});
        ASSERT_GT(totals.stored, 5000);
    }
    EXPECT_EQ(CountOf(server, "SELECT count(*) FROM rcpts"),
              CountOf(file, "SELECT count(*) FROM rcpts"));

    // Restrictions pick real users, hosts and countries of the log, in several cases.
    const Rows users = ReadRows(file, std::string(UserListStatement(Direction::Sent)));
    ASSERT_GT(users.size(), 3u);
    for (db::Database* db : {&file, &server}) {
        RewriteSelection(*db, kUsuarios, {users[0][0], users[2][0], "NADIE"});
        RewriteSelection(*db, kDominios, {"gmail.com", "YAHOO.com", "cu", "mx"});
    }
    // The middle half of the log's days, and every date there can be.
    RecordingPrompts prompts;
    DateRange range = ReadMessageDateRange(file, prompts, "morvax");
    const std::int64_t quarter = (range.final.SerialSeconds() - range.initial.SerialSeconds()) / 4;
    range.initial = range.initial.AddSeconds(quarter);
    range.final = range.final.AddSeconds(-quarter);
    DateRange everything;
    everything.initial = DateTime::FromParts(100, 1, 1, 0, 0, 0);
    everything.final = DateTime::FromParts(9999, 12, 31, 23, 59, 59);
    using Maker = std::string (*)(const StatementChoice&);
    const Maker makers[] = {DomainReportStatement, CountryReportStatement, UserReportStatement,
                            UserDomainReportStatement, UserCountryReportStatement};
    int compared = 0;
    for (Maker make : makers) {
        for (Direction direction : {Direction::Sent, Direction::Received}) {
            for (int restrictions = 0; restrictions < 4; ++restrictions) {
                StatementChoice choice;
                choice.direction = direction;
                choice.range = restrictions == 3 ? everything : range;
                choice.usersRestricted = (restrictions & 1) != 0;
                choice.targetsRestricted = (restrictions & 2) != 0;
                choice.sizeThreshold = restrictions == 1 ? "50000" : "";
                const std::string sql = make(choice);
                const Rows expected = ReadRows(file, sql);
                Rows actual = ReadRows(server, sql);
                ASSERT_EQ(actual.size(), expected.size()) << sql;
                if (make == UserReportStatement) {
                    // Rows equal in every ORDER BY column may come in any order: the same
                    // rows, and the same sequence of sort keys.
                    Rows sortedExpected = expected;
                    std::sort(sortedExpected.begin(), sortedExpected.end());
                    Rows sortedActual = actual;
                    std::sort(sortedActual.begin(), sortedActual.end());
                    EXPECT_EQ(sortedActual, sortedExpected) << sql;
                    for (std::size_t i = 0; i < actual.size(); ++i) {
                        for (int key : {2, 3, 5, 6}) {
                            ASSERT_EQ(actual[i][key], expected[i][key]) << sql << " row " << i;
                        }
                    }
                } else {
                    EXPECT_EQ(actual, expected) << sql;
                }
                compared += expected.empty() ? 0 : 1;
            }
        }
    }
    EXPECT_GE(compared, 25);  // most cases have rows to compare
}

TEST_F(ServerImport, TwoRelaysAtOnceStoreEveryMessageOnceAndCountTheSharedOnesRepeated) {
    // Relay A logs the first 40,000 lines, relay B the last 40,000 of the same 60,000 and
    // 20,000 lines of its own: 20,000 lines are in both.
    const std::vector<std::string> all = LinesOf(GeneratedLog("all.log", 60000, 7));
    const std::vector<std::string> own = LinesOf(GeneratedLog("own.log", 20000, 8));
    std::vector<std::string> b(all.begin() + 20000, all.end());
    b.insert(b.end(), own.begin(), own.end());
    const std::string logA = WriteLines("a.log", {all.begin(), all.begin() + 40000});
    const std::string logB = WriteLines("b.log", b);

    // The file engine, one relay after the other, says how many distinct messages there are.
    db::Database file;
    OpenFile(file, "MORVAX.mdb");
    const ImportTotals fileA = Import(file, {logA});
    const ImportTotals fileB = Import(file, {logB});
    ASSERT_GT(fileB.repeated, 1000);

    const std::string uri = test::FreshServerDatabase("two_relays");
    {
        db::Database init;
        init.Open(uri, ConnectString);
        store::CreateSchema(init);
    }
    ImportTotals totalsA, totalsB;
    std::thread relayA([&] {
        db::Database db;
        db.Open(uri, ConnectString);
        totalsA = Import(db, {logA});
    });
    std::thread relayB([&] {
        db::Database db;
        db.Open(uri, ConnectString);
        totalsB = Import(db, {logB});
    });
    relayA.join();
    relayB.join();

    db::Database server;
    server.Open(uri, ConnectString);
    const long long messages = fileA.stored + fileB.stored;
    EXPECT_EQ(CountOf(server, "SELECT count(*) FROM emails"), messages);
    EXPECT_EQ(CountOf(server, "SELECT count(*) FROM rcpts"),
              CountOf(file, "SELECT count(*) FROM rcpts"));
    EXPECT_EQ(totalsA.stored + totalsB.stored, messages);
    EXPECT_EQ(totalsA.repeated + totalsB.repeated, fileA.repeated + fileB.repeated);
    EXPECT_EQ(totalsA.failed + totalsB.failed, 0);
    // No message lost a recipient to the race.
    EXPECT_EQ(CountOf(server,
                      "SELECT count(*) FROM emails e WHERE NOT EXISTS "
                      "(SELECT 1 FROM rcpts r WHERE r.email_id = e.email_id)"),
              0);

    // Importing A again stores nothing.
    const ImportTotals again = Import(server, {logA});
    EXPECT_EQ(again.stored, 0);
    EXPECT_EQ(again.repeated, totalsA.stored + totalsA.repeated);
}

TEST_F(ServerImport, ADesktopFileCopiesUpOnceAndARangeIsDeletedWithItsRecipients) {
    db::Database file, server;
    OpenFile(file, "MORVAX.mdb");
    file.Execute(kLocalDomains);
    const ImportTotals imported = Import(file, {GeneratedLog("relay.log", 20000, 9)});
    test::OpenInitializedServerDatabase(server, "copy_up");

    const CopyTotals first = CopyMessages(file, server);
    EXPECT_EQ(first.copied, imported.stored);
    EXPECT_EQ(first.repeated, 0);
    EXPECT_EQ(first.localDomainsAdded, 3);
    const CopyTotals second = CopyMessages(file, server);
    EXPECT_EQ(second.copied, 0);
    EXPECT_EQ(second.repeated, imported.stored);
    EXPECT_EQ(second.localDomainsAdded, 0);
    for (const char* sql : {"SELECT count(*) FROM rcpts", "SELECT sum(size) FROM emails",
                            "SELECT count(DISTINCT checksum) FROM emails"}) {
        EXPECT_EQ(CountOf(server, sql), CountOf(file, sql)) << sql;
    }
    const Rows fileDomains = ReadRows(file, DomainReportStatement({}));
    EXPECT_EQ(ReadRows(server, DomainReportStatement({})), fileDomains);

    // Deleting a range on the server takes the messages' recipients with them.
    RecordingPrompts dates;
    DateRange range = ReadMessageDateRange(file, dates, "morvax");  // its first half
    range.final =
        range.initial.AddSeconds((range.final.SerialSeconds() - range.initial.SerialSeconds()) / 2);
    const std::string inRange = "SELECT count(*) FROM emails " + DeletionCondition(range);
    const long long before = CountOf(server, "SELECT count(*) FROM emails");
    const long long deleted = std::stoll(FirstValue(file, inRange));
    ASSERT_GT(deleted, 0);
    EXPECT_EQ(FirstValue(server, inRange), std::to_string(deleted));
    DatabaseConnection = std::move(server);
    RecordingPrompts prompts;
    EXPECT_EQ(DeleteMessagesInRange(DatabaseConnection, range, prompts),
              DeletionOutcome::Compacted);
    EXPECT_TRUE(prompts.prompts.empty());
    EXPECT_EQ(CountOf(DatabaseConnection, "SELECT count(*) FROM emails"), before - deleted);
    EXPECT_EQ(CountOf(DatabaseConnection,
                      "SELECT count(*) FROM rcpts r WHERE NOT EXISTS "
                      "(SELECT 1 FROM emails e WHERE e.email_id = r.email_id)"),
              0);
    DatabaseConnection.Close();
}

}  // namespace
}  // namespace morvax
