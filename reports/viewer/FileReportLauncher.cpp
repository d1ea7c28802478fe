// SPDX-License-Identifier: MIT
// Reports to files for the command-line tool.
#include "reports/viewer/FileReportLauncher.h"

#include "db/Database.h"
#include "printengine/RenderToFile.h"
#include "printengine/ReportDefinition.h"

namespace morvax {

FileReportLauncher::FileReportLauncher(const std::string& databasePath, std::string_view connect,
                                       std::filesystem::path output)
    : databasePath_(databasePath),
      password_(db::PasswordFromConnect(connect)),
      output_(std::move(output)) {}

// The window option flag has no meaning when writing to a file, so the parameter is left unnamed.
void FileReportLauncher::ShowReport(std::string_view reportFile, std::string_view title, int) {
    // Results are reset first, so a failed launch never reports the success or files of the launch
    // before.
    succeeded_ = false;
    error_.clear();
    files_.clear();
    printengine::FileReportRequest request;
    request.reportFile = std::string(reportFile);
    request.title = std::string(title);
    request.databasePath = databasePath_;
    request.password = password_;
    request.output = output_;
    try {
        // Reached only when rendering returns; a throw skips both assignments, leaving files_
        // empty and succeeded_ false.
        files_ = printengine::RenderReportToFile(request);
        succeeded_ = true;
    } catch (const printengine::ReportError& e) {
        error_ = e.what();
    } catch (const std::exception& e) {
        // Any other standard exception is kept the same way, by its message text alone.
        error_ = e.what();
    }
}

}  // namespace morvax
