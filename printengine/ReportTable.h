// SPDX-License-Identifier: MIT
// The report as a table, before any page exists: the lines to print (group headers, details,
// subtotals, grand total) with their texts, the totals and the chart's entries. The layout
// pages it and the CSV export writes it; tests check reports here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "printengine/ReportDefinition.h"

namespace morvax::printengine {

class RowSet;

enum class LineKind { GroupHeader, Detail, GroupFooter, GrandTotal };

struct TableLine {
    LineKind kind = LineKind::Detail;
    // Group headers, subtotals and the grand total: the line's label.
    std::string label;
    // One printed text per column; on subtotal and total lines only the summed columns.
    std::vector<std::string> cells;
    // One value per column as the CSV export writes it (no thousands separators).
    std::vector<std::string> csv;
    int group = -1;  // the group the line belongs to, -1 for none
};

struct ChartEntry {
    std::string label;
    double value = 0;
};

struct ReportTable {
    std::vector<ColumnDefinition> columns;
    std::vector<TableLine> lines;
    std::vector<std::string> groups;       // the key of each group, in print order
    std::vector<std::string> groupLabels;  // the header line of each group
    std::size_t rowCount = 0;              // rows read from the source
    // Per column: the sum over all rows of a summed column, nullopt for the others.
    std::vector<std::optional<double>> totals;
    std::string chartTitle;
    std::vector<ChartEntry> chart;  // leading entries, largest first; empty without a chart
    std::string emptyText;          // what the report prints when it has no rows
};

// Builds the table of `definition` from `rows`. Groups appear in the order of their first
// row, each with all its rows, so unsorted input still gives one group per key. Throws
// nothing beyond std::bad_alloc.
[[nodiscard]] ReportTable BuildTable(const ReportDefinition& definition, const RowSet& rows);

}  // namespace morvax::printengine
