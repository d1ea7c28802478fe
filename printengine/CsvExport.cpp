// SPDX-License-Identifier: MIT
// CSV writing with RFC 4180 quoting.
#include "printengine/CsvExport.h"

#include <fstream>
#include <string_view>

namespace morvax::printengine {

namespace {

// A field is quoted when it holds the ";" separator, a quote, CR or LF, or starts or ends with a
// space. Inner quotes are doubled: a"b becomes "a""b". Empty text is written as nothing.
void Field(std::ostream& out, std::string_view text) {
    bool quote = text.find_first_of(";\"\r\n") != std::string_view::npos ||
                 (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) {
        out << text;
        return;
    }
    out << '"';
    for (char c : text) {
        if (c == '"') {
            out << '"';
        }
        out << c;
    }
    out << '"';
}

// The columns whose values are numbers; every other field (labels, group keys, texts, dates)
// is text.
bool IsNumberColumn(const ColumnDefinition& column) {
    switch (column.format) {
        case Format::Integer:
        case Format::Size:
        case Format::Share:
            return true;
        default:
            return false;
    }
}

// The apostrophe guard goes on before quoting, so it ends up inside the quotes.
void TextField(std::ostream& out, std::string_view text) {
    Field(out, SpreadsheetText(text));
}

}  // namespace

// "=SUM(A1)" becomes "'=SUM(A1)", and so would "-5", which is why number columns skip this. Empty
// text is kept.
std::string SpreadsheetText(std::string_view text) {
    constexpr std::string_view kFormulaStarts = "=+-@\t\r";
    if (!text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos) {
        std::string guarded;
        guarded.reserve(text.size() + 1);
        guarded.append(1, '\'').append(text);
        return guarded;
    }
    return std::string(text);
}

void WriteCsv(const ReportTable& table, bool grouped, const std::string& groupHeading,
              std::ostream& out) {
    // A UTF-8 byte order mark comes before the heading line.
    out << "\xEF\xBB\xBF";
    std::vector<std::size_t> columns;
    // Only columns marked csv are written, in table order; the indexes point into each line's full
    // value vector.
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (table.columns[c].csv) {
            columns.push_back(c);
        }
    }
    // `first` is the group name or the line label. withFirst writes it as an extra leading column;
    // labelInFirst puts it in the first exported column when that value is empty.
    auto row = [&out, &columns, &table](std::string_view first, bool withFirst,
                                        const std::vector<std::string>& values, bool labelInFirst) {
        bool separator = false;
        if (withFirst) {
            TextField(out, first);
            separator = true;
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (separator) {
                out << ';';
            }
            separator = true;
            // An empty value vector writes every column empty.
            std::string_view value = values.empty() ? std::string_view() : values[columns[i]];
            if (i == 0 && labelInFirst && value.empty()) {
                TextField(out, first);
            } else if (IsNumberColumn(table.columns[columns[i]])) {
                Field(out, value);
            } else {
                TextField(out, value);
            }
        }
        out << "\r\n";
    };

    if (grouped) {
        TextField(out, groupHeading);
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Every column is preceded by a separator, except the first heading of an ungrouped table.
        if (grouped || i > 0) {
            out << ';';
        }
        TextField(out, table.columns[columns[i]].heading);
    }
    out << "\r\n";

    for (std::size_t i = 0; i < table.LineCount(); ++i) {
        // Group headers give no row; grouped output repeats the group name on each detail row
        // instead. KindOf skips them before Line builds the line.
        if (table.KindOf(i) == LineKind::GroupHeader) {
            continue;
        }
        const TableLine line = table.Line(i);
        switch (line.kind) {
            case LineKind::GroupHeader:
                break;
            case LineKind::Detail:
                // A detail line with a negative group index gets an empty first field.
                row(line.group >= 0
                        ? std::string_view(table.groups[static_cast<std::size_t>(line.group)])
                        : std::string_view(),
                    grouped, line.csv, false);
                break;
            case LineKind::GroupFooter:
            case LineKind::GrandTotal:
                // Grouped, a footer or total puts its label in the group column; ungrouped, the
                // label goes into the first exported column when that value is empty.
                row(line.label, grouped, line.csv, !grouped);
                break;
        }
    }
}

void WriteCsvFile(const ReportTable& table, const ReportDefinition& definition,
                  const std::filesystem::path& path) {
    // Binary mode writes "\r\n" unchanged, and trunc replaces an existing file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw ReportError("no se puede escribir " + path.string());
    }
    // Only a grouped report that shows its details gets the group column; a grouped summary puts
    // its labels in the first column.
    bool grouped = definition.group.has_value() && definition.details;
    WriteCsv(table, grouped, grouped ? definition.group->heading : std::string(), out);
    out.flush();
    // The check comes after flush, so a failure while writing buffered output also throws.
    if (!out) {
        throw ReportError("no se puede escribir " + path.string());
    }
}

}  // namespace morvax::printengine
