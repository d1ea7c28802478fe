// SPDX-License-Identifier: MIT
// The last step of "morvax-cli report": where the program shows a report, the command writes
// the rows that the report file reads (its named query, or the table of the domain list) as
// CSV. The print engine's rendering can take its place behind the same launcher seam.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "reports/ReportLauncher.h"

namespace morvax::cli {

// The named query or table that a report file reads, as its definition states; nullopt for a
// file that is missing or no report definition.
[[nodiscard]] std::optional<std::string> ReportDataSource(std::string_view reportFile);

// One CSV field: quoted when it holds a comma, a quote or a line break (quotes doubled).
[[nodiscard]] std::string CsvField(std::string_view text);

class CsvReportLauncher : public ReportLauncher {
  public:
    // Writes to `outputFile`, created only when a report is launched; to stdout when empty.
    explicit CsvReportLauncher(std::string outputFile) : outputFile_(std::move(outputFile)) {}

    // Writes a heading row with the column names, then every row of the report's data on
    // DatabaseConnection, each field as VariantToText gives it; text values (not numbers or
    // dates) through printengine::SpreadsheetText, so that no field runs as a formula. A failure is
    // printed on stderr in Spanish and leaves Succeeded() false.
    void ShowReport(std::string_view reportFile, std::string_view title, int optionFlag) override;

    [[nodiscard]] bool Succeeded() const { return succeeded_; }
    [[nodiscard]] long long RowsWritten() const { return rows_; }

  private:
    std::string outputFile_;
    bool succeeded_ = false;
    long long rows_ = 0;
};

}  // namespace morvax::cli
