// SPDX-License-Identifier: MIT
// Helpers of the report and database-task tests.
#include "tests/support/ReportTestSupport.h"

#include <gtest/gtest.h>

#include <random>

#include "db/Recordset.h"
#include "db/Statement.h"
#include "db/VariantToText.h"
#include "resources/Placeholders.h"
#include "store/ConnectString.h"
#include "store/DatabaseLocation.h"
#include "store/Schema.h"

namespace morvax::test {

namespace fs = std::filesystem;

namespace {

// One supplied database per test run, copied for each test: building it takes far longer.
// Removed when the test program ends.
struct Template {
    // The folder member is built before this body runs, so the file is written into an existing
    // folder, which takes its name from whichever test first asks for the template.
    Template() { CreateTestDatabase(File()); }
    [[nodiscard]] fs::path File() const { return folder / "template.mdb"; }
    TempFolder folder{"morvax-reports"};
};

fs::path TemplateFile() {
    // Built on the first call only and destroyed at program exit, when its TempFolder removes the
    // file; every ScratchDatabase copies this same file.
    static const Template instance;
    return instance.File();
}

}  // namespace

ScratchDatabase::ScratchDatabase() : folder_("morvax-reports") {
    // With default options copy_file reports an error if the target exists; folder_ was just
    // emptied, so the copy always lands on a new file.
    fs::copy_file(TemplateFile(), File());
    // Closes whatever connection an earlier test left open before databasePath is repointed and
    // OpenDatabase, which takes no path, is called.
    DatabaseConnection.Close();
    databasePath = File().string();
    // ADD_FAILURE marks the test failed but lets the constructor finish, so the test still runs
    // and shows its own errors.
    if (!OpenDatabase()) {
        ADD_FAILURE() << "the scratch database does not open";
    }
    // A test's data need not survive a crash of the machine.
    DatabaseConnection.ExecuteNative("PRAGMA synchronous = OFF");
}

ScratchDatabase::~ScratchDatabase() {
    // The body runs before folder_ is destroyed, so the connection is closed before TempFolder
    // deletes the file under it.
    DatabaseConnection.Close();
    databasePath.clear();
}

fs::path ScratchDatabase::File() const {
    return folder_ / "MORVAX.mdb";
}

void AddMessage(std::string_view checksum, std::string_view from, long size, const DateTime& date,
                std::initializer_list<std::string_view> recipients) {
    // Forwards to the TestDatabase.h overload on the global connection and drops the email_id it
    // returns.
    AddMessage(DatabaseConnection, checksum, from, size, date, recipients);
}

void SetLocalDomains(std::initializer_list<std::string_view> domains) {
    // Clears every row first, including those the supplied file or an earlier call left, so the
    // table holds only this call's rows.
    DatabaseConnection.ExecuteNative("DELETE FROM localdomains");
    db::Statement insert(DatabaseConnection, "INSERT INTO localdomains (localdomain) VALUES (?1)");
    for (std::string_view domain : domains) {
        // One prepared statement is rebound and rerun per domain; {"ejemplo.cu",
        // "correo.ejemplo.cu"} leaves three rows, the placeholder last.
        insert.BindText(1, domain).Execute();
    }
    insert.BindText(1, LocalHostPlaceholder).Execute();
}

Rows QueryRows(std::string_view sql) {
    Rows rows;
    db::Statement query(DatabaseConnection, sql);
    while (query.Step()) {
        std::vector<std::string> row;
        for (int c = 0; c < query.ColumnCount(); ++c) {
            row.push_back(VariantToText(query.ColumnValue(c)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Rows NamedQueryRows(std::string_view queryName) {
    // The name is double-quoted as an SQL identifier, so a query name with spaces or a keyword
    // still selects from that view.
    return QueryRows("SELECT * FROM \"" + std::string(queryName) + "\"");
}

std::vector<std::string> Column(std::string_view table, std::string_view column) {
    std::vector<std::string> values;
    // The column text is pasted in unquoted; ORDER BY rowid gives insertion order, and only the
    // first field of each row is kept.
    for (auto& row : QueryRows("SELECT " + std::string(column) + " FROM " + std::string(table) +
                               " ORDER BY rowid")) {
        values.push_back(row.at(0));
    }
    return values;
}

void StoreSampleTraffic() {
    // SetLocalDomains wipes any earlier local domains, so the sample always runs against exactly
    // these two and the placeholder.
    SetLocalDomains({"ejemplo.cu", "correo.ejemplo.cu"});
    AddMessage("q1", "ana@ejemplo.cu", 1000, At(2006, 3, 7, 10, 0, 0), {"bob@gmail.com"});
    AddMessage("q2", "ana@ejemplo.cu", 2000, At(2006, 3, 7, 11, 0, 0),
               {"carl@gmail.com", "dan@yahoo.fr"});
    AddMessage("q3", "luis@correo.ejemplo.cu", 500, At(2006, 3, 8, 9, 0, 0), {"eve@gmail.com"});
    AddMessage("q4", "x@ejemplo.cu.spam.net", 300, At(2006, 3, 8, 10, 0, 0), {"ana@ejemplo.cu"});
    AddMessage("q5", "maria@ejemplo.cu", 700, At(2006, 3, 8, 11, 0, 0), {"foo@site.zz"});
    AddMessage("q6", "ana@ejemplo.cu", 10000, At(2006, 3, 9, 0, 0, 0), {"bob@gmail.com"});
    AddMessage("q7", "pedro@ejemplo.cu", 10001, At(2006, 3, 6, 23, 59, 59), {"x@gmail.com"});
    AddMessage("q8", "ana@ejemplo.cu", 1, At(2006, 3, 6, 23, 59, 58), {"out@gmail.com"});
    AddMessage("q9", "bob@gmail.com", 400, At(2006, 3, 8, 12, 0, 0),
               {"ana@ejemplo.cu", "luis@correo.ejemplo.cu"});
}

DateRange SampleRange() {
    DateRange range;
    // Only initial and final are set; any other DateRange member keeps its default.
    range.initial = At(2006, 3, 6, 23, 59, 59);
    range.final = At(2006, 3, 9, 0, 0, 0);
    return range;
}

DateTime At(int year, int month, int day, int hour, int minute, int second) {
    return DateTime::FromParts(year, month, day, hour, minute, second);
}

}  // namespace morvax::test
