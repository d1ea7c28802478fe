// SPDX-License-Identifier: MIT
// The known database of the print-engine tests and the readers of the engine's outputs.
#include "tests/printengine/KnownDatabase.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "db/Statement.h"
#include "db/jet/QueryDefs.h"
#include "platform/DateTime.h"
#include "store/ReportStatements.h"
#include "store/Schema.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TestDatabase.h"

namespace morvax::testing {

namespace {

// The connection string the known database is created and opened with.
std::string Connect() {
    return ";PWD=" + std::string(kTestPassword);
}

}  // namespace

// Opens the database at path with the test password and returns it open, for callers that insert
// or delete rows.
db::Database OpenForWriting(const std::filesystem::path& path) {
    db::Database database;
    database.Open(path, Connect());
    return database;
}

// Creates the schema, adds ejemplo.cu as a local domain and sets the report period to span the
// five messages' days. It then adds five messages: three sent from the local domain, one of them
// to two recipients, and two received into it, one of those by two local users. "end" is quoted
// because it is an SQL keyword.
void CreateKnownDatabase(const std::filesystem::path& path) {
    store::CreateDatabaseFile(path, Connect());
    db::Database database = OpenForWriting(path);
    database.ExecuteNative("INSERT INTO localdomains (localdomain) VALUES ('ejemplo.cu')");
    db::Statement dates(database, "UPDATE reportdates SET start = ?1, \"end\" = ?2");
    dates.BindDate(1, DateTime::FromParts(2006, 3, 5, 0, 0, 0))
        .BindDate(2, DateTime::FromParts(2006, 3, 31, 23, 59, 59))
        .Execute();
    test::AddMessage(database, "q1<a@x>", "ana@ejemplo.cu", 1000,
                     DateTime::FromParts(2006, 3, 5, 10, 0, 0),
                     {"juan@correo.es", "pedro@mail.mx"});
    test::AddMessage(database, "q2<b@x>", "ana@ejemplo.cu", 2500,
                     DateTime::FromParts(2006, 3, 6, 11, 30, 0), {"jose@correo.es"});
    test::AddMessage(database, "q3<c@x>", "luis@ejemplo.cu", 1234567,
                     DateTime::FromParts(2006, 3, 7, 9, 15, 0), {"maria@correo.es"});
    test::AddMessage(database, "q4<d@x>", "carlos@empresa.mx", 500,
                     DateTime::FromParts(2006, 3, 8, 8, 0, 0), {"ana@ejemplo.cu"});
    test::AddMessage(database, "q5<e@x>", "info@servicio.de", 800,
                     DateTime::FromParts(2006, 3, 9, 12, 0, 0),
                     {"luis@ejemplo.cu", "ana@ejemplo.cu"});
}

// Adds count messages from user at the local domain inside one transaction. Each goes to its own
// recipient, with sizes 100, 101, … and send times one minute apart. Ids are "m", the user and i,
// so calls for different users do not clash.
void AddManyMessages(db::Database& database, std::string_view user, int count) {
    std::string name(user);
    DateTime start = DateTime::FromParts(2006, 3, 10, 0, 0, 0);
    database.Begin();
    for (int i = 0; i < count; ++i) {
        const std::string to = "destino" + std::to_string(i) + "@correo.es";
        test::AddMessage(database, "m" + name + std::to_string(i), name + "@ejemplo.cu", 100 + i,
                         start.AddSeconds(60L * i), {to});
    }
    database.Commit();
}

// Rewrites the five report queries for received mail over a range wide enough to cover every
// message here, so reports built on them read received traffic.
void UseReceivedQueries(db::Database& database) {
    StatementChoice choice;
    choice.direction = Direction::Received;
    choice.range = {DateTime::FromParts(2000, 1, 1, 0, 0, 0),
                    DateTime::FromParts(2030, 12, 31, 23, 59, 59)};
    db::SetQuerySql(database, kDomainsQuery, DomainReportStatement(choice));
    db::SetQuerySql(database, kCountriesQuery, CountryReportStatement(choice));
    db::SetQuerySql(database, kUsersQuery, UserReportStatement(choice));
    db::SetQuerySql(database, kUserDomainsQuery, UserDomainReportStatement(choice));
    db::SetQuerySql(database, kUserCountriesQuery, UserCountryReportStatement(choice));
}

// Reads the engine's CSV: an optional byte-order mark is stripped, fields split on semicolons, and
// a doubled quote inside quotes is one quote. Rows end only at CRLF, so a lone CR or LF stays in
// the field. For example, "a""b";c followed by CRLF gives the row {a"b, c}.
std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Text left after the last CRLF means the final row was unterminated, and that case throws
    // instead of being dropped.
    if (!field.empty() || !row.empty()) {
        throw std::runtime_error("CSV sin CRLF final");
    }
    return rows;
}

namespace {

// Runs a shell command and returns its output. Any non-zero exit status throws, naming the
// command.
std::string Run(const std::string& command) {
    test::CommandResult run = test::RunCommand(command);
    if (run.status != 0) {
        throw std::runtime_error("failed: " + command);
    }
    return std::move(run.output);
}

// Single quotes keep a path with spaces, such as a report name, as one shell argument.
std::string Quote(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

}  // namespace

// pdftotext with -layout keeps the page's columns, and "-" sends the text to standard output.
std::string PdfText(const std::filesystem::path& path) {
    return Run("pdftotext -layout " + Quote(path) + " -");
}

// The count follows the six characters of "Pages:". stoi skips the spaces between the label and
// the number and stops at the line's end.
int PdfPageCount(const std::filesystem::path& path) {
    std::string info = Run("pdfinfo " + Quote(path));
    std::size_t at = info.find("Pages:");
    if (at == std::string::npos) {
        throw std::runtime_error("pdfinfo gave no page count");
    }
    return std::stoi(info.substr(at + 6));
}

}  // namespace morvax::testing
