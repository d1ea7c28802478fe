// SPDX-License-Identifier: MIT
// The eleven shipped reports rendered by the real engine from the known database: rows and
// totals through the CSV output, pages and texts through the PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>

#include "printengine/RenderToFile.h"
#include "printengine/ReportDefinition.h"
#include "query/ReportQuery.h"
#include "store/DomainNames.h"
#include "tests/printengine/KnownDatabase.h"
#include "tests/support/ScopedEnvironment.h"

namespace morvax::printengine {
namespace {

using testing::ReadCsv;
using Rows = std::vector<std::vector<std::string>>;

// Each Fixture makes a fresh temporary folder holding its own copy of the known database. This
// keeps changes made by one case out of the next.
struct Fixture {
    Fixture() {
        database = folder.Path() / "MORVAX.mdb";
        testing::CreateKnownDatabase(database);
    }

    // Fills a request with a fixed title, the test password and a fixed printing time, then
    // returns the files the engine wrote.
    std::vector<std::filesystem::path> Render(const std::string& report,
                                              const std::string& output) {
        FileReportRequest request;
        request.reportFile = report;
        request.title = "prueba";
        request.databasePath = database.string();
        request.password = std::string(testing::kTestPassword);
        request.output = folder.Path() / output;
        request.printedAt = DateTime::FromParts(2006, 4, 1, 8, 0, 0);
        return RenderReportToFile(request);
    }

    // Renders to out.csv and reads back the first file written.
    Rows Csv(const std::string& report) { return ReadCsv(Render(report, "out.csv").front()); }

    testing::TempFolder folder;
    std::filesystem::path database;
};

// When received is set, the named queries are switched to the received statements before
// rendering.
struct ReportCase {
    const char* file;
    bool received;
    Rows expected;
};

const ReportCase kReports[] = {
    {"Mensajes Enviados por Dominio.rpt",
     false,
     {{"Dominio de destino", "Mensajes", "% mensajes", "Tamaño (bytes)"},
      {"correo.es", "3", "75,0", "1238067"},
      {"mail.mx", "1", "25,0", "1000"},
      {"Total de dominios: 2", "4", "100,0", "1239067"}}},
    {"Mensajes Recibidos por Dominio.rpt",
     true,
     {{"Dominio de origen", "Mensajes", "% mensajes", "Tamaño (bytes)"},
      {"empresa.mx", "1", "33,3", "500"},
      {"servicio.de", "2", "66,7", "1600"},
      {"Total de dominios: 2", "3", "100,0", "2100"}}},
    {"Mensajes Enviados por Paises.rpt",
     false,
     {{"Código", "País", "Mensajes", "% mensajes", "Tamaño (bytes)"},
      {"es", "España", "3", "75,0", "1238067"},
      {"mx", "México", "1", "25,0", "1000"},
      {"Total de países: 2", "", "4", "100,0", "1239067"}}},
    {"Mensajes Recibidos por Paises.rpt",
     true,
     {{"Código", "País", "Mensajes", "% mensajes", "Tamaño (bytes)"},
      {"de", "Alemania", "2", "66,7", "1600"},
      {"mx", "México", "1", "33,3", "500"},
      {"Total de países: 2", "", "3", "100,0", "2100"}}},
    {"Mensajes Enviados por Usuarios.rpt",
     false,
     {{"Usuario", "Fecha y hora", "Destinatario", "Tamaño (bytes)"},
      {"ana@ejemplo.cu", "06/03/2006 11:30:00", "jose@correo.es", "2500"},
      {"ana@ejemplo.cu", "05/03/2006 10:00:00", "juan@correo.es", "1000"},
      {"ana@ejemplo.cu", "05/03/2006 10:00:00", "pedro@mail.mx", "1000"},
      {"Total de ana@ejemplo.cu · mensajes: 3", "", "", "4500"},
      {"luis@ejemplo.cu", "07/03/2006 09:15:00", "maria@correo.es", "1234567"},
      {"Total de luis@ejemplo.cu · mensajes: 1", "", "", "1234567"},
      {"Total general · mensajes: 4", "", "", "1239067"}}},
    {"Mensajes Recibidos por Usuarios.rpt",
     true,
     {{"Usuario", "Fecha y hora", "Remitente", "Tamaño (bytes)"},
      {"ana@ejemplo.cu", "08/03/2006 08:00:00", "carlos@empresa.mx", "500"},
      {"ana@ejemplo.cu", "09/03/2006 12:00:00", "info@servicio.de", "800"},
      {"Total de ana@ejemplo.cu · mensajes: 2", "", "", "1300"},
      {"luis@ejemplo.cu", "09/03/2006 12:00:00", "info@servicio.de", "800"},
      {"Total de luis@ejemplo.cu · mensajes: 1", "", "", "800"},
      {"Total general · mensajes: 3", "", "", "2100"}}},
    {"Mensajes Enviados por Usuarios a Dominios.rpt",
     false,
     {{"Usuario", "Dominio de destino", "Mensajes", "Tamaño (bytes)"},
      {"ana@ejemplo.cu", "correo.es", "2", "3500"},
      {"ana@ejemplo.cu", "mail.mx", "1", "1000"},
      {"Total de ana@ejemplo.cu", "", "3", "4500"},
      {"luis@ejemplo.cu", "correo.es", "1", "1234567"},
      {"Total de luis@ejemplo.cu", "", "1", "1234567"},
      {"Total general", "", "4", "1239067"}}},
    {"Mensajes Recibidos por Usuarios de Dominios.rpt",
     true,
     {{"Usuario", "Dominio de origen", "Mensajes", "Tamaño (bytes)"},
      {"ana@ejemplo.cu", "empresa.mx", "1", "500"},
      {"ana@ejemplo.cu", "servicio.de", "1", "800"},
      {"Total de ana@ejemplo.cu", "", "2", "1300"},
      {"luis@ejemplo.cu", "servicio.de", "1", "800"},
      {"Total de luis@ejemplo.cu", "", "1", "800"},
      {"Total general", "", "3", "2100"}}},
    {"Mensajes Enviados por Usuarios a Paises.rpt",
     false,
     {{"Usuario", "País de destino", "Mensajes", "Tamaño (bytes)"},
      {"ana@ejemplo.cu", "España", "2", "3500"},
      {"ana@ejemplo.cu", "México", "1", "1000"},
      {"Total de ana@ejemplo.cu", "", "3", "4500"},
      {"luis@ejemplo.cu", "España", "1", "1234567"},
      {"Total de luis@ejemplo.cu", "", "1", "1234567"},
      {"Total general", "", "4", "1239067"}}},
    {"Mensajes Recibidos por Usuarios de Paises.rpt",
     true,
     {{"Usuario", "País de origen", "Mensajes", "Tamaño (bytes)"},
      {"ana@ejemplo.cu", "Alemania", "1", "800"},
      {"ana@ejemplo.cu", "México", "1", "500"},
      {"Total de ana@ejemplo.cu", "", "2", "1300"},
      {"luis@ejemplo.cu", "Alemania", "1", "800"},
      {"Total de luis@ejemplo.cu", "", "1", "800"},
      {"Total general", "", "3", "2100"}}},
};

// In strict mode, so that a report read by SQLite instead of the report plan fails; and
// the plan counts the reads (once the print engine stopped asking it and nothing noticed).
TEST(ShippedReports, RowsAndTotalsThroughCsv) {
    // The strict environment setting lasts only for this test's scope.
    const test::ScopedEnvironment strict("MORVAX_DIRECT_QUERIES", "strict");
    // The plan statistics are counted for the whole process, so only the difference over the loop
    // is checked: one read per report.
    const std::uint64_t readBefore = query::ReportPlanStatistics().read;
    for (const ReportCase& c : kReports) {
        SCOPED_TRACE(c.file);
        Fixture f;
        if (c.received) {
            // The database is opened inside the if block, so it is closed again before the report
            // is rendered.
            db::Database database = testing::OpenForWriting(f.database);
            testing::UseReceivedQueries(database);
        }
        EXPECT_EQ(f.Csv(c.file), c.expected);
    }
    EXPECT_EQ(query::ReportPlanStatistics().read - readBefore, std::size(kReports));
}

// The output has one row per domain name, plus the heading row and the total row.
TEST(ShippedReports, InternationalDomainsListsTheWholeTable) {
    Fixture f;
    Rows rows = f.Csv("dominios.rpt");
    auto names = store::DomainNames();
    ASSERT_EQ(rows.size(), names.size() + 2);
    EXPECT_EQ(rows.front(), (std::vector<std::string>{"Dominio", "País o descripción"}));
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{std::string(names[0].domain), std::string(names[0].name)}));
    EXPECT_EQ(rows.back(),
              (std::vector<std::string>{"Total de dominios: " + std::to_string(names.size()), ""}));
    // Ordered by domain although the table is read as stored.
    EXPECT_TRUE(std::is_sorted(rows.begin() + 1, rows.end() - 1,
                               [](const auto& a, const auto& b) { return a[0] < b[0]; }));
}

TEST(ShippedReports, PdfOfTheSentUsersReport) {
    Fixture f;
    // Rendering to a .pdf path writes a single file.
    auto files = f.Render("Mensajes Enviados por Usuarios.rpt", "usuarios.pdf");
    ASSERT_EQ(files.size(), 1u);
    // The summary by user comes first, on a page of its own, then the listing.
    EXPECT_EQ(testing::PdfPageCount(files[0]), 2);
    std::string text = testing::PdfText(files[0]);
    // "1,2 MB" is luis's 1234567 bytes and "4,5 KB" is ana's 4500 bytes. "75,0 %" is ana's 3 of
    // the 4 sent messages.
    for (const char* expected :
         {"Mensajes enviados por usuario", "Desde 05/03/2006 00:00:00 hasta 31/03/2006 23:59:59",
          "Impreso el 01/04/2006 08:00:00", "Página 1 de 2", "Página 2 de 2", "Resumen por usuario",
          "Los 10 usuarios con más mensajes enviados", "Usuario: ana@ejemplo.cu", "1.234.567",
          "1,2 MB", "4,5 KB", "75,0 %", "Total general · mensajes: 4", "1.239.067"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

TEST(ShippedReports, EmptyPeriodShowsItsText) {
    struct Case {
        const char* file;
        int pages;
    };
    for (const Case& c : {Case{"Mensajes Enviados por Dominio.rpt", 1},
                          Case{"Mensajes Recibidos por Usuarios.rpt", 2}}) {
        SCOPED_TRACE(c.file);
        Fixture f;
        {
            db::Database database = testing::OpenForWriting(f.database);
            // Deleting every recipient and message keeps the schema and the reporting period. The
            // inner block closes the database before rendering.
            database.ExecuteNative("DELETE FROM rcpts; DELETE FROM emails;");
        }
        auto files = f.Render(c.file, "vacio.pdf");
        // The sent-domains report fits on one page. The received-users report still makes its
        // summary page and its listing page.
        EXPECT_EQ(testing::PdfPageCount(files[0]), c.pages);
        std::string text = testing::PdfText(files[0]);
        EXPECT_NE(text.find("No hay mensajes en el período seleccionado"), std::string::npos);
        // No "Total" may appear anywhere on the pages when there are no rows.
        EXPECT_EQ(text.find("Total"), std::string::npos) << "totals printed without rows";
        Rows rows = f.Csv(c.file);
        EXPECT_EQ(rows.size(), 1u) << "only the headings";
    }
}

TEST(ShippedReports, LongListingKeepsEveryRowAndNumbersItsPages) {
    Fixture f;
    {
        db::Database database = testing::OpenForWriting(f.database);
        // The 300 added messages are one minute apart from 10/03/2006, which takes five hours and
        // so stays within March and inside the stamp pattern.
        testing::AddManyMessages(database, "eva", 300);
    }
    auto files = f.Render("Mensajes Enviados por Usuarios.rpt", "largo.pdf");
    int pages = testing::PdfPageCount(files[0]);
    EXPECT_GE(pages, 7);
    std::string text = testing::PdfText(files[0]);
    for (int page = 1; page <= pages; ++page) {
        std::string number = "Página " + std::to_string(page) + " de " + std::to_string(pages);
        EXPECT_NE(text.find(number), std::string::npos) << number;
    }
    // Every message row once: its date and time appear once per row in the listing.
    std::regex stamp(R"(\d\d/03/2006 \d\d:\d\d:\d\d)");
    auto count = std::distance(std::sregex_iterator(text.begin(), text.end(), stamp),
                               std::sregex_iterator());
    // Two stamps of the period line on every page, one per row.
    EXPECT_EQ(count, 304 + 2 * pages);
    // Eva's group is long enough to continue onto another page, where it gets the "(continuación)"
    // header.
    EXPECT_NE(text.find("Usuario: eva@ejemplo.cu (continuación)"), std::string::npos);
    EXPECT_NE(text.find("Total de eva@ejemplo.cu · mensajes: 300"), std::string::npos);
}

TEST(ShippedReports, PngPagesAreWrittenOnePerPage) {
    Fixture f;
    auto files = f.Render("Mensajes Enviados por Usuarios.rpt", "pagina.png");
    // The sent-users report has two pages. The first file keeps the requested name and the next
    // one gets a "-2" suffix.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "pagina.png");
    EXPECT_EQ(files[1].filename(), "pagina-2.png");
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        char magic[8] = {};
        in.read(magic, 8);
        // Bytes 1 to 3 of the standard PNG signature spell "PNG".
        EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    }
}

TEST(ShippedReports, FailuresNameTheirCause) {
    Fixture f;
    struct Case {
        const char* report;
        const char* output;
        std::string password;
        const char* message;
    };
    // A missing report file, an unknown output extension and a wrong database password must each
    // throw a ReportError whose text names that cause.
    const Case cases[] = {
        {"No Existe.rpt", "a.pdf", std::string(testing::kTestPassword), "no se puede abrir"},
        {"dominios.rpt", "a.doc", std::string(testing::kTestPassword), "formato de salida"},
        {"dominios.rpt", "a.pdf", "clave-mala", "no se puede abrir la base de datos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FileReportRequest request;
        request.reportFile = c.report;
        request.databasePath = f.database.string();
        request.password = c.password;
        request.output = f.folder.Path() / c.output;
        try {
            RenderReportToFile(request);
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace morvax::printengine
