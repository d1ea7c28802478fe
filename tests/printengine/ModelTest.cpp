// SPDX-License-Identifier: MIT
// The report model without a database: Spanish number texts, the table built from rows
// (groups, sums, shares, summaries, the chart) and the pages the layout makes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>

#include "printengine/Formatting.h"
#include "printengine/GlyphRun.h"
#include "printengine/Layout.h"
#include "printengine/Render.h"
#include "printengine/ReportData.h"
#include "printengine/ReportTable.h"
#include "tests/printengine/KnownDatabase.h"

namespace morvax::printengine {
namespace {

// Numbers are printed the Spanish way, with '.' grouping thousands and ',' as the decimal mark.
// The last integer case is the most negative std::int64_t, whose magnitude has no positive
// std::int64_t to match, so grouping is checked at the very edge of the range.
TEST(Formatting, SpanishNumbersSizesAndDates) {
    struct IntegerCase {
        std::int64_t value;
        const char* text;
    };
    for (const IntegerCase& c :
         {IntegerCase{0, "0"},
          {999, "999"},
          {1000, "1.000"},
          {1234567, "1.234.567"},
          {-1234, "-1.234"},
          {std::numeric_limits<std::int64_t>::min(), "-9.223.372.036.854.775.808"}}) {
        EXPECT_EQ(FormatInteger(c.value), c.text);
    }
    struct SizeCase {
        double bytes;
        const char* text;
    };
    // Sizes use steps of 1000 with one decimal. The unit is chosen after rounding: 999949 gives
    // 999,9 KB, but 999950 would round to 1000,0 KB, so it must show as 1,0 MB. Exactly one byte
    // takes the singular.
    for (const SizeCase& c : {SizeCase{0, "0 bytes"},
                              {1, "1 byte"},
                              {999, "999 bytes"},
                              {1000, "1,0 KB"},
                              {12345, "12,3 KB"},
                              {999949, "999,9 KB"},
                              {999950, "1,0 MB"},
                              {4560000, "4,6 MB"},
                              {1.2e9, "1,2 GB"},
                              {3e12, "3,0 TB"}}) {
        EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
    }
    // 1 of 3 rounds to 33,3 %. A zero whole gives 0,0 % instead of dividing by zero.
    EXPECT_EQ(FormatShare(1, 3), "33,3 %");
    EXPECT_EQ(FormatShare(5, 0), "0,0 %");
    EXPECT_EQ(FormatDateTime(DateTime::FromParts(2006, 3, 5, 14, 7, 9)), "05/03/2006 14:07:09");
    EXPECT_EQ(FormatDate(DateTime::FromParts(2006, 3, 5, 14, 7, 9)), "05/03/2006");
    // A default-constructed DateTime has no value and prints as empty text.
    EXPECT_EQ(FormatDateTime(DateTime()), "");
}

// Rows of (user, host, size), deliberately not sorted by user.
RowSet Rows() {
    // Ana has three rows: an int32 100, a double 250.0 and a Null size. Luis has one row of 50.
    // The grand total is 400, so the shares below are worked out of 400.
    RowSet rows({"u", "h", "size"});
    rows.AddRow({std::string("ana"), std::string("a.es"), std::int32_t{100}});
    rows.AddRow({std::string("luis"), std::string("b.mx"), std::int32_t{50}});
    rows.AddRow({std::string("ana"), std::string("c.de"), 250.0});
    rows.AddRow({std::string("ana"), std::string("a.es"), db::Variant{}});
    return rows;
}

// The share column copies the size column (same field, totalled) and changes only its format, so
// it shows each value as a part of the grand total of sizes. The chart counts rows per host and
// keeps the top 2.
ReportDefinition Definition() {
    ReportDefinition d;
    d.title = "Prueba";
    ColumnDefinition host;
    host.heading = "Host";
    host.value = Template::Field("h");
    host.field = "h";
    ColumnDefinition size;
    size.heading = "Bytes";
    size.value = Template::Field("size");
    size.field = "size";
    size.format = Format::Integer;
    size.total = true;
    ColumnDefinition share = size;
    share.format = Format::Share;
    d.columns = {host, size, share};
    d.group = GroupDefinition{Template::Parse("{u}"), Template::Parse("Usuario {key}"),
                              Template::Parse("Total {key}: {count}"), "Usuario"};
    d.totals = Template::Parse("General: {count}");
    d.chart = ChartDefinition{"Top", Template::Parse("{h}"), "count", 2};
    return d;
}

// Reduces a table to the sequence of its line kinds, so the whole shape can be compared at once.
std::vector<LineKind> Kinds(const ReportTable& table) {
    std::vector<LineKind> kinds;
    for (const TableLine& line : table.Lines()) {
        kinds.push_back(line.kind);
    }
    return kinds;
}

// Groups keep the order of their first row: ana, then luis. Each group's rows are gathered
// together even though luis's row sits between ana's rows in the input.
TEST(ReportTable, GroupsCollectTheirRowsWithSubtotalsAndShares) {
    ReportTable table = BuildTable(Definition(), Rows());
    const std::vector<TableLine> lines = table.Lines();
    using K = LineKind;
    EXPECT_EQ(Kinds(table),
              (std::vector<K>{K::GroupHeader, K::Detail, K::Detail, K::Detail, K::GroupFooter,
                              K::GroupHeader, K::Detail, K::GroupFooter, K::GrandTotal}));
    EXPECT_EQ(table.groups, (std::vector<std::string>{"ana", "luis"}));
    EXPECT_EQ(lines[0].label, "Usuario ana");
    // 250 of 400 is 62,5 %.
    EXPECT_EQ(lines[2].cells, (std::vector<std::string>{"c.de", "250", "62,5 %"}));
    // A Null size prints nothing and adds nothing.
    EXPECT_EQ(lines[3].cells, (std::vector<std::string>{"a.es", "", ""}));
    // The count of 3 includes the Null row, while the sum of 350 (100 + 250) leaves it out. 350 of
    // 400 is 87,5 %.
    EXPECT_EQ(lines[4].label, "Total ana: 3");
    EXPECT_EQ(lines[4].cells, (std::vector<std::string>{"", "350", "87,5 %"}));
    // The CSV cells carry the bare share, without the " %" that the printed cells have.
    EXPECT_EQ(lines[4].csv, (std::vector<std::string>{"", "350", "87,5"}));
    EXPECT_EQ(lines.back().label, "General: 4");
    EXPECT_EQ(lines.back().cells, (std::vector<std::string>{"", "400", "100,0 %"}));
    EXPECT_EQ(table.rowCount, 4u);
    EXPECT_EQ(table.totals[1], 400.0);
    // Chart: rows per host, largest first, ties in order of first row, cut at top.
    ASSERT_EQ(table.chart.size(), 2u);
    // a.es has two rows. b.mx and c.de tie with one row each, and b.mx wins because luis's row
    // comes before the c.de row.
    EXPECT_EQ(table.chart[0].label, "a.es");
    EXPECT_EQ(table.chart[0].value, 2);
    EXPECT_EQ(table.chart[1].label, "b.mx");
    EXPECT_EQ(table.chartTitle, "Top");
    // Fewer entries than the chart's top: its title says how many there are.
    ReportDefinition wide = Definition();
    wide.chart->top = 10;
    // Only three distinct hosts exist, so a top of 10 turns the title into "Top (solo hay 3)".
    EXPECT_EQ(BuildTable(wide, Rows()).chartTitle, "Top (solo hay 3)");
}

// With details off, each group collapses into one line, which shows the group key through {u} in
// the first column and the group's sums. That gives two group lines plus the grand total.
TEST(ReportTable, SummaryHasOneLinePerGroup) {
    ReportDefinition d = Definition();
    d.details = false;
    d.columns[0].value = Template::Parse("{u}");
    d.columns[0].field = "u";
    ReportTable table = BuildTable(d, Rows());
    const std::vector<TableLine> lines = table.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].cells, (std::vector<std::string>{"ana", "350", "87,5 %"}));
    EXPECT_EQ(lines[1].cells, (std::vector<std::string>{"luis", "50", "12,5 %"}));
    EXPECT_EQ(lines[2].kind, LineKind::GrandTotal);
}

// An empty RowSet yields no lines at all, not even a grand total line, and no chart entries. The
// table carries the empty-period text instead.
TEST(ReportTable, NoRowsNoTotals) {
    ReportTable table = BuildTable(Definition(), RowSet({"u", "h", "size"}));
    EXPECT_EQ(table.LineCount(), 0u);
    EXPECT_TRUE(table.chart.empty());
    EXPECT_EQ(table.emptyText, "No hay mensajes en el período seleccionado");
}

// A listing of `rows` rows in groups of `perGroup`, laid out.
Document LayOut(const ReportDefinition& d, const ReportTable& table) {
    // The section uses the same definition as the page heading. The fixed period and printing time
    // keep every page's texts predictable.
    LayoutInput input;
    input.heading = &d;
    input.sections.push_back({&d, &table, true});
    input.period =
        Period{DateTime::FromParts(2006, 3, 5, 14, 7, 9), DateTime::FromParts(2006, 3, 6, 0, 0, 0)};
    input.printedAt = DateTime::FromParts(2006, 4, 1, 9, 0, 0);
    return LayoutReport(input);
}

// The user changes every perGroup rows (i / perGroup). For example, with perGroup 7, rows 0–6
// belong to user1000 and rows 7–13 to user1001. Each host "h<i>" is unique, so each host cell on a
// page stands for exactly one row.
RowSet ManyRows(int rows, int perGroup) {
    RowSet set({"u", "h", "size"});
    for (int i = 0; i < rows; ++i) {
        set.AddRow({"user" + std::to_string(1000 + i / perGroup), "h" + std::to_string(i),
                    std::int32_t{1}});
    }
    return set;
}

struct PageTexts {
    std::vector<std::string> texts;  // single texts in page order
    std::vector<std::string> cells;  // non-empty column lines
};

// Collects the text items in order and the non-empty lines of text columns. Any other item kind on
// the page is ignored.
PageTexts TextsOf(const Page& page) {
    PageTexts out;
    for (const PageItem& item : page.items) {
        if (const auto* text = std::get_if<TextItem>(&item)) {
            out.texts.push_back(text->text);
        } else if (const auto* column = std::get_if<TextColumn>(&item)) {
            for (const std::string& line : column->lines) {
                if (!line.empty()) {
                    out.cells.push_back(line);
                }
            }
        }
    }
    return out;
}

// A page laid out on its own, as the report window and the printer ask for them, is the page
// the run over the whole report lays out: from the first page, a section's start, inside a
// group (continued header) and in a summary with its chart. Groups come unsorted, so their
// lines are gathered from rows far apart.
TEST(Layout, APageLaidOutAloneIsThePageOfTheWholeRun) {
    // The main listing drops its chart. The summary keeps its chart and shows one line per user.
    ReportDefinition main = Definition();
    main.chart.reset();
    ReportDefinition summary = Definition();
    summary.title = "Resumen";
    summary.details = false;
    summary.columns[0].value = Template::Parse("{u}");
    summary.columns[0].field = "u";
    RowSet rows({"u", "h", "size"});
    // i % 37 spreads each of the 37 users' rows 37 rows apart across the 900 rows.
    for (int i = 0; i < 900; ++i) {
        rows.AddRow({"user" + std::to_string(i % 37), "h" + std::to_string(i), std::int32_t{i}});
    }
    // Both tables are built from one shared RowSet instead of two copies.
    auto shared = std::make_shared<const RowSet>(rows);
    ReportTable summaryTable = BuildTable(summary, shared);
    ReportTable mainTable = BuildTable(main, shared);
    LayoutInput input;
    input.heading = &main;
    input.sections.push_back({&summary, &summaryTable, false});
    input.sections.push_back({&main, &mainTable, true});
    input.printedAt = DateTime::FromParts(2006, 4, 1, 9, 0, 0);

    // The whole run is the reference. Each page is then laid out again on its own through
    // ReportLayout and must compare equal to the reference page.
    Document whole = LayoutReport(input);
    ReportLayout layout(input);
    ASSERT_EQ(layout.PageCount(), whole.pages.size());
    ASSERT_GT(whole.pages.size(), 10u);
    for (std::size_t p = 0; p < whole.pages.size(); ++p) {
        EXPECT_TRUE(layout.LayPage(p) == whole.pages[p]) << "page " << p + 1;
    }
    // Each group's bookmark points at the page that shows its header.
    ASSERT_EQ(whole.bookmarks.size(), 1u + 37u);
    for (std::size_t b = 1; b < whole.bookmarks.size(); ++b) {
        PageTexts texts = TextsOf(whole.pages.at(whole.bookmarks[b].page));
        EXPECT_NE(std::find(texts.texts.begin(), texts.texts.end(),
                            "Usuario " + whole.bookmarks[b].label),
                  texts.texts.end())
            << whole.bookmarks[b].label;
    }
}

TEST(Layout, EveryRowOnceAcrossNumberedPages) {
    ReportDefinition d = Definition();
    d.chart.reset();
    // 7 gives many small groups, and 500 gives a single group that runs across every page.
    for (int perGroup : {7, 500}) {
        SCOPED_TRACE(perGroup);
        ReportTable table = BuildTable(d, ManyRows(500, perGroup));
        Document doc = LayOut(d, table);
        ASSERT_GT(doc.pages.size(), 5u);
        std::multiset<std::string> hosts;
        for (std::size_t p = 0; p < doc.pages.size(); ++p) {
            PageTexts texts = TextsOf(doc.pages[p]);
            for (const std::string& cell : texts.cells) {
                // Only cells starting with 'h' are host cells. Numbers and shares are skipped. The
                // multiset size proves that no row is missing, and the set size proves that none
                // is repeated.
                if (cell[0] == 'h') {
                    hosts.insert(cell);
                }
            }
            // Each page must carry its own "Página p de n" text, the period line and the column
            // headings.
            std::string number = PageNumberText(p + 1, doc.pages.size());
            EXPECT_NE(std::find(texts.texts.begin(), texts.texts.end(), number), texts.texts.end())
                << number;
            EXPECT_NE(std::find(texts.texts.begin(), texts.texts.end(),
                                "Desde 05/03/2006 14:07:09 hasta 06/03/2006 00:00:00"),
                      texts.texts.end());
            // Headings on every page.
            EXPECT_NE(std::find(texts.texts.begin(), texts.texts.end(), "Host"), texts.texts.end());
        }
        EXPECT_EQ(hosts.size(), 500u);
        EXPECT_EQ(std::set<std::string>(hosts.begin(), hosts.end()).size(), 500u);
    }
}

TEST(Layout, GroupHeaderNeverEndsAPageAndContinuesOnTheNext) {
    ReportDefinition d = Definition();
    d.chart.reset();
    // 600 rows in groups of 3 make 200 groups, so group headers land at many different heights
    // near page ends.
    ReportTable table = BuildTable(d, ManyRows(600, 3));
    Document doc = LayOut(d, table);
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
        const auto& items = doc.pages[p].items;
        // The last table text on a page is never a group header.
        const TextItem* lastTableText = nullptr;
        for (const PageItem& item : items) {
            if (const auto* text = std::get_if<TextItem>(&item)) {
                // Table texts are drawn in the Strong font. The last Strong text on every page
                // except the final one must not start with "Usuario " (rfind at position 0 is a
                // prefix test).
                if (text->font == FontRole::Strong) {
                    lastTableText = text;
                }
            }
        }
        if (lastTableText != nullptr && p + 1 < doc.pages.size()) {
            EXPECT_NE(lastTableText->text.rfind("Usuario ", 0), 0u)
                << "page " << p + 1 << " ends with " << lastTableText->text;
        }
    }
    // A group cut by a page repeats its header on the next page.
    ReportTable long_ = BuildTable(d, ManyRows(200, 200));
    Document longDoc = LayOut(d, long_);
    ASSERT_GE(longDoc.pages.size(), 2u);
    PageTexts second = TextsOf(longDoc.pages[1]);
    EXPECT_NE(
        std::find(second.texts.begin(), second.texts.end(), "Usuario user1000 (continuación)"),
        second.texts.end());
    ASSERT_EQ(longDoc.bookmarks.size(), 1u);
    EXPECT_EQ(longDoc.bookmarks[0].label, "user1000");
    EXPECT_EQ(longDoc.bookmarks[0].page, 0u);
}

// With no rows, the report is one page holding the empty text and the page number. The column
// headings ("Host") are left out.
TEST(Layout, EmptyReportIsOnePageWithItsText) {
    ReportDefinition d = Definition();
    ReportTable table = BuildTable(d, RowSet({"u", "h", "size"}));
    Document doc = LayOut(d, table);
    ASSERT_EQ(doc.pages.size(), 1u);
    PageTexts texts = TextsOf(doc.pages[0]);
    EXPECT_NE(std::find(texts.texts.begin(), texts.texts.end(),
                        "No hay mensajes en el período seleccionado"),
              texts.texts.end());
    EXPECT_EQ(std::find(texts.texts.begin(), texts.texts.end(), "Host"), texts.texts.end());
    EXPECT_NE(std::find(texts.texts.begin(), texts.texts.end(), "Página 1 de 1"),
              texts.texts.end());
}

TEST(Layout, EverythingStaysOnThePage) {
    ReportDefinition d = Definition();
    ReportTable table = BuildTable(d, ManyRows(300, 4));
    Document doc = LayOut(d, table);
    for (const Page& page : doc.pages) {
        for (const PageItem& item : page.items) {
            // A band of 20 at the bottom of the page stays free. Text columns are checked by line
            // height times line count, other boxed items by their rectangle with a 0.01 tolerance,
            // and rule items are skipped.
            std::visit(
                [&doc](const auto& e) {
                    using T = std::decay_t<decltype(e)>;
                    if constexpr (std::is_same_v<T, TextColumn>) {
                        EXPECT_LE(e.y + e.lineHeight * static_cast<double>(e.lines.size()),
                                  doc.height - 20);
                    } else if constexpr (!std::is_same_v<T, RuleItem>) {
                        EXPECT_GE(e.x, 0);
                        EXPECT_LE(e.x + e.width, doc.width + 0.01);
                        EXPECT_LE(e.y + e.height, doc.height - 20 + 0.01);
                    }
                },
                item);
        }
    }
}

// Destination domains with their messages and bytes, as the domains report prints them.
ReportDefinition DomainsDefinition() {
    ReportDefinition d;
    d.title = "Mensajes enviados por dominio de destino";
    // Text columns are left-aligned and not totalled. All other formats are right-aligned and
    // totalled.
    auto column = [](const char* heading, const char* field, Format format, double width) {
        ColumnDefinition c;
        c.heading = heading;
        c.value = Template::Field(field);
        c.field = field;
        c.format = format;
        c.align = format == Format::Text ? Align::Left : Align::Right;
        c.width = width;
        c.total = format != Format::Text;
        return c;
    };
    d.columns = {column("Dominio de destino", "h", Format::Text, 4.1),
                 column("Mensajes", "n", Format::Integer, 1.2),
                 column("% mensajes", "n", Format::Share, 1.35),
                 column("Tamaño (bytes)", "size", Format::Integer, 1.6),
                 column("Tamaño", "size", Format::Size, 1.1)};
    d.totals = Template::Parse("Total de dominios: {count}");
    return d;
}

// The sizes are doubles beyond the int32 range. 123456789012345 + 90320302600000 =
// 213777091612345, which the total line prints as 213.777.091.612.345.
TEST(Layout, NumbersAreNeverCut) {
    ReportDefinition d = DomainsDefinition();
    RowSet rows({"h", "n", "size"});
    rows.AddRow({std::string("correo.es"), std::int32_t{4123456}, 123456789012345.0});
    rows.AddRow({std::string("mail.mx"), std::int32_t{912}, 90320302600000.0});
    ReportTable table = BuildTable(d, rows);
    ASSERT_EQ(table.Lines().back().cells[3], "213.777.091.612.345");
    Document doc = LayOut(d, table);

    // Every number, detail or total, fits its cell in the font it is drawn with.
    std::set<std::string> numbers;
    for (const TableLine& line : table.Lines()) {
        for (std::size_t c = 1; c < line.cells.size(); ++c) {
            numbers.insert(line.cells[c]);
        }
    }
    // Measures each number in the font and family it is drawn with, and compares the width against
    // the width of its item or column.
    auto check = [&doc](FontRole font, const std::string& text, double width) {
        TextMeasurer measure(doc.fontFamily, doc.Font(font));
        EXPECT_LE(measure.Width(text), width + 0.01) << text;
    };
    int checked = 0;
    for (const PageItem& item : doc.pages.at(0).items) {
        if (const auto* text = std::get_if<TextItem>(&item)) {
            if (numbers.count(text->text) != 0) {
                check(text->font, text->text, text->width);
                ++checked;
            }
        } else if (const auto* column = std::get_if<TextColumn>(&item)) {
            for (const std::string& line : column->lines) {
                if (numbers.count(line) != 0) {
                    check(column->font, line, column->width);
                    ++checked;
                }
            }
        }
    }
    // The set of numbers removes repeats, but the count is taken over the drawn items on page 0,
    // so every number that is drawn is measured.
    EXPECT_EQ(checked, 12);  // two rows and the total, four numbers each

    // The PDF shows the whole total, with no ellipsis on its line.
    testing::TempFolder folder;
    std::filesystem::path pdf = folder.Path() / "dominios.pdf";
    WritePdf(doc, pdf, d.title);
    std::string text = testing::PdfText(pdf);
    std::size_t total = text.find("Total de dominios: 2");
    ASSERT_NE(total, std::string::npos) << text;
    // Keeps only the total's own line of the pdftotext output, so the check below looks at that
    // line alone.
    std::string totalLine = text.substr(total, text.find('\n', total) - total);
    EXPECT_NE(totalLine.find("213.777.091.612.345"), std::string::npos) << totalLine;
    EXPECT_EQ(totalLine.find("…"), std::string::npos) << totalLine;
    EXPECT_NE(text.find("123.456.789.012.345"), std::string::npos) << text;
    EXPECT_EQ(text.find("…"), std::string::npos) << text;
}

// A long listing written as a PDF: pages are laid out on one thread while the other draws, and
// the two halves of the table are measured apart. The pages come in order, the widest number
// (in the last row) is whole, and a disk that fills stops both threads with the error.
TEST(Pdf, ALongListingIsWrittenInOrderWholeOrNotAtAll) {
    ReportDefinition d = Definition();
    d.chart.reset();
    // Most of the width goes to the host column, which leaves the two number columns as narrow as
    // they can be.
    d.columns[0].width = 8;  // the host takes the room, the numbers as little as they need
    d.columns[1].width = 1;
    d.columns[2].width = 1;
    // 24000 rows in groups of 400 make 60 groups. The extra row, with a 15-digit size, is the last
    // row and its own group.
    RowSet rows = ManyRows(24000, 400);
    rows.AddRow({std::string("user9999"), std::string("ultimo"), 123456789012345.0});
    auto shared = std::make_shared<const RowSet>(rows);
    ReportTable table = BuildTable(d, shared);
    LayoutInput input;
    input.heading = &d;
    input.sections.push_back({&d, &table, true});
    input.printedAt = DateTime::FromParts(2006, 4, 1, 9, 0, 0);
    ReportLayout layout(input);
    ASSERT_GT(layout.PageCount(), 200u);

    testing::TempFolder folder;
    std::filesystem::path pdf = folder.Path() / "largo.pdf";
    WritePdf(layout, pdf, "largo");
    const std::string text = testing::PdfText(pdf);
    std::size_t at = 0;
    // Each search starts where the previous page number was found, so the pages must appear in
    // increasing order as well as all be present.
    for (std::size_t p = 1; p <= layout.PageCount(); ++p) {
        at = text.find(PageNumberText(p, layout.PageCount()), at);
        ASSERT_NE(at, std::string::npos) << "page " << p << " missing or out of order";
    }
    EXPECT_NE(text.find("123.456.789.012.345"), std::string::npos);
    EXPECT_EQ(text.find("…"), std::string::npos);

    // Writes to /dev/full fail for lack of space, so writing through this link reproduces a full
    // disk. The write must throw a ReportError naming the cause rather than return normally.
    std::filesystem::create_symlink("/dev/full", folder.Path() / "lleno.pdf");
    try {
        WritePdf(layout, folder.Path() / "lleno.pdf", "lleno");
        ADD_FAILURE() << "a full disk was not reported";
    } catch (const ReportError& e) {
        EXPECT_NE(std::string(e.what()).find("no se puede escribir"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace morvax::printengine
