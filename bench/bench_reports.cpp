// SPDX-License-Identifier: MIT
// bench_reports DATABASE: times the proposal of the date range and each of the ten report
// statements (five pages, two directions, no restriction, the whole range): the rows ready to
// read, and every value of every row read as the print engine would. One line per figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/DbError.h"
#include "db/Statement.h"
#include "db/jet/JetDialect.h"
#include "platform/UserPrompts.h"
#include "query/ReportQuery.h"
#include "reports/DomainReports.h"
#include "reports/ReportLauncher.h"
#include "reports/UserReports.h"
#include "store/DatabaseLocation.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads every value of the named query the report file stands for, as the print engine would:
// through the report plan when it has one (MORVAX_DIRECT_QUERIES=0 turns it off),
// otherwise through SQLite. With `compare`, SQLite then reads the same view as well, so that
// both figures come from the same moment of this machine.
class ReadingLauncher : public morvax::ReportLauncher {
  public:
    std::string query;
    bool compare = false;
    long long rows = 0;
    double seconds = 0;        // rows ready and every value read
    double readySeconds = 0;   // rows ready (the engine's plan); the same as `seconds` on SQLite
    double sqliteSeconds = 0;  // SQLite reading every value, when compared
    bool direct = false;

    void ShowReport(std::string_view, std::string_view, int) override {
        const auto start = Clock::now();
        rows = 0;
        direct = false;
        auto result = morvax::query::ReadReportQuery(morvax::DatabaseConnection, query);
        readySeconds = Seconds(start);
        if (result) {
            direct = true;
            const int columns = static_cast<int>(result->ColumnNames().size());
            for (std::size_t r = 0; r < result->RowCount(); ++r) {
                for (int c = 0; c < columns; ++c) {
                    (void)result->Value(r, c);
                }
                ++rows;
            }
        } else {
            rows = ReadWithSqlite();
        }
        result.reset();  // freeing the rows is part of the reading
        seconds = Seconds(start);
        if (!direct) {
            readySeconds = seconds;
        }
        sqliteSeconds = 0;
        if (compare && direct) {
            const auto again = Clock::now();
            (void)ReadWithSqlite();
            sqliteSeconds = Seconds(again);
        }
    }

  private:
    long long ReadWithSqlite() const {
        morvax::db::Statement select(morvax::DatabaseConnection, "SELECT * FROM \"" + query + "\"");
        long long count = 0;
        while (select.Step()) {
            for (int c = 0; c < select.ColumnCount(); ++c) {
                (void)select.ColumnValue(c);
            }
            ++count;
        }
        return count;
    }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace morvax;
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "Uso: bench_reports BASE_DE_DATOS [SENTENCIA_JET | --query=NOMBRE]\n");
        return 2;
    }
    databasePath = argv[1];
    if (!OpenDatabase()) {
        std::fprintf(stderr, "no se puede abrir %s\n", argv[1]);
        return 1;
    }
    if (argc == 3 && std::string_view(argv[2]).starts_with("--query=")) {
        // One named query read five times by the report plan, as the database holds it.
        const std::string name(std::string_view(argv[2]).substr(8));
        std::vector<double> times;
        std::size_t rows = 0;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            auto result = query::ReadReportQuery(DatabaseConnection, name);
            times.push_back(Seconds(start));
            if (!result) {
                std::fprintf(stderr, "%s: no plan of its own\n", name.c_str());
                return 1;
            }
            rows = result->RowCount();
        }
        std::sort(times.begin(), times.end());
        std::printf("rows=%zu min_seconds=%.3f median_seconds=%.3f\n", rows, times.front(),
                    times[2]);
        return 0;
    }
    if (argc == 3) {
        // One statement, for looking into where a report's time goes.
        if (const char* pragma = std::getenv("MORVAX_BENCH_PRAGMA")) {
            DatabaseConnection.ExecuteNative(pragma);
        }
        const auto start = Clock::now();
        db::Statement select(DatabaseConnection, db::TranslateJet(argv[2]));
        long long rows = 0;
        while (select.Step()) {
            ++rows;
        }
        std::printf("rows=%lld seconds=%.3f\n", rows, Seconds(start));
        return 0;
    }
    StderrPrompts prompts;
    ReadingLauncher launcher;
    // MORVAX_BENCH_COMPARE=0 skips SQLite's reading of every view (about a minute).
    const char* compare = std::getenv("MORVAX_BENCH_COMPARE");
    launcher.compare = compare == nullptr || std::string_view(compare) != "0";
    {
        const auto rows = [] {
            db::Statement count(DatabaseConnection, "SELECT count(*) FROM emails");
            count.Step();
            return count.ColumnInt(0);
        }();
        std::printf("messages=%lld\n", static_cast<long long>(rows));
    }

    // The proposal runs at every opening of a page; take the slowest of a few.
    DomainReportRequest probe(DatabaseConnection, launcher, prompts);
    double worst = 0;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        probe.InitDateRange();
        worst = std::max(worst, Seconds(start));
    }
    std::printf("InitDateRange seconds=%.4f (%s .. %s)\n", worst,
                probe.range.initial.FormatIso().c_str(), probe.range.final.FormatIso().c_str());

    struct Page {
        const char* name;
        std::function<std::unique_ptr<ReportRequest>()> make;
    };
    const Page pages[] = {
        {"domains",
         [&] {
             return std::make_unique<DomainReportRequest>(DatabaseConnection, launcher, prompts);
         }},
        {"countries",
         [&] {
             return std::make_unique<CountryReportRequest>(DatabaseConnection, launcher, prompts);
         }},
        {"users",
         [&] {
             return std::make_unique<UserReportRequest>(DatabaseConnection, launcher, prompts);
         }},
        {"user-domains",
         [&] {
             return std::make_unique<UserDomainReportRequest>(DatabaseConnection, launcher,
                                                              prompts);
         }},
        {"user-countries",
         [&] {
             return std::make_unique<UserCountryReportRequest>(DatabaseConnection, launcher,
                                                               prompts);
         }},
    };
    double slowest = 0;
    double slowestRead = 0;
    for (const Page& page : pages) {
        for (Direction direction : {Direction::Sent, Direction::Received}) {
            std::unique_ptr<ReportRequest> request = page.make();
            auto start = Clock::now();
            request->Initialize();
            if (direction == Direction::Received) {
                request->ClickDirection(direction);
            }
            const double opening = Seconds(start);
            launcher.query = std::string(request->TargetFor(direction).queryName);
            launcher.rows = -1;
            start = Clock::now();
            if (!request->RequestReport() || launcher.rows < 0) {
                std::fprintf(stderr, "%s: the request failed\n", page.name);
                return 1;
            }
            const double requesting = Seconds(start) - launcher.seconds - launcher.sqliteSeconds;
            slowest = std::max(slowest, launcher.readySeconds);
            slowestRead = std::max(slowestRead, launcher.seconds);
            std::printf(
                "%-14s %-8s rows=%-8lld statement_seconds=%.3f with_values_read=%.3f "
                "request_seconds=%.3f page_open_seconds=%.3f plan=%s",
                page.name, direction == Direction::Sent ? "sent" : "received", launcher.rows,
                launcher.readySeconds, launcher.seconds, requesting, opening,
                launcher.direct ? "direct" : "sqlite");
            if (launcher.sqliteSeconds > 0) {
                std::printf(" sqlite_seconds=%.3f speedup=%.1f", launcher.sqliteSeconds,
                            launcher.sqliteSeconds / launcher.seconds);
            }
            std::printf("\n");
        }
    }
    std::printf(
        "slowest_statement_seconds=%.3f slowest_with_values_read=%.3f "
        "init_date_range_seconds=%.4f\n",
        slowest, slowestRead, worst);
    DatabaseConnection.Close();
    return 0;
}
