// SPDX-License-Identifier: MIT
// bench_render users|aggregate DATABASE MESSAGES OUTPUT.pdf — times a report to PDF through the
// print engine, query included. The database is filled once with MESSAGES synthetic messages
// (one recipient each) and kept for later runs. Prints the figures as key=value lines.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

#include "db/Database.h"
#include "db/Statement.h"
#include "printengine/Render.h"
#include "printengine/RenderToFile.h"
#include "printengine/ReportBuilder.h"
#include "printengine/ReportData.h"
#include "printengine/ReportDefinition.h"
#include "store/ConnectString.h"
#include "store/Schema.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock seconds since `since`, measured on the steady clock, which does not jump when the
// system time is changed.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// 300 local users on two local domains, 5,000 remote hosts over 60 top-level domains.
void Fill(const std::filesystem::path& path, long messages) {
    morvax::store::CreateDatabaseFile(path, morvax::ConnectString);
    morvax::db::Database db;
    db.Open(path, morvax::ConnectString);
    db.ExecuteNative(
        "INSERT INTO localdomains (localdomain) VALUES ('ejemplo.cu'), ('ejemplo.com.cu')");
    // There are exactly 60 names, so host % 60 ties each host number to one fixed top-level domain
    // every time that host is drawn.
    const char* tlds[] = {"cu", "es",   "mx",  "com", "org", "net", "de", "fr", "it", "br",
                          "ar", "ve",   "co",  "cl",  "pe",  "uk",  "ru", "cn", "jp", "ca",
                          "us", "nl",   "be",  "ch",  "at",  "se",  "no", "dk", "fi", "pl",
                          "pt", "gr",   "tr",  "in",  "au",  "nz",  "za", "eg", "ma", "ng",
                          "ke", "info", "biz", "edu", "gov", "int", "uy", "py", "bo", "ec",
                          "pa", "cr",   "gt",  "hn",  "sv",  "ni",  "do", "pr", "jm", "ht"};
    // The seed is fixed, so filling with the same MESSAGES count always produces the same users,
    // hosts, sizes and recipients.
    std::mt19937 random(42);
    morvax::db::Statement email(db,
                                "INSERT INTO emails (email_id, checksum, from_user, from_host, "
                                "from_domain, size, date) VALUES (?1, ?2, ?3, ?4, 'cu', ?5, ?6)");
    morvax::db::Statement rcpt(db,
                               "INSERT INTO rcpts (email_id, to_user, to_host, to_domain) "
                               "VALUES (?1, ?2, ?3, ?4)");
    // Message i is dated start + i / 86400. Dates therefore rise with the id, and 86,400 messages
    // cover exactly one unit of the date column.
    double start = 46000.0;  // December 2025
    // Begin and Commit enclose every insert of the fill in a single transaction.
    db.Begin();
    for (long i = 1; i <= messages; ++i) {
        int user = static_cast<int>(random() % 300);
        int host = static_cast<int>(random() % 5000);
        const char* tld = tlds[host % 60];
        std::string fromUser = "usuario" + std::to_string(user);
        // Users whose number divides by 3 send from the second local domain, which is about a
        // third of them. For example, usuario12 gets ejemplo.com.cu and usuario13 gets ejemplo.cu.
        std::string fromHost = user % 3 == 0 ? "ejemplo.com.cu" : "ejemplo.cu";
        std::string toHost = "servidor" + std::to_string(host) + ".dominio." + tld;
        // The size is drawn between 500 and 2,000,499. Each message gets exactly one recipient row
        // with the same id.
        email.BindInt(1, i)
            .BindText(2, "Q" + std::to_string(i))
            .BindText(3, fromUser)
            .BindText(4, fromHost)
            .BindInt(5, 500 + static_cast<long>(random() % 2000000))
            .BindDouble(6, start + static_cast<double>(i) / 86400.0)
            .Execute();
        rcpt.BindInt(1, i)
            .BindText(2, "destino" + std::to_string(random() % 100))
            .BindText(3, toHost)
            .BindText(4, tld)
            .Execute();
    }
    db.Commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "Uso: bench_render users|aggregate BASE MENSAJES SALIDA.pdf\n");
        return 2;
    }
    std::string mode = argv[1];
    std::filesystem::path database = argv[2];
    // std::stol throws if the third argument is not a number.
    long messages = std::stol(argv[3]);
    // An existing file is used as it stands. MESSAGES then only appears in the printed line and
    // does not change the rows.
    if (!std::filesystem::exists(database)) {
        auto start = Clock::now();
        Fill(database, messages);
        std::printf("fill_seconds=%.2f\n", Seconds(start));
    }
    morvax::printengine::FileReportRequest request;
    request.databasePath = database.string();
    request.password = morvax::db::PasswordFromConnect(morvax::ConnectString);
    request.output = argv[4];
    request.title = mode;
    // Any mode other than "users" selects the domain report.
    if (mode == "users") {
        request.reportFile = "Mensajes Enviados por Usuarios.rpt";
    } else {
        request.reportFile = "Mensajes Enviados por Dominio.rpt";
    }
    // The steps of RenderReportToFile, timed one by one.
    auto start = Clock::now();
    // The report file is looked up beside the executable, not in the working directory.
    auto definition = morvax::printengine::LoadDefinition(
        std::filesystem::path(argv[0]).parent_path() / request.reportFile);
    auto report =
        morvax::printengine::BuildReport(definition, {request.databasePath, request.password}, {},
                                         request.title, morvax::DateTime::Now());
    // `built` covers loading the definition, the query and the layout. The PDF figure is the time
    // WritePdf adds on top of that.
    double built = Seconds(start);
    morvax::printengine::WritePdf(*report->layout, request.output, request.title);
    double seconds = Seconds(start);
    std::printf("report=%s messages=%ld rows=%zu pages=%zu\n", request.reportFile.c_str(), messages,
                report->table.rowCount, report->PageCount());
    // std::clock counts processor time since the program started. When this run also filled the
    // database, cpu_seconds includes the fill.
    std::printf("query_and_layout_seconds=%.3f pdf_seconds=%.3f seconds=%.3f cpu_seconds=%.3f\n",
                built, seconds - built, seconds,
                static_cast<double>(std::clock()) / CLOCKS_PER_SEC);
    // The query alone, on a connection of its own, for comparison.
    start = Clock::now();
    morvax::db::Database db;
    // This is a read-only connection of its own, separate from the one BuildReport opened.
    db.Open(database, morvax::ConnectString, {.readOnly = true});
    std::size_t rows = morvax::printengine::FetchRows(db, definition).RowCount();
    std::printf("query_only_seconds=%.3f query_rows=%zu\n", Seconds(start), rows);
    return 0;
}
