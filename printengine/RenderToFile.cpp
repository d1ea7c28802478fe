// SPDX-License-Identifier: MIT
// Report to file: definition, data, layout, then the writer chosen by the file's extension.
#include "printengine/RenderToFile.h"

#include <algorithm>
#include <cctype>

#include "printengine/CsvExport.h"
#include "printengine/Render.h"
#include "printengine/ReportBuilder.h"
#include "printengine/ReportDefinition.h"

namespace morvax::printengine {

// The extension is checked before the definition is loaded or any database is opened, so an
// unknown output format fails without touching either.
std::vector<std::filesystem::path> RenderReportToFile(const FileReportRequest& request) {
    const std::filesystem::path reportPath = ReportFilePath(request.reportFile);
    std::string extension = request.output.extension().string();
    // Lowercasing lets "Informe.PDF" choose the PDF writer; the unsigned char parameter keeps
    // std::tolower defined for bytes above 127.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".pdf" && extension != ".png" && extension != ".csv") {
        throw ReportError("formato de salida desconocido \"" + extension +
                          "\": use .pdf, .png o .csv");
    }

    ReportDefinition definition = LoadDefinition(reportPath);
    // A CSV build uses BuildScope::TableOnly, so layout stays null and the sub-reports are not
    // read; the CSV branch returns before anything dereferences layout.
    std::shared_ptr<const RenderedReport> report =
        BuildReport(definition, DataConnection{request.databasePath, request.password}, {},
                    request.title, request.printedAt, nullptr,
                    extension == ".csv" ? BuildScope::TableOnly : BuildScope::Pages);
    if (extension == ".csv") {
        WriteCsvFile(report->table, report->definition, request.output);
        return {request.output};
    }
    if (extension == ".png") {
        // PNG output returns every path WritePngs wrote, one per page, while PDF and CSV each
        // write the single output file.
        return WritePngs(*report->layout, request.output, request.pngDpi);
    }
    WritePdf(*report->layout, request.output, request.title);
    return {request.output};
}

}  // namespace morvax::printengine
