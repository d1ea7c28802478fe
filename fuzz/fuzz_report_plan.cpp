// SPDX-License-Identifier: MIT
// Fuzz target: the report plan against SQLite. The input bytes choose a small message database
// (texts differing only in case, empty and NULL texts, hosts under several local domains, Jet
// wildcards in the local domains, NULL and integer dates, sizes around a threshold and past 32
// bits, recipients without their message) and a page's statement (direction, restrictions,
// threshold, range, a column asked to order by). Whenever the plan reads the statement, its rows
// must be SQLite's rows and both must keep the statement's order; a difference aborts.
//
// Built with clang and -DMORVAX_FUZZ=ON it is a libFuzzer target (fuzz/run.sh). Otherwise it
// is a program that runs as many inputs drawn from a seed: fuzz_report_plan RUNS SEED.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "db/Database.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/jet/QueryDefs.h"
#include "query/ReportQuery.h"
#include "store/ConnectString.h"
#include "store/ReportStatements.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/ViewComparison.h"

namespace morvax {
namespace {

using Text = std::optional<std::string_view>;

// The input as a stream of small choices; an exhausted input chooses 0.
class Choices {
  public:
    Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    unsigned Below(unsigned n) { return at_ < size_ ? data_[at_++] % n : 0; }
    bool Flag() { return Below(2) == 1; }
    template <typename T, std::size_t N>
    const T& From(const T (&items)[N]) {
        return items[Below(static_cast<unsigned>(N))];
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr Text kUsers[] = {"ana", "Ana", "ANA", "luis", "Luis", "pedro", "", std::nullopt};
constexpr Text kLocalHosts[] = {
    "ejemplo.cu",  "Ejemplo.CU",        "correo.ejemplo.cu",   "Correo.Ejemplo.Cu",
    "xejemplo.cu", "ventas.ejemplo.cu", "?entas.ejemplo.cu",   "sede1.cu",
    "SEDE7.cu",    "morvax.localhost",  "ejemplo.cu.fake.com", "",
    std::nullopt};
constexpr Text kRemoteHosts[] = {"gmail.com", "GMail.COM", "yahoo.fr", "Yahoo.Fr",
                                 "site.zz",   "web.DE",    "",         std::nullopt};
constexpr Text kLocalDomains[] = {"ejemplo.cu",
                                  "Correo.Ejemplo.cu",
                                  "?entas.ejemplo.cu",
                                  "sede#.cu",
                                  "*.cu",
                                  "[ce]orreo.ejemplo.cu",
                                  "",
                                  "morvax.localhost"};
constexpr std::string_view kUserRows[] = {"ana", "LUIS", "pedro", "nadie", ""};
constexpr std::string_view kTargetRows[] = {"gmail.com", "YAHOO.FR", "ejemplo.cu", "com", "fr",
                                            "FR",        "zz",       "cu",         ""};

constexpr std::string_view kInsertMessage =
    "INSERT INTO emails (checksum, from_user, from_host, from_domain, size, date) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr std::string_view kInsertRecipient =
    "INSERT INTO rcpts (email_id, to_user, to_host, to_domain, delay) "
    "VALUES (?1, ?2, ?3, ?4, '00:00:01')";

// Day numbers of May 2010, where every range falls.
constexpr double kFirstDay = 40299.0;
constexpr double kDays = 12.0;

// The top-level domain of a host as the importer stores it, sometimes something else.
Text DomainOf(Choices& in, Text host) {
    if (!host || in.Below(16) == 0) {
        return in.Flag() ? Text("xx") : std::nullopt;
    }
    const std::size_t dot = host->rfind('.');
    return dot == std::string_view::npos ? Text("") : host->substr(dot + 1);
}

void FillDatabase(db::Database& db, Choices& in) {
    db::Transaction batch(db);
    db.ExecuteNative(
        "DELETE FROM emails; DELETE FROM rcpts; DELETE FROM localdomains; DELETE FROM usuarios;"
        "DELETE FROM dominios; DELETE FROM domains WHERE rowid > 100000;");
    db::Statement local(db, "INSERT OR IGNORE INTO localdomains (localdomain) VALUES (?1)");
    for (unsigned n = 1 + in.Below(4); n > 0; --n) {
        local.BindOptionalText(1, in.From(kLocalDomains)).Execute();
    }
    db::Statement user(db, "INSERT OR IGNORE INTO usuarios (usuario) VALUES (?1)");
    for (unsigned n = in.Below(4); n > 0; --n) {
        user.BindText(1, in.From(kUserRows)).Execute();
    }
    db::Statement target(db, "INSERT OR IGNORE INTO dominios (dominio) VALUES (?1)");
    for (unsigned n = in.Below(5); n > 0; --n) {
        target.BindText(1, in.From(kTargetRows)).Execute();
    }
    if (in.Flag()) {
        // Country rows that differ only in case, and one without a name.
        db.ExecuteNative(
            "INSERT INTO domains (rowid, domain, name) VALUES (100001, 'fr', 'Francia (bis)'), "
            "(100002, 'FR', 'FRANCIA'), (100003, 'de', NULL)");
    }
    db::Statement email(db, kInsertMessage);
    db::Statement rcpt(db, kInsertRecipient);
    constexpr std::int64_t kSizes[] = {0, 10239, 10240, 10241, 1'900'000'000, 700};
    const unsigned messages = in.Below(40);
    for (unsigned m = 0; m < messages; ++m) {
        const Text host = in.Flag() ? in.From(kLocalHosts) : in.From(kRemoteHosts);
        email.BindText(1, "m" + std::to_string(m))
            .BindOptionalText(2, in.From(kUsers))
            .BindOptionalText(3, host)
            .BindOptionalText(4, DomainOf(in, host));
        const unsigned size = in.Below(8);
        size == 7 ? email.BindNull(5) : email.BindInt(5, kSizes[size % 6]);
        // Whole seconds, quarter seconds, whole days stored as integers, now and then none.
        const double day = kFirstDay + in.Below(static_cast<unsigned>(kDays));
        switch (in.Below(8)) {
            case 0:
                email.BindNull(6);
                break;
            case 1:
                email.BindInt(6, static_cast<std::int64_t>(day));
                break;
            default:
                email.BindDouble(6, day + in.Below(96) / 96.0 + in.Below(4) * 0.25 / 86400.0);
                break;
        }
        email.Execute();
        const std::int64_t id = db.LastInsertRowId();
        for (unsigned r = in.Below(4); r > 0; --r) {
            const Text to = in.Flag() ? in.From(kLocalHosts) : in.From(kRemoteHosts);
            const unsigned owner = in.Below(16);
            owner == 0   ? rcpt.BindNull(1)
            : owner == 1 ? rcpt.BindInt(1, id + 1000)  // a message that is not stored
                         : rcpt.BindInt(1, id);
            rcpt.BindOptionalText(2, in.From(kUsers))
                .BindOptionalText(3, to)
                .BindOptionalText(4, DomainOf(in, to))
                .Execute();
        }
    }
    batch.Commit();
}

const test::ReportPage* const kPages[] = {&test::kDomainsPage, &test::kCountriesPage,
                                          &test::kUsersPage, &test::kUserDomainsPage,
                                          &test::kUserCountriesPage};

[[noreturn]] void Fail(const std::string& what, const std::string& statement) {
    std::fprintf(stderr, "the report plan differs from SQLite: %s\nstatement: %s\n", what.c_str(),
                 statement.c_str());
    std::abort();
}

// Statements the plan read and compared, and those it left to SQLite.
long compared = 0;
long left = 0;

void CompareOnce(db::Database& db, Choices& in) {
    FillDatabase(db, in);
    const test::ReportPage& page = *in.From(kPages);
    StatementChoice choice;
    choice.direction = in.Flag() ? Direction::Received : Direction::Sent;
    const double first = kFirstDay + in.Below(48) / 4.0;
    choice.range = {DateTime::FromDateValue(first),
                    DateTime::FromDateValue(first + in.Below(48) / 4.0)};
    choice.usersRestricted = in.Flag();
    choice.targetsRestricted = in.Flag();
    if (&page == &test::kUsersPage && in.Flag()) {
        choice.sizeThreshold = in.Flag() ? "10240" : "0";
    }
    const std::string statement = page.statement(choice);
    const std::string& name = page.query;
    db::SetQuerySql(db, name, statement);

    // Now and then a column of the view asked to order by first, as a report definition does.
    std::string orderBy;
    const test::ViewRows sqliteOwnOrder = test::SqliteViewRows(db, name);
    if (!sqliteOwnOrder.names.empty() && in.Below(4) == 0) {
        orderBy =
            sqliteOwnOrder.names[in.Below(static_cast<unsigned>(sqliteOwnOrder.names.size()))];
    }
    const std::optional<query::ReportRows> plan = orderBy.empty()
                                                      ? query::ReadReportQuery(db, name)
                                                      : query::ReadReportQuery(db, name, {orderBy});
    if (!plan) {
        ++left;  // left to SQLite: a value or statement the plan does not cover
        return;
    }
    ++compared;
    const test::ViewRows mine = test::PlanRows(*plan);
    const test::ViewRows sqlite =
        orderBy.empty() ? sqliteOwnOrder : test::SqliteViewRows(db, name, orderBy);
    if (std::string difference = test::RowDifference(mine, sqlite, false); !difference.empty()) {
        Fail(difference, statement);
    }
    const std::vector<std::string> keys =
        orderBy.empty() ? page.OrderFor(choice.direction) : std::vector<std::string>{orderBy};
    if (std::string fault = test::OrderFault(mine, keys); !fault.empty()) {
        Fail("order of the plan's rows: " + fault, statement);
    }
    if (!orderBy.empty() && test::KeyColumn(mine, orderBy) != test::KeyColumn(sqlite, orderBy)) {
        Fail("rows ordered by " + orderBy + " differ", statement);
    }
}

// One database for the whole run, removed at exit.
struct Workspace {
    Workspace() {
        char pattern[] = "/tmp/morvax-fuzz-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        folder = pattern;
        test::CreateTestDatabase(folder / "MORVAX.mdb");
        db.Open(folder / "MORVAX.mdb", ConnectString);
        db.ExecuteNative("PRAGMA synchronous = OFF");
    }
    ~Workspace() {
        db.Close();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
    db::Database db;
};

Workspace& TheWorkspace() {
    static Workspace workspace;
    return workspace;
}

}  // namespace
}  // namespace morvax

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    morvax::Choices in(data, size);
    morvax::CompareOnce(morvax::TheWorkspace().db, in);
    return 0;
}

#ifndef MORVAX_LIBFUZZER
int main(int argc, char** argv) {
    const long runs = argc > 1 ? std::atol(argv[1]) : 200;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1;
    std::mt19937 engine(seed);
    std::vector<std::uint8_t> input;
    for (long run = 0; run < runs; ++run) {
        input.resize(64 + engine() % 512);
        for (std::uint8_t& byte : input) {
            byte = static_cast<std::uint8_t>(engine());
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%ld statements read by the plan and compared with SQLite, %ld left to SQLite\n",
                morvax::compared, morvax::left);
    // A run that compares next to nothing proves nothing.
    return morvax::compared * 4 >= runs * 3 ? 0 : 1;
}
#endif
