// SPDX-License-Identifier: MIT
// Reports without a window: the engine's output to a PDF, PNG or CSV file, for morvax-cli
// and for scripts. The same definitions, data and layout as the report window.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace morvax::printengine {

struct FileReportRequest {
    // The report-definition file: a bare name ("dominios.rpt") is looked up in the program's
    // folder, as the report window does; a path with a folder is used as it stands.
    std::string reportFile;
    std::string title;  // PDF metadata title
    std::string databasePath;
    std::string password;  // the database password (the ";PWD=" value)
    // The file to write; its extension chooses the output: ".pdf", ".png" (one file per
    // page: page 1 at this path, page n as "<stem>-n.png") or ".csv" (the report's table).
    std::filesystem::path output;
    DateTime printedAt = DateTime::Now();
    double pngDpi = 110;
};

// Renders the report and returns the files written. Throws ReportError (ReportDefinition.h)
// with a Spanish text when the definition, the database or the output fails.
std::vector<std::filesystem::path> RenderReportToFile(const FileReportRequest& request);

}  // namespace morvax::printengine
