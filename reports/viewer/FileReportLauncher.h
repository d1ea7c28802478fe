// SPDX-License-Identifier: MIT
// The report launcher of morvax-cli: where the program opens a report window, it writes the
// report to a PDF, PNG or CSV file through the same engine, for the request that the report
// models have just prepared in the database.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "reports/ReportLauncher.h"

namespace morvax {

class FileReportLauncher : public ReportLauncher {
  public:
    // `databasePath` is read at launch; `connect` is the database's connect text.
    FileReportLauncher(const std::string& databasePath, std::string_view connect,
                       std::filesystem::path output);

    // Renders `reportFile` from the program's folder to the output file (its extension picks
    // PDF, PNG or CSV). Never throws: a failure leaves Succeeded() false and the Spanish
    // reason in Error().
    void ShowReport(std::string_view reportFile, std::string_view title, int optionFlag) override;

    [[nodiscard]] bool Succeeded() const { return succeeded_; }
    [[nodiscard]] const std::string& Error() const { return error_; }
    // The files written by the last launch (one per page for PNG).
    [[nodiscard]] const std::vector<std::filesystem::path>& Files() const { return files_; }

  private:
    const std::string& databasePath_;
    std::string password_;
    std::filesystem::path output_;
    bool succeeded_ = false;
    std::string error_;
    std::vector<std::filesystem::path> files_;
};

}  // namespace morvax
