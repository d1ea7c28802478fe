// SPDX-License-Identifier: MIT
// From rows to the lines of a report: grouping, cell texts in their formats, sums and the
// chart's leading entries.
#include "printengine/ReportTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

    // Wraps ExpandInto with a fresh string, for labels made once per group or table rather than
    // once per row.
    std::string Expand(const RowSet& rows, std::size_t row, const std::string& key = {},
                       std::size_t count = 0) const {
        std::string out;
        ExpandInto(out, rows, row, key, count);
        return out;
    }
    // The same into `out`, which it empties first (a buffer reused row after row).
    void ExpandInto(std::string& out, const RowSet& rows, std::size_t row,
                    const std::string& key = {}, std::size_t count = 0) const {
        out.clear();
        // Field pieces with an index append the row's plain text; unresolved pieces named key or
        // count take the extra arguments, and any other unresolved name adds nothing.
        for (const Piece& piece : pieces) {
            if (!piece.isField) {
                out += piece.text;
            } else if (piece.field >= 0) {
                rows.AppendPlainText(row, static_cast<std::size_t>(piece.field), out);
            } else if (piece.text == "key") {
                out += key;
            } else if (piece.text == "count") {
                // The count is formatted like an integer column, so a header of 1234 rows shows
                // the same separators as the table's cells.
                out += FormatInteger(static_cast<std::int64_t>(count));
            }
        }
    }
};

// Integral values are rounded half away from zero (2.5 gives "3", -2.5 gives "-3") and written
// without separators.
std::string CsvNumber(double value, bool integral) {
    if (integral) {
        return std::to_string(std::llround(value));
    }
    // The non-integral case reuses FormatShare against a whole of 100, so the value itself is the
    // percentage, and then cuts the two-character " %" suffix: "12,3 %" becomes "12,3".
    std::string text = FormatShare(value, 100.0);  // "12,3 %"
    return text.substr(0, text.size() - 2);
}

// A date cell may hold a DateTime or a number; a number is read as a date value, and anything else
// gives a default DateTime.
DateTime DateOf(const db::Variant& value) {
    if (const auto* date = std::get_if<DateTime>(&value)) {
        return *date;
    }
    if (auto number = NumberOf(value)) {
        return DateTime::FromDateValue(*number);
    }
    return DateTime();
}

}  // namespace

namespace detail {

// Makes the lines of one table from its rows on demand. Built once, then read only, from any
// thread: the report window lays out pages while the user turns them.
struct LineMaker {
    // The field "count" is 1 on every row, so that its sums count rows.
    static constexpr int kCountField = -2;

    // A copy of the definition's columns; the index of each entry matches the entries of values,
    // fields and totals.
    std::vector<ColumnDefinition> columns;
    bool grouped = false;
    bool details = true;
    std::shared_ptr<const RowSet> rows;
    // One bound value template per column, used for Text columns.
    std::vector<BoundTemplate> values;
    // Per column: the row-set index of its field, kCountField, or -1 when the column names no
    // field, which makes Number give nullopt.
    std::vector<int> fields;
    // Copied from the table once the rows are read; Share cells divide by these.
    std::vector<std::optional<double>> totals;

    // Grouped tables: the rows in print order (empty when that is the source's order), where
    // each group's rows and lines start (one entry more than groups), the group's sums per
    // column and its subtotal label.
    std::vector<std::uint32_t> order;
    // Indices into the print order (order, or the source order when order is empty), so group g's
    // rows are positions groupRowStart[g] up to groupRowStart[g + 1].
    std::vector<std::size_t> groupRowStart;
    std::vector<std::size_t> groupLineStart;
    // Group-major: group g's sum for column c is at g * columns.size() + c.
    std::vector<double> groupSums;
    std::vector<std::string> groupLabels;
    // Filled only in detail mode, one entry per group, empty when the group has no footer.
    std::vector<std::string> footerLabels;
    bool hasFooter = false;

    // All lines including the grand total; the only bound on index for Line, KindOf and GroupOf.
    std::size_t lineCount = 0;
    bool hasTotal = false;
    std::string totalLabel;

    [[nodiscard]] std::optional<double> Number(std::size_t row, std::size_t column) const {
        int field = fields[column];
        if (field == kCountField) {
            return 1.0;
        }
        return field < 0 ? std::nullopt : NumberOf(rows->At(row, static_cast<std::size_t>(field)));
    }

    // Share columns are summed even without the total flag, because each row's share is taken
    // against the column's total.
    [[nodiscard]] bool Summed(std::size_t column) const {
        return columns[column].total || columns[column].format == Format::Share;
    }

    // Text and CSV value of one column for a numeric value.
    void NumberCell(std::size_t column, std::optional<double> value, std::string& cell,
                    std::string& csv) const {
        // A missing number leaves both texts as they were, which is empty for a fresh line.
        if (!value) {
            return;
        }
        // Text and date formats fall to default and write nothing here.
        switch (columns[column].format) {
            case Format::Integer:
                cell = FormatInteger(std::llround(*value));
                csv = CsvNumber(*value, true);
                break;
            case Format::Size:
                cell = FormatSize(*value);
                csv = CsvNumber(*value, true);
                break;
            case Format::Share: {
                // Example: value 25 with a column total of 200 gives a CSV value of 12.5 (written
                // as "12,5"); a zero total writes 0 rather than dividing.
                double whole = totals[column].value_or(0.0);
                cell = FormatShare(*value, whole);
                csv = CsvNumber(whole == 0 ? 0.0 : *value * 100.0 / whole, false);
                break;
            }
            default:
                break;
        }
    }

    // With NumbersOnly the text and date cells stay empty strings, while number columns are still
    // filled, since those are what the layout measures.
    [[nodiscard]] TableLine Detail(std::size_t row, int group, LineTexts texts) const {
        TableLine line;
        line.group = group;
        line.cells.resize(columns.size());
        line.csv.resize(columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const ColumnDefinition& column = columns[c];
            switch (column.format) {
                case Format::Text:
                    if (texts == LineTexts::All) {
                        values[c].ExpandInto(line.cells[c], *rows, row);
                        line.csv[c] = line.cells[c];
                    }
                    break;
                case Format::DateTime:
                case Format::Date: {
                    if (texts == LineTexts::All) {
                        DateTime date = DateOf(rows->At(row, static_cast<std::size_t>(fields[c])));
                        line.cells[c] =
                            column.format == Format::Date ? FormatDate(date) : FormatDateTime(date);
                        line.csv[c] = line.cells[c];
                    }
                    break;
                }
                default:
                    // Number columns take the row's value from its field, or 1 for the count
                    // field.
                    NumberCell(c, Number(row, c), line.cells[c], line.csv[c]);
            }
        }
        return line;
    }

    // The summed columns of a subtotal or total line.
    void FillSums(TableLine& line, const double* sums) const {
        // Only columns with the total flag get a sum; a Share column summed only for its shares
        // stays empty here.
        line.cells.resize(columns.size());
        line.csv.resize(columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].total) {
                NumberCell(c, sums[c], line.cells[c], line.csv[c]);
            }
        }
    }

    // The last group whose first line is at or before index. Example: groupLineStart {0, 4, 7} and
    // index 5: upper_bound stops at 7, position 2, giving group 1.
    [[nodiscard]] std::size_t GroupAt(std::size_t index) const {
        auto it = std::upper_bound(groupLineStart.begin(), groupLineStart.end(), index);
        return static_cast<std::size_t>(it - groupLineStart.begin()) - 1;
    }

    [[nodiscard]] std::size_t RowAt(std::size_t position) const {
        // An empty order means the source already lists each group's rows together, so position
        // and row coincide.
        return order.empty() ? position : order[position];
    }

    [[nodiscard]] LineKind KindOf(std::size_t index) const {
        // The grand total, when present, is always the last line, and is checked before any group
        // arithmetic.
        if (hasTotal && index + 1 == lineCount) {
            return LineKind::GrandTotal;
        }
        if (!grouped || !details) {
            return LineKind::Detail;
        }
        // In detail mode a group spans a header, its rows and, with a footer, one more line.
        // Example with 3 rows: offset 0 is the header, 1 to 3 are details, 4 is the footer.
        std::size_t g = GroupAt(index);
        std::size_t offset = index - groupLineStart[g];
        if (offset == 0) {
            return LineKind::GroupHeader;
        }
        return offset <= groupRowStart[g + 1] - groupRowStart[g] ? LineKind::Detail
                                                                 : LineKind::GroupFooter;
    }

    [[nodiscard]] int GroupOf(std::size_t index) const {
        if (!grouped || (hasTotal && index + 1 == lineCount)) {
            return -1;
        }
        return static_cast<int>(GroupAt(index));
    }

    // Builds one line from the kept rows on each call; nothing is cached, so the same index always
    // yields equal texts.
    [[nodiscard]] TableLine Line(std::size_t index, LineTexts texts) const {
        if (hasTotal && index + 1 == lineCount) {
            TableLine line;
            line.kind = LineKind::GrandTotal;
            line.label = totalLabel;
            line.cells.resize(columns.size());
            line.csv.resize(columns.size());
            // Only columns with the total flag print on the grand total, matching FillSums on
            // subtotals.
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (columns[c].total && totals[c]) {
                    NumberCell(c, totals[c], line.cells[c], line.csv[c]);
                }
            }
            return line;
        }
        if (!grouped) {
            return Detail(index, -1, texts);
        }
        std::size_t g = GroupAt(index);
        int group = static_cast<int>(g);
        std::size_t offset = index - groupLineStart[g];
        // Points at this group's block of groupSums; FillSums and the summary loop index it by
        // column.
        const double* sums = &groupSums[g * columns.size()];
        // In summary mode each group has exactly one line, so line index and group index coincide.
        if (!details) {
            // Summary: the group is one line, its texts from its first row.
            TableLine line = Detail(RowAt(groupRowStart[g]), group, texts);
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (Summed(c)) {
                    // Cleared first because NumberCell writes nothing for a summed column whose
                    // format is not numeric, which would otherwise keep the first row's text.
                    line.cells[c].clear();
                    line.csv[c].clear();
                    // A Share column here shows the group's sum against the grand total, not one
                    // row's value.
                    NumberCell(c, sums[c], line.cells[c], line.csv[c]);
                }
            }
            return line;
        }
        std::size_t size = groupRowStart[g + 1] - groupRowStart[g];
        if (offset == 0) {
            TableLine head;
            head.kind = LineKind::GroupHeader;
            head.group = group;
            head.label = groupLabels[g];
            return head;
        }
        if (offset <= size) {
            // Offset 1 is the group's first row, hence the minus one after the header.
            return Detail(RowAt(groupRowStart[g] + offset - 1), group, texts);
        }
        // Only reached when the group has a footer, since otherwise the group's lines end with its
        // last detail.
        TableLine foot;
        foot.kind = LineKind::GroupFooter;
        foot.group = group;
        foot.label = footerLabels[g];
        FillSums(foot, sums);
        return foot;
    }
};

class TableBuilder {
  public:
    // Maps each column to a field index once, so the pass over the rows does no lookups by name.
    TableBuilder(const ReportDefinition& definition, std::shared_ptr<const RowSet> rows)
        : definition_(definition), maker_(std::make_shared<detail::LineMaker>()) {
        detail::LineMaker& maker = *maker_;
        maker.rows = std::move(rows);
        maker.columns = definition.columns;
        maker.grouped = definition.group.has_value();
        maker.details = definition.details;
        for (const ColumnDefinition& column : definition.columns) {
            maker.values.emplace_back(column.value, *maker.rows);
            // The name "count" is matched before the row set, so it always counts rows whether or
            // not the source has a field by that name.
            if (column.field == "count") {
                maker.fields.push_back(detail::LineMaker::kCountField);
            } else {
                maker.fields.push_back(column.field.empty() ? -1
                                                            : maker.rows->IndexOf(column.field));
            }
        }
    }

    // The order matters: ReadRows gathers the totals and groups that maker.totals, ArrangeGroups
    // and FinishChart use. Build moves the maker and the table out, so a builder builds once.
    ReportTable Build() {
        detail::LineMaker& maker = *maker_;
        const RowSet& rows = *maker.rows;
        table_.columns = definition_.columns;
        table_.rowCount = rows.RowCount();
        table_.emptyText = definition_.emptyText.empty() ? std::string(texts::kNoMessagesInPeriod)
                                                         : definition_.emptyText;
        ReadRows();
        maker.totals = table_.totals;
        if (definition_.group) {
            ArrangeGroups();
        } else {
            maker.lineCount = table_.rowCount;
        }
        // No total line on an empty table, so an empty report has no lines at all and prints its
        // empty text.
        if (definition_.totals && table_.rowCount > 0) {
            maker.hasTotal = true;
            // The total label is expanded at the first row, with an empty key and the row count as
            // the count.
            maker.totalLabel = BoundTemplate(*definition_.totals, rows)
                                   .Expand(rows, 0, std::string(), table_.rowCount);
            ++maker.lineCount;
        }
        if (definition_.chart) {
            FinishChart(*definition_.chart);
        }
        table_.maker_ = std::move(maker_);
        return std::move(table_);
    }

  private:
    // One pass over the rows: the totals, each row's group with the group's sums, and the
    // chart's values.
    void ReadRows() {
        const detail::LineMaker& maker = *maker_;
        const RowSet& rows = *maker.rows;
        const std::size_t columns = definition_.columns.size();
        // Every row adds to these; columns that are not summed stay at zero and become nullopt at
        // the end.
        std::vector<double> totals(columns, 0.0);

        std::optional<BoundTemplate> key;
        if (definition_.group) {
            key.emplace(definition_.group->key, rows);
            // Reserved because groupOf_ gets one entry per row.
            groupOf_.reserve(rows.RowCount());
        }
        std::optional<BoundTemplate> label;
        int valueField = -1;
        // The chart of a summary usually names its bars as the groups are named: one text
        // serves both.
        bool labelIsKey = false;
        if (definition_.chart) {
            label.emplace(definition_.chart->label, rows);
            valueField =
                definition_.chart->value == "count" ? -1 : rows.IndexOf(definition_.chart->value);
            // When the chart labels and the group keys are the same template, the key already
            // expanded into text serves as the label, and the second expansion is skipped.
            labelIsKey = definition_.group && SamePieces(definition_.chart->label.Pieces(),
                                                         definition_.group->key.Pieces());
        }

        std::string text;
        // Rows usually come sorted by their group: a row with the key of the row before
        // needs no lookup.
        std::string lastKey, lastLabel;
        std::size_t lastGroup = 0, lastEntry = 0;
        for (std::size_t row = 0; row < rows.RowCount(); ++row) {
            double* sums = nullptr;
            if (key) {
                key->ExpandInto(text, rows, row);
                // A new key is looked up in groupIndex_; groups are numbered in order of first
                // appearance, so a key seen earlier returns to its old group.
                if (row == 0 || text != lastKey) {
                    auto [it, added] = groupIndex_.try_emplace(text, table_.groups.size());
                    if (added) {
                        table_.groups.push_back(text);
                        firstRow_.push_back(row);
                        groupSize_.push_back(0);
                        // Each new group adds one zeroed block of per-column sums, keeping
                        // groupSums_ group-major.
                        groupSums_.resize(groupSums_.size() + columns, 0.0);
                    }
                    lastGroup = it->second;
                    lastKey = text;
                }
                groupOf_.push_back(static_cast<std::uint32_t>(lastGroup));
                ++groupSize_[lastGroup];
                sums = &groupSums_[lastGroup * columns];
            }
            for (std::size_t c = 0; c < columns; ++c) {
                if (maker.Summed(c)) {
                    // A row with no number in a summed column adds 0.
                    double value = maker.Number(row, c).value_or(0.0);
                    totals[c] += value;
                    if (sums != nullptr) {
                        sums[c] += value;
                    }
                }
            }
            if (label) {
                // Relies on text still holding this row's key from the expansion above, within the
                // same iteration.
                if (!labelIsKey) {
                    label->ExpandInto(text, rows, row);
                }
                if (row == 0 || text != lastLabel) {
                    auto [it, added] = chartIndex_.try_emplace(text, chart_.size());
                    if (added) {
                        chart_.push_back({text, 0.0});
                    }
                    lastEntry = it->second;
                    lastLabel = text;
                }
                // A count chart adds 1 per row; otherwise the row's number in the chart field is
                // added, with missing values as 0.
                chart_[lastEntry].value +=
                    valueField < 0 ? 1.0
                                   : NumberOf(rows.At(row, static_cast<std::size_t>(valueField)))
                                         .value_or(0.0);
            }
        }
        // Only summed columns get a total; the others are nullopt, so callers can tell a total of
        // zero from no total.
        table_.totals.assign(columns, std::nullopt);
        for (std::size_t c = 0; c < columns; ++c) {
            if (maker.Summed(c)) {
                table_.totals[c] = totals[c];
            }
        }
    }

    static bool SamePieces(const std::vector<Template::Piece>& a,
                           const std::vector<Template::Piece>& b) {
        // The four-iterator form also requires equal lengths, so one template that is a prefix of
        // the other does not match.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const Template::Piece& x, const Template::Piece& y) {
                              return x.isField == y.isField && x.text == y.text;
                          });
    }

    // Where each group's rows and lines start, the rows in print order when the source did
    // not give each group's rows together, and the labels of the group lines.
    void ArrangeGroups() {
        detail::LineMaker& maker = *maker_;
        const RowSet& rows = *maker.rows;
        const GroupDefinition& group = *definition_.group;
        const std::size_t groups = table_.groups.size();
        // Prefix sums of the group sizes. Example: sizes {2, 3} give {0, 2, 5}.
        maker.groupRowStart.assign(groups + 1, 0);
        for (std::size_t g = 0; g < groups; ++g) {
            maker.groupRowStart[g + 1] = maker.groupRowStart[g] + groupSize_[g];
        }
        // Groups are numbered in order of first appearance, so groupOf_ is sorted exactly when
        // each group's rows are contiguous.
        bool together = std::is_sorted(groupOf_.begin(), groupOf_.end());
        if (!together) {
            maker.order.resize(groupOf_.size());
            // One write cursor per group, starting at the group's first slot; the rows are placed
            // as in a counting sort, keeping source order within each group. Example: groupOf_ {0,
            // 1, 0} with starts {0, 2, 3} gives order {0, 2, 1}.
            std::vector<std::size_t> next(maker.groupRowStart.begin(),
                                          maker.groupRowStart.end() - 1);
            for (std::size_t row = 0; row < groupOf_.size(); ++row) {
                maker.order[next[groupOf_[row]]++] = static_cast<std::uint32_t>(row);
            }
        }
        // Assigning empty containers releases their memory, which a large row set would otherwise
        // hold after the build.
        groupOf_ = {};
        groupIndex_ = {};

        maker.hasFooter = !group.footer.Empty();
        BoundTemplate header(group.header, rows);
        BoundTemplate footer(group.footer, rows);
        maker.groupLineStart.assign(groups + 1, 0);
        for (std::size_t g = 0; g < groups; ++g) {
            const std::string& name = table_.groups[g];
            std::size_t lines = 1;
            // A summary group is one line labelled by its key and has no footer.
            if (!definition_.details) {
                table_.groupLabels.push_back(name);
            } else {
                // Header and footer texts come from the group's first source row, with the key and
                // the row count as the extra values.
                table_.groupLabels.push_back(
                    header.Expand(rows, firstRow_[g], name, groupSize_[g]));
                lines = 1 + groupSize_[g] + (maker.hasFooter ? 1 : 0);
                maker.footerLabels.push_back(
                    maker.hasFooter ? footer.Expand(rows, firstRow_[g], name, groupSize_[g])
                                    : std::string());
            }
            maker.groupLineStart[g + 1] = maker.groupLineStart[g] + lines;
        }
        maker.groupLabels = table_.groupLabels;
        maker.groupSums = std::move(groupSums_);
        // The last start is one past the last group line; Build adds the grand total after this.
        maker.lineCount = maker.groupLineStart[groups];
    }

    void FinishChart(const ChartDefinition& chart) {
        table_.chartTitle = chart.title;
        std::vector<ChartEntry> entries = std::move(chart_);
        // Largest first; equal values keep the order of their first row.
        std::stable_sort(
            entries.begin(), entries.end(),
            [](const ChartEntry& a, const ChartEntry& b) { return a.value > b.value; });
        // Only the chart.top largest entries are kept.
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
    std::shared_ptr<detail::LineMaker> maker_;
    ReportTable table_;
    // While reading the rows.
    std::unordered_map<std::string, std::size_t> groupIndex_;
    // The group of each source row, in source order; ArrangeGroups uses it to build the print
    // order.
    std::vector<std::uint32_t> groupOf_;
    // The source row of each group's first row, where its header and footer texts are expanded.
    std::vector<std::size_t> firstRow_;
    std::vector<std::size_t> groupSize_;
    std::vector<double> groupSums_;
    std::unordered_map<std::string, std::size_t> chartIndex_;
    // The chart entries in order of first appearance, before sorting and trimming.
    std::vector<ChartEntry> chart_;
};

}  // namespace detail

ReportTable BuildTable(const ReportDefinition& definition, std::shared_ptr<const RowSet> rows) {
    return detail::TableBuilder(definition, std::move(rows)).Build();
}

ReportTable BuildTable(const ReportDefinition& definition, const RowSet& rows) {
    // The copy is owned by the table, so the caller's row set may go away once this returns.
    return BuildTable(definition, std::make_shared<const RowSet>(rows));
}

std::size_t ReportTable::LineCount() const {
    // A default-constructed table has no maker and reports zero lines.
    return maker_ ? maker_->lineCount : 0;
}

TableLine ReportTable::Line(std::size_t index, LineTexts texts) const {
    return maker_->Line(index, texts);
}

LineKind ReportTable::KindOf(std::size_t index) const {
    return maker_->KindOf(index);
}

int ReportTable::GroupOf(std::size_t index) const {
    return maker_->GroupOf(index);
}

// Builds every line with all texts; for large tables it holds the memory the lazy lines avoid.
std::vector<TableLine> ReportTable::Lines() const {
    std::vector<TableLine> lines;
    lines.reserve(LineCount());
    for (std::size_t i = 0; i < LineCount(); ++i) {
        lines.push_back(Line(i));
    }
    return lines;
}

}  // namespace morvax::printengine
