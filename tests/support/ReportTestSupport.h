// SPDX-License-Identifier: MIT
// Helpers of the report and database-task tests: a fresh supplied database on which the
// process-wide connection is open, messages written straight into it, rows read back as text,
// and a launcher that records what it is asked to show.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "db/Database.h"
#include "platform/DateTime.h"
#include "reports/ReportLauncher.h"
#include "store/DateRange.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"

namespace morvax::test {

// A new database file as mkdb writes it, in a folder of its own; databasePath names it and
// DatabaseConnection is open on it. Everything is closed and removed afterwards.
class ScratchDatabase {
  public:
    ScratchDatabase();
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    [[nodiscard]] const std::filesystem::path& Folder() const { return folder_.Path(); }
    [[nodiscard]] std::filesystem::path File() const;

  private:
    TempFolder folder_;
};

// Stores a message on DatabaseConnection (TestDatabase.h).
void AddMessage(std::string_view checksum, std::string_view from, long size, const DateTime& date,
                std::initializer_list<std::string_view> recipients);

// The traffic most report tests read. Local domains "ejemplo.cu" and "correo.ejemplo.cu" (a host
// of the second ends with both). Messages (checksum, sender, size, date → recipients):
//   q1 ana@ejemplo.cu          1000   2006-03-07 10:00:00 → bob@gmail.com
//   q2 ana@ejemplo.cu          2000   2006-03-07 11:00:00 → carl@gmail.com, dan@yahoo.fr
//   q3 luis@correo.ejemplo.cu   500   2006-03-08 09:00:00 → eve@gmail.com
//   q4 x@ejemplo.cu.spam.net    300   2006-03-08 10:00:00 → ana@ejemplo.cu
//   q5 maria@ejemplo.cu         700   2006-03-08 11:00:00 → foo@site.zz  ("zz" is no country)
//   q6 ana@ejemplo.cu         10000   2006-03-09 00:00:00 → bob@gmail.com
//   q7 pedro@ejemplo.cu       10001   2006-03-06 23:59:59 → x@gmail.com
//   q8 ana@ejemplo.cu             1   2006-03-06 23:59:58 → out@gmail.com
//   q9 bob@gmail.com            400   2006-03-08 12:00:00 → ana@ejemplo.cu, luis@correo.ejemplo.cu
// SampleRange() runs from q7 to q6, so q8 lies one second before it.
void StoreSampleTraffic();
[[nodiscard]] DateRange SampleRange();

// Makes `localdomains` hold `domains` and the placeholder row.
void SetLocalDomains(std::initializer_list<std::string_view> domains);

// Every row of a SQLite query, each field as VariantToText gives it.
using Rows = std::vector<std::vector<std::string>>;
[[nodiscard]] Rows QueryRows(std::string_view sql);
// The rows a report reads: the named query's view, every column.
[[nodiscard]] Rows NamedQueryRows(std::string_view queryName);
// The single text column of a table (dominios, usuarios, localdomains) in storage order.
[[nodiscard]] std::vector<std::string> Column(std::string_view table, std::string_view column);

DateTime At(int year, int month, int day, int hour, int minute, int second);

class RecordingLauncher : public ReportLauncher {
  public:
    struct Launch {
        std::string reportFile;
        std::string title;
        int optionFlag;
    };
    void ShowReport(std::string_view reportFile, std::string_view title, int optionFlag) override {
        launches.push_back({std::string(reportFile), std::string(title), optionFlag});
    }
    std::vector<Launch> launches;
};

}  // namespace morvax::test
