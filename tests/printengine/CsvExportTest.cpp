// SPDX-License-Identifier: MIT
// The CSV export of a report's table: texts a spreadsheet would run as formulas are written as
// texts, numbers as numbers.
#include <gtest/gtest.h>

#include <sstream>

#include "printengine/CsvExport.h"
#include "printengine/ReportData.h"
#include "printengine/ReportTable.h"

namespace morvax::printengine {
namespace {

// Each case pairs an input with what SpreadsheetText must write. A leading =, +, -, @, tab or
// carriage return gets an apostrophe in front. A formula sign later in the text, one after a
// space, or one after an apostrophe already there is left as it is, and so is the empty text.
TEST(SpreadsheetText, TextsThatStartAFormulaGetAnApostrophe) {
    struct Case {
        std::string_view text, written;
    } cases[] = {
        {"=2+5@evil.com", "'=2+5@evil.com"},
        {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
        {"+34@movil.es", "'+34@movil.es"},
        {"-x@a.cu", "'-x@a.cu"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "'\r=1"},
        {"ana@ejemplo.cu", "ana@ejemplo.cu"},
        {"a=b+c", "a=b+c"},
        {" =1", " =1"},
        {"'=1", "'=1"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpreadsheetText(c.text), c.written) << c.text;
    }
}

// Senders of forged names, grouped by a forged user; a negative size stays a number.
TEST(CsvExport, TextFieldsAreGuardedAndNumbersAreNot) {
    // Rows are (user, sender, size). Two rows share the key "=cmd", which becomes a group key and
    // must be guarded wherever it is written, footer rows included.
    RowSet rows({"u", "h", "size"});
    rows.AddRow({std::string("=cmd"), std::string("=2+5@evil.com"), std::int32_t{-5}});
    rows.AddRow({std::string("=cmd"), std::string("@SUM(A1)"), std::int32_t{7}});
    rows.AddRow({std::string("ana"), std::string("-x@a.cu"), std::int32_t{-1}});

    ReportDefinition d;
    ColumnDefinition host;
    host.heading = "Remitente";
    host.value = Template::Field("h");
    host.field = "h";
    ColumnDefinition size;
    size.heading = "Bytes";
    size.value = Template::Field("size");
    size.field = "size";
    size.format = Format::Integer;
    size.total = true;
    d.columns = {host, size};
    // Only the group's first template, "{u}", is set from a field. The heading "Usuario" is read
    // back through d.group->heading and passed to WriteCsv as the first column's title.
    d.group = GroupDefinition{Template::Parse("{u}"), Template::Parse("{key}"),
                              Template::Parse("{key}"), "Usuario"};
    d.totals = Template::Parse("Total");

    std::ostringstream out;
    WriteCsv(BuildTable(d, rows), true, d.group->heading, out);
    // The expected output starts with a UTF-8 byte-order mark, separates fields with semicolons
    // and ends each line with CRLF. Footer rows leave the sender empty and hold the group sum: 7 +
    // -5 = 2 for "=cmd" and -1 for "ana". The totals row is -5 + 7 - 1 = 1. The sizes -5 and -1
    // begin with a minus sign yet stay bare, because the size column is a number and not a text.
    EXPECT_EQ(out.str(),
              "\xEF\xBB\xBFUsuario;Remitente;Bytes\r\n"
              "'=cmd;'=2+5@evil.com;-5\r\n"
              "'=cmd;'@SUM(A1);7\r\n"
              "'=cmd;;2\r\n"
              "ana;'-x@a.cu;-1\r\n"
              "ana;;-1\r\n"
              "Total;;1\r\n");
}

}  // namespace
}  // namespace morvax::printengine
