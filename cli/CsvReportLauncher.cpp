// SPDX-License-Identifier: MIT
// Reports as CSV on the command line.
#include "cli/CsvReportLauncher.h"

#include <cstdio>
#include <string>
#include <vector>

#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/VariantToText.h"
#include "printengine/CsvExport.h"
#include "printengine/ReportDefinition.h"
#include "query/ReportQuery.h"
#include "store/DatabaseLocation.h"

namespace morvax::cli {

namespace {

// Appends text as one CSV field. It is quoted only when it holds a comma, a quote, a CR or an LF,
// and each quote inside is doubled: a"b becomes "a""b", six characters with the outer quotes.
// Other text is appended unchanged, so an empty text adds nothing and reads back as an empty
// field.
void AppendField(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

// Rows gathered into a buffer and written in large blocks: a report of millions of rows goes
// out as fast as it is read, in constant memory.
class CsvOut {
  public:
    // Reserves one block plus 4096 bytes, so a row that pushes the buffer past kBlock by no more
    // than that fits without reallocating before Row flushes it.
    explicit CsvOut(std::FILE* file) : file_(file) { buffer_.reserve(kBlock + 4096); }

    void Row(const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) {
                buffer_ += ',';
            }
            AppendField(buffer_, fields[i]);
        }
        buffer_ += '\n';
        // Flushes once the buffer reaches kBlock, so the buffer holds at most one block plus the
        // row that crossed it.
        if (buffer_.size() >= kBlock) {
            Flush();
        }
    }

    // False when any block could not be written.
    bool Finish() {
        // The last partial block goes out first. A write failure from any earlier Flush is kept in
        // ok_, and fflush reports what the stdio buffer still held.
        Flush();
        return ok_ && std::fflush(file_) == 0;
    }

  private:
    // 1 << 20 = 1048576 bytes per block.
    static constexpr std::size_t kBlock = 1 << 20;

    void Flush() {
        // A failed or short fwrite clears ok_ for good. The buffer is dropped either way, so later
        // rows keep going and the failure only shows in Finish.
        if (!buffer_.empty() &&
            std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            ok_ = false;
        }
        buffer_.clear();
    }

    std::FILE* file_;
    std::string buffer_;
    bool ok_ = true;
};

// Only string values go through SpreadsheetText. Numbers and dates come straight from
// VariantToText, so a negative number is not prefixed the way text starting with '-' is.
std::string FieldText(const db::Variant& value) {
    return std::holds_alternative<std::string>(value)
               ? printengine::SpreadsheetText(std::get<std::string>(value))
               : VariantToText(value);
}

}  // namespace

// A ReportError from resolving or loading the definition becomes nullopt; any other exception
// passes through to the caller.
std::optional<std::string> ReportDataSource(std::string_view reportFile) {
    try {
        return printengine::LoadDefinition(printengine::ReportFilePath(reportFile)).source.object;
    } catch (const printengine::ReportError&) {
        return std::nullopt;
    }
}

std::string CsvField(std::string_view text) {
    std::string field;
    AppendField(field, text);
    return field;
}

void CsvReportLauncher::ShowReport(std::string_view reportFile, std::string_view, int) {
    // Reset first, so that a launcher used for a second report never keeps the previous result
    // through one of the early returns.
    succeeded_ = false;
    rows_ = 0;
    const auto source = ReportDataSource(reportFile);
    if (!source) {
        std::fprintf(stderr, "Error abriendo reporte \"%.*s\"\n",
                     static_cast<int>(reportFile.size()), reportFile.data());
        return;
    }
    // Without an output file the CSV goes to stdout, which is never closed here. Only a file
    // opened by this call is closed, on every path after the open.
    std::FILE* file = stdout;
    if (!outputFile_.empty()) {
        // "wb" truncates an existing file. It is opened only after the report source is known, so
        // an unreadable report file leaves it untouched.
        file = std::fopen(outputFile_.c_str(), "wb");
        if (file == nullptr) {
            std::fprintf(stderr, "Error: no se puede escribir el fichero \"%s\"\n",
                         outputFile_.c_str());
            return;
        }
    }
    CsvOut out(file);
    bool written = false;
    try {
        // Sized once by the heading row and then reused, so each data row overwrites the same
        // strings in place.
        std::vector<std::string> fields;
        // The report plan reads the report queries fast and keeps their rows compact;
        // whatever it leaves goes through SQLite's cursor, row by row.
        if (std::optional<query::ReportRows> direct =
                query::ReadReportQuery(DatabaseConnection, *source)) {
            // Column names are text too, so they get the same formula guard as text values.
            const std::vector<std::string>& names = direct->ColumnNames();
            for (const std::string& name : names) {
                fields.push_back(printengine::SpreadsheetText(name));
            }
            out.Row(fields);
            for (std::size_t r = 0; r < direct->RowCount(); ++r) {
                for (std::size_t i = 0; i < names.size(); ++i) {
                    fields[i] = FieldText(direct->Value(r, static_cast<int>(i)));
                }
                out.Row(fields);
                ++rows_;
            }
        } else {
            // A DbError from opening or from reading the rows is caught below.
            db::Recordset rows = db::Recordset::OpenTable(DatabaseConnection, *source);
            for (int i = 0; i < rows.FieldCount(); ++i) {
                fields.push_back(printengine::SpreadsheetText(rows.FieldName(i)));
            }
            out.Row(fields);
            while (!rows.IsEOF()) {
                for (int i = 0; i < rows.FieldCount(); ++i) {
                    // Each column is fetched by its name, looked up from its index.
                    fields[static_cast<std::size_t>(i)] =
                        FieldText(rows.GetField(rows.FieldName(i)));
                }
                out.Row(fields);
                ++rows_;
                // Runs until IsEOF. An empty table still writes the heading row, with rows_ left
                // at 0.
                rows.MoveNext();
            }
        }
        // False when any block or the final fflush failed.
        written = out.Finish();
    } catch (const db::DbError& e) {
        // Rows already written stay in the output and rows_ still counts them, but succeeded_
        // stays false.
        std::fprintf(stderr, "Error mostrando reporte: %s\n", e.description().c_str());
        if (file != stdout) {
            std::fclose(file);
        }
        return;
    }
    // A failing fclose counts as a failed write, since data still buffered may be lost there.
    if (file != stdout && std::fclose(file) != 0) {
        written = false;
    }
    if (!written) {
        std::fprintf(stderr, "Error: no se pudo escribir el reporte completo\n");
        return;
    }
    // Reached only when every block, the flush and any close succeeded.
    succeeded_ = true;
}

}  // namespace morvax::cli
