// SPDX-License-Identifier: MIT
// A report-definition file (".rpt") as the engine uses it: where the rows come from, the
// columns, grouping, totals, chart, page setup and sub-reports. The file format is described
// in REPORT-FORMAT.md beside this header.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "printengine/Template.h"

namespace morvax::printengine {

// Every failure of the engine's C++ side: a definition that cannot be read, a database that
// cannot be opened or queried, an output that cannot be written. The text is for the user.
class ReportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Align { Left, Center, Right };

enum class Format {
    Text,      // the template as it stands
    Integer,   // 1.234.567
    Size,      // a byte count in readable units: 850 bytes, 12,3 KB, 4,6 MB
    DateTime,  // 05/03/2006 14:07:09
    Date,      // 05/03/2006
    Share,     // the field's share of its column total: 12,3 %
};

struct ColumnDefinition {
    std::string heading;
    // What the column shows: a template for text, or one field for the numeric formats.
    Template value;
    std::string field;  // the one field of `value` when it has exactly one, else empty
    Format format = Format::Text;
    Align align = Align::Left;
    double width = 1.0;  // share of the table's width, relative to the other columns
    bool total = false;  // summed into subtotals and totals
    bool csv = true;     // written to CSV exports
};

struct DataSource {
    std::string object;  // named query or table
    bool isQuery = true;
    std::vector<std::string> orderBy;
};

struct GroupDefinition {
    Template key;                   // rows with the same expanded key form a group
    Template header;                // fields of the group's first row, {key} and {count}
    Template footer;                // the same; empty: no subtotal line
    std::string heading = "Grupo";  // heading of the key's column in CSV exports
};

struct ChartDefinition {
    std::string title;
    Template label;
    std::string value;  // a numeric field, or "count" for the number of rows
    int top = 10;
};

struct PageSetup {
    bool landscape = false;
    double fontSize = 8.5;  // points, for the table
    double marginTop = 36, marginBottom = 36, marginLeft = 40, marginRight = 40;
};

struct ReportDefinition {
    std::string name;  // sub-reports are opened by this name
    std::string title;
    std::string description;
    DataSource source;
    bool period = true;  // the header shows the range of reportdates
    std::vector<ColumnDefinition> columns;
    std::optional<GroupDefinition> group;
    bool details = true;             // false: one line per group (a summary)
    std::optional<Template> totals;  // label of the grand-total line
    std::optional<ChartDefinition> chart;
    std::string emptyText;  // empty: the engine's text for a report without rows
    PageSetup page;
    bool placeBefore = false;  // sub-reports: printed before the main report
    std::vector<ReportDefinition> subreports;

    // Every field the report reads from its source, each once.
    [[nodiscard]] std::vector<std::string> FieldsUsed() const;
};

// Reads a definition from JSON text. Throws ReportError naming the fault and, for syntax
// errors, its line and column.
[[nodiscard]] ReportDefinition ParseDefinition(std::string_view jsonText);
// Reads the file at `path`. Throws ReportError when it is missing, unreadable or invalid.
[[nodiscard]] ReportDefinition LoadDefinition(const std::filesystem::path& path);
// Where a report file a page launches is: a bare name ("Mensajes Enviados por Dominio.rpt")
// in the program's folder, a path as it stands.
[[nodiscard]] std::filesystem::path ReportFilePath(std::string_view reportFile);

}  // namespace morvax::printengine
