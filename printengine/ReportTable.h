// SPDX-License-Identifier: MIT
// The report as a table, before any page exists: the lines to print (group headers, details,
// subtotals, grand total) with their texts, the totals and the chart's entries. The layout
// pages it and the CSV export writes it; tests check reports here.
#pragma once

#include <cstddef>
#include <memory>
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

namespace detail {
struct LineMaker;
class TableBuilder;
}  // namespace detail

// Which texts of a line to make: all of them, or only those of the number columns (what the
// layout measures to size its columns).
enum class LineTexts { All, NumbersOnly };

class ReportTable {
  public:
    std::vector<ColumnDefinition> columns;
    std::vector<std::string> groups;       // the key of each group, in print order
    std::vector<std::string> groupLabels;  // the header line of each group
    std::size_t rowCount = 0;              // rows read from the source
    // Per column: the sum over all rows of a summed column, nullopt for the others.
    std::vector<std::optional<double>> totals;
    std::string chartTitle;
    std::vector<ChartEntry> chart;  // leading entries, largest first; empty without a chart
    std::string emptyText;          // what the report prints when it has no rows

    // The lines to print are made when asked for, from the rows the table keeps: a table of
    // a million rows holds its groups and sums, not a million lines of texts.
    [[nodiscard]] std::size_t LineCount() const;
    [[nodiscard]] TableLine Line(std::size_t index, LineTexts texts = LineTexts::All) const;
    // The kind and group of a line, without making its texts.
    [[nodiscard]] LineKind KindOf(std::size_t index) const;
    [[nodiscard]] int GroupOf(std::size_t index) const;
    // Every line, in order (for small tables and tests).
    [[nodiscard]] std::vector<TableLine> Lines() const;

  private:
    friend class detail::TableBuilder;
    std::shared_ptr<const detail::LineMaker> maker_;
};

// Builds the table of `definition` from `rows`, which it keeps to make its lines. Groups
// appear in the order of their first row, each with all its rows, so unsorted input still
// gives one group per key. Throws nothing beyond std::bad_alloc.
[[nodiscard]] ReportTable BuildTable(const ReportDefinition& definition,
                                     std::shared_ptr<const RowSet> rows);
// The same over a copy of `rows`.
[[nodiscard]] ReportTable BuildTable(const ReportDefinition& definition, const RowSet& rows);

}  // namespace morvax::printengine
