// SPDX-License-Identifier: MIT
// One run of a report: open the database the job was pointed at, read the rows of the report
// and of its sub-reports, build the tables and find where the pages start. The result is
// immutable and shared: the report window keeps it after the job is gone, and lays out the
// pages it shows from it.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "printengine/Document.h"
#include "printengine/Layout.h"
#include "printengine/ReportDefinition.h"
#include "printengine/ReportTable.h"

namespace morvax::printengine {

struct DataConnection {
    std::string databasePath;
    std::string password;
};

struct RenderedReport {
    std::string title;  // the caption the caller gave
    ReportDefinition definition;
    ReportTable table;                         // the report's own table, for CSV exports
    std::vector<ReportTable> subreportTables;  // in the order of the definition's sub-reports
    // The pages, laid out when asked for (over the tables above).
    std::unique_ptr<ReportLayout> layout;
    // When the last rows had been read: what follows (tables, column widths, page starts)
    // is the time the report takes beyond its query.
    std::chrono::steady_clock::time_point rowsRead;

    [[nodiscard]] std::size_t PageCount() const { return layout->PageCount(); }
    [[nodiscard]] const Document& Frame() const { return layout->Frame(); }
};

// Thrown by BuildReport when its stop flag was set.
class ReportStopped : public std::exception {
  public:
    [[nodiscard]] const char* what() const noexcept override { return "reporte detenido"; }
};

// What a run builds: the pages (tables of the report and its sub-reports, and the layout), or
// only the report's own table (a CSV export needs no more).
enum class BuildScope { Pages, TableOnly };

// Builds the report of `definition`. Sub-report i reads through `subreportConnections[i]`
// when it is given, else through `connection`. Throws ReportError when a database cannot be
// opened or read, and ReportStopped, between one step and the next, once `stop` is set. With
// BuildScope::TableOnly, `layout` stays null and the sub-reports are not read.
[[nodiscard]] std::shared_ptr<const RenderedReport> BuildReport(
    const ReportDefinition& definition, const DataConnection& connection,
    const std::vector<std::optional<DataConnection>>& subreportConnections,
    const std::string& title, const DateTime& printedAt, const std::atomic<bool>* stop = nullptr,
    BuildScope scope = BuildScope::Pages);

}  // namespace morvax::printengine
