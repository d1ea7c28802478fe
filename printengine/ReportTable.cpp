// SPDX-License-Identifier: MIT
// From rows to the lines of a report: grouping, cell texts in their formats, sums and the
// chart's leading entries.
#include "printengine/ReportTable.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "printengine/Formatting.h"
#include "printengine/ReportData.h"
#include "resources/Texts.h"

namespace morvax::printengine {

namespace {

// A template with its field names resolved to row-set indices once, for the fast path over
// every row. Names that are not fields ({key}, {count}) resolve to -1 and come from `extra`.
struct BoundTemplate {
    struct Piece {
        int field = -1;
        std::string text;  // the literal, or the name of an extra value
        bool isField = false;
    };
    std::vector<Piece> pieces;

    BoundTemplate(const Template& source, const RowSet& rows) {
        for (const Template::Piece& piece : source.Pieces()) {
            pieces.push_back(
                {piece.isField ? rows.IndexOf(piece.text) : -1, piece.text, piece.isField});
        }
    }

    std::string Expand(const RowSet& rows, std::size_t row, const std::string& key = {},
                       std::size_t count = 0) const {
        std::string out;
        for (const Piece& piece : pieces) {
            if (!piece.isField) {
                out += piece.text;
            } else if (piece.field >= 0) {
                out += PlainText(rows.At(row, static_cast<std::size_t>(piece.field)));
            } else if (piece.text == "key") {
                out += key;
            } else if (piece.text == "count") {
                out += FormatInteger(static_cast<std::int64_t>(count));
            }
        }
        return out;
    }
};

std::string CsvNumber(double value, bool integral) {
    if (integral) {
        return std::to_string(std::llround(value));
    }
    std::string text = FormatShare(value, 100.0);  // "12,3 %"
    return text.substr(0, text.size() - 2);
}

DateTime DateOf(const db::Variant& value) {
    if (const auto* date = std::get_if<DateTime>(&value)) {
        return *date;
    }
    if (auto number = NumberOf(value)) {
        return DateTime::FromDateValue(*number);
    }
    return DateTime();
}

class TableBuilder {
  public:
    TableBuilder(const ReportDefinition& definition, const RowSet& rows)
        : definition_(definition), rows_(rows) {
        for (const ColumnDefinition& column : definition.columns) {
            values_.emplace_back(column.value, rows);
            if (column.field == "count") {
                fields_.push_back(kCountField);
            } else {
                fields_.push_back(column.field.empty() ? -1 : rows.IndexOf(column.field));
            }
        }
    }

    ReportTable Build() {
        table_.columns = definition_.columns;
        table_.rowCount = rows_.RowCount();
        table_.emptyText = definition_.emptyText.empty() ? std::string(texts::kNoMessagesInPeriod)
                                                         : definition_.emptyText;
        SumColumns();
        if (definition_.group) {
            BuildGroups();
        } else {
            for (std::size_t row = 0; row < rows_.RowCount(); ++row) {
                AddDetail(row, -1);
            }
        }
        if (definition_.totals && rows_.RowCount() > 0) {
            TableLine line;
            line.kind = LineKind::GrandTotal;
            line.label = BoundTemplate(*definition_.totals, rows_)
                             .Expand(rows_, 0, std::string(), rows_.RowCount());
            FillSums(line, table_.totals);
            table_.lines.push_back(std::move(line));
        }
        if (definition_.chart) {
            BuildChart(*definition_.chart);
        }
        return std::move(table_);
    }

  private:
    // The field "count" is 1 on every row, so that its sums count rows.
    static constexpr int kCountField = -2;

    std::optional<double> Number(std::size_t row, std::size_t column) const {
        int field = fields_[column];
        if (field == kCountField) {
            return 1.0;
        }
        return field < 0 ? std::nullopt : NumberOf(rows_.At(row, static_cast<std::size_t>(field)));
    }

    void SumColumns() {
        table_.totals.assign(definition_.columns.size(), std::nullopt);
        for (std::size_t c = 0; c < definition_.columns.size(); ++c) {
            const ColumnDefinition& column = definition_.columns[c];
            if (!column.total && column.format != Format::Share) {
                continue;
            }
            double sum = 0;
            for (std::size_t row = 0; row < rows_.RowCount(); ++row) {
                sum += Number(row, c).value_or(0.0);
            }
            table_.totals[c] = sum;
        }
    }

    // Text and CSV value of one column for a numeric value.
    void NumberCell(std::size_t column, std::optional<double> value, std::string& cell,
                    std::string& csv) const {
        if (!value) {
            return;
        }
        switch (definition_.columns[column].format) {
            case Format::Integer:
                cell = FormatInteger(std::llround(*value));
                csv = CsvNumber(*value, true);
                break;
            case Format::Size:
                cell = FormatSize(*value);
                csv = CsvNumber(*value, true);
                break;
            case Format::Share: {
                double whole = table_.totals[column].value_or(0.0);
                cell = FormatShare(*value, whole);
                csv = CsvNumber(whole == 0 ? 0.0 : *value * 100.0 / whole, false);
                break;
            }
            default:
                break;
        }
    }

    void AddDetail(std::size_t row, int group) {
        TableLine line;
        line.group = group;
        line.cells.resize(definition_.columns.size());
        line.csv.resize(definition_.columns.size());
        for (std::size_t c = 0; c < definition_.columns.size(); ++c) {
            const ColumnDefinition& column = definition_.columns[c];
            switch (column.format) {
                case Format::Text:
                    line.cells[c] = values_[c].Expand(rows_, row);
                    line.csv[c] = line.cells[c];
                    break;
                case Format::DateTime:
                case Format::Date: {
                    DateTime date = DateOf(rows_.At(row, static_cast<std::size_t>(fields_[c])));
                    line.cells[c] =
                        column.format == Format::Date ? FormatDate(date) : FormatDateTime(date);
                    line.csv[c] = line.cells[c];
                    break;
                }
                default:
                    NumberCell(c, Number(row, c), line.cells[c], line.csv[c]);
            }
        }
        table_.lines.push_back(std::move(line));
    }

    void FillSums(TableLine& line, const std::vector<std::optional<double>>& sums) const {
        line.cells.resize(definition_.columns.size());
        line.csv.resize(definition_.columns.size());
        for (std::size_t c = 0; c < definition_.columns.size(); ++c) {
            if (definition_.columns[c].total && sums[c]) {
                NumberCell(c, sums[c], line.cells[c], line.csv[c]);
            }
        }
    }

    void BuildGroups() {
        const GroupDefinition& group = *definition_.group;
        BoundTemplate key(group.key, rows_);
        BoundTemplate header(group.header, rows_);
        BoundTemplate footer(group.footer, rows_);

        std::unordered_map<std::string, std::size_t> index;
        std::vector<std::vector<std::size_t>> members;
        for (std::size_t row = 0; row < rows_.RowCount(); ++row) {
            std::string text = key.Expand(rows_, row);
            auto [it, added] = index.try_emplace(text, members.size());
            if (added) {
                members.emplace_back();
                table_.groups.push_back(std::move(text));
            }
            members[it->second].push_back(row);
        }

        for (std::size_t g = 0; g < members.size(); ++g) {
            const std::vector<std::size_t>& rows = members[g];
            const std::string& name = table_.groups[g];
            int groupIndex = static_cast<int>(g);
            std::vector<std::optional<double>> sums(definition_.columns.size());
            for (std::size_t c = 0; c < definition_.columns.size(); ++c) {
                if (definition_.columns[c].total ||
                    definition_.columns[c].format == Format::Share) {
                    double sum = 0;
                    for (std::size_t row : rows) {
                        sum += Number(row, c).value_or(0.0);
                    }
                    sums[c] = sum;
                }
            }
            if (!definition_.details) {
                table_.groupLabels.push_back(name);
                // Summary: the group is one line, its texts from its first row.
                AddDetail(rows.front(), groupIndex);
                TableLine& line = table_.lines.back();
                for (std::size_t c = 0; c < definition_.columns.size(); ++c) {
                    if (definition_.columns[c].format == Format::Share ||
                        definition_.columns[c].total) {
                        line.cells[c].clear();
                        line.csv[c].clear();
                        NumberCell(c, sums[c], line.cells[c], line.csv[c]);
                    }
                }
                continue;
            }
            TableLine head;
            head.kind = LineKind::GroupHeader;
            head.group = groupIndex;
            head.label = header.Expand(rows_, rows.front(), name, rows.size());
            table_.groupLabels.push_back(head.label);
            table_.lines.push_back(std::move(head));
            for (std::size_t row : rows) {
                AddDetail(row, groupIndex);
            }
            if (!group.footer.Empty()) {
                TableLine foot;
                foot.kind = LineKind::GroupFooter;
                foot.group = groupIndex;
                foot.label = footer.Expand(rows_, rows.front(), name, rows.size());
                FillSums(foot, sums);
                table_.lines.push_back(std::move(foot));
            }
        }
    }

    void BuildChart(const ChartDefinition& chart) {
        table_.chartTitle = chart.title;
        BoundTemplate label(chart.label, rows_);
        int valueField = chart.value == "count" ? -1 : rows_.IndexOf(chart.value);
        std::unordered_map<std::string, std::size_t> index;
        std::vector<ChartEntry> entries;
        for (std::size_t row = 0; row < rows_.RowCount(); ++row) {
            std::string text = label.Expand(rows_, row);
            auto [it, added] = index.try_emplace(text, entries.size());
            if (added) {
                entries.push_back({std::move(text), 0.0});
            }
            entries[it->second].value +=
                valueField < 0
                    ? 1.0
                    : NumberOf(rows_.At(row, static_cast<std::size_t>(valueField))).value_or(0.0);
        }
        // Largest first; equal values keep the order of their first row.
        std::stable_sort(
            entries.begin(), entries.end(),
            [](const ChartEntry& a, const ChartEntry& b) { return a.value > b.value; });
        if (entries.size() > static_cast<std::size_t>(chart.top)) {
            entries.resize(static_cast<std::size_t>(chart.top));
        } else if (!entries.empty() && entries.size() < static_cast<std::size_t>(chart.top) &&
                   !table_.chartTitle.empty()) {
            // "Los 10 … con más mensajes" over two bars: the title says how many there are.
            table_.chartTitle += " (solo hay " + std::to_string(entries.size()) + ")";
        }
        table_.chart = std::move(entries);
    }

    const ReportDefinition& definition_;
    const RowSet& rows_;
    std::vector<BoundTemplate> values_;
    std::vector<int> fields_;
    ReportTable table_;
};

}  // namespace

ReportTable BuildTable(const ReportDefinition& definition, const RowSet& rows) {
    return TableBuilder(definition, rows).Build();
}

}  // namespace morvax::printengine
