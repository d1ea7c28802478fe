// SPDX-License-Identifier: MIT
// The page layout of every report: a quiet, printable look in two blues and greys, table rows
// on a fixed pitch so that long listings are drawn as a few text columns per page.
#include "printengine/Layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <future>
#include <memory>

#include "printengine/Formatting.h"
#include "printengine/GlyphRun.h"
#include "resources/Texts.h"

namespace morvax::printengine {

namespace {

// A4 in points, portrait; landscape swaps the two.
constexpr double kA4Width = 595.2756;   // 210 mm
constexpr double kA4Height = 841.8898;  // 297 mm
// Space kept inside each cell on either side. It is taken off the column width for texts and added
// to measured number widths.
constexpr double kCellPadding = 4;
// The narrowest a text column is made to give room to the numbers beside it.
constexpr double kMinTextColumn = 24;

constexpr Color kInk{0.10, 0.10, 0.12};
constexpr Color kTitleInk{0.11, 0.22, 0.38};
constexpr Color kMuted{0.38, 0.40, 0.44};
constexpr Color kAccent{0.17, 0.36, 0.60};
constexpr Color kHeadingFill{0.86, 0.90, 0.95};
constexpr Color kGroupFill{0.93, 0.95, 0.98};
constexpr Color kStripeFill{0.965, 0.972, 0.98};
constexpr Color kRule{0.70, 0.73, 0.78};
constexpr Color kBar{0.23, 0.42, 0.68};
constexpr Color kChartFill{0.975, 0.98, 0.99};

using Start = ReportLayout::Start;
using Columns = ReportLayout::Columns;

// One walk through the report. Counting, it makes no text and notes where each page starts
// and where each group's bookmark points; laying out, it makes the pages from a given start
// and hands each one over as it is finished.
class Layouter {
  public:
    // Page geometry comes from the heading definition's page setup. Every Layouter built from the
    // same input gets the same frame, which the counting and laying runs rely on.
    explicit Layouter(const LayoutInput& input) : input_(input) {
        const PageSetup& setup = input.heading->page;
        doc_.width = setup.landscape ? kA4Height : kA4Width;
        doc_.height = setup.landscape ? kA4Width : kA4Height;
        left_ = setup.marginLeft;
        right_ = doc_.width - setup.marginRight;
        top_ = setup.marginTop;
        // The footer rule sits 12 points above the bottom margin, and body content must end 8
        // points above that rule.
        footerTop_ = doc_.height - setup.marginBottom - 12;
        bottom_ = footerTop_ - 8;
        base_ = setup.fontSize;
        // The row pitch is 1.55 times the base size, rounded to a quarter point. A base of 8.5
        // gives 13.175, which is 52.7 quarters, rounded to 53, so 13.25.
        pitch_ = std::round(base_ * 1.55 * 4) / 4;

        // Each role's size and style is stored in the document, so the renderer and the measurers
        // use the same fonts.
        SetFont(FontRole::Title, 15, true);
        SetFont(FontRole::Description, 9.5, false);
        SetFont(FontRole::Header, 8.5, false);
        SetFont(FontRole::Heading, base_, true);
        SetFont(FontRole::Body, base_, false);
        SetFont(FontRole::Strong, base_, true);
        SetFont(FontRole::Note, base_, false, true);
        SetFont(FontRole::Section, 11, true);
        SetFont(FontRole::Footer, 7.5, false);
    }

    [[nodiscard]] const Document& Frame() const { return doc_; }

    // The columns of every section, sized for their widest number.
    std::vector<Columns> MeasureColumns() {
        // One entry per section, in section order, so EnterSection can index it by section.
        std::vector<Columns> all;
        for (const LayoutSection& section : input_.sections) {
            all.push_back(ComputeColumns(*section.table));
        }
        return all;
    }

    // Counting run: the start of every page and the document's bookmarks.
    std::vector<Start> Count(const std::vector<Columns>& columns,
                             std::vector<Bookmark>& bookmarks) {
        // A dry run over every section. Each section after the first starts a new page, and the
        // final FinishPage closes the last one.
        columns_ = &columns;
        dry_ = true;
        for (std::size_t s = 0; s < input_.sections.size(); ++s) {
            LaySection(s, s == 0);
        }
        FinishPage();
        // Bookmarks and starts are moved out, so a Layouter serves one run only; ReportLayout
        // makes a fresh one for each run.
        bookmarks = std::move(doc_.bookmarks);
        return std::move(starts_);
    }

    // Lays out the pages from `first` on, `count` of them at most, handing each to `sink`.
    void Lay(const std::vector<Columns>& columns, const std::vector<Start>& starts,
             std::size_t first, std::size_t count,
             const std::function<void(std::size_t, Page&&)>& sink) {
        // An index past the last page, or a zero count, lays nothing and never calls the sink.
        if (first >= starts.size() || count == 0) {
            return;
        }
        columns_ = &columns;
        sink_ = &sink;
        // pageCount_ feeds the page-of-count footer. done_ becomes true once page lastPage_ has
        // been handed over, and that stops every loop below.
        pageCount_ = starts.size();
        pageIndex_ = first;
        lastPage_ = first + count - 1;
        const Start& start = starts[first];
        std::size_t section = start.section;
        // A start inside a section resumes its table there, and the loop goes on with the next
        // section. Otherwise that section is laid from its beginning.
        if (start.continued) {
            Resume(start);
            ++section;
        }
        for (std::size_t s = section; s < input_.sections.size() && !done_; ++s) {
            // Only the first section laid needs no FinishPage before it, since no page is open
            // yet.
            LaySection(s, !pageOpen_);
        }
        FinishPage();
    }

  private:
    void SetFont(FontRole role, double size, bool bold, bool italic = false) {
        doc_.fonts[static_cast<std::size_t>(role)] = FontSpec{size, bold, italic};
    }

    void Text(double x, double y, double width, double height, FontRole font, Align align,
              Color color, std::string text) {
        // The counting run drops texts, boxes and rules, but every caller advances y_ exactly as
        // in the real run. That is what makes page breaks fall on the same lines in both.
        if (dry_ || text.empty()) {
            return;
        }
        page_.items.push_back(TextItem{x, y, width, height, font, align, color, std::move(text)});
    }
    void Box(double x, double y, double width, double height, Color fill) {
        if (dry_) {
            return;
        }
        page_.items.push_back(BoxItem{x, y, width, height, fill});
    }
    void Rule(double x1, double y1, double x2, double y2, double lineWidth, Color color) {
        if (dry_) {
            return;
        }
        page_.items.push_back(RuleItem{x1, y1, x2, y2, lineWidth, color});
    }

    // --- pages ---------------------------------------------------------------------------

    void StartPage(Start start) {
        pageOpen_ = true;
        if (dry_) {
            // Counting records where each page starts, and Lay later resumes from these records.
            starts_.push_back(start);
        }
        const ReportDefinition& main = *input_.heading;
        // The heading block: title 21 points, then an optional description and period line of 14
        // each, then 3 more, the accent rule and 9 below it. With every part present, content
        // starts 61 points under top_.
        double y = top_;
        double width = right_ - left_;
        Text(left_, y, width, 20, FontRole::Title, Align::Left, kTitleInk, main.title);
        y += 21;
        if (!main.description.empty()) {
            Text(left_, y, width, 14, FontRole::Description, Align::Left, kMuted, main.description);
            y += 14;
        }
        // The period line appears only when the definition asks for it and the input has a period.
        if (main.period && input_.period) {
            Text(left_, y, width, 14, FontRole::Header, Align::Left, kInk,
                 PeriodText(*input_.period));
            y += 14;
        }
        y += 3;
        Rule(left_, y, right_, y, 1.4, kAccent);
        y_ = y + 9;
    }

    void FinishPage() {
        if (!pageOpen_) {
            return;
        }
        // Pending detail rows are placed before the footer. In the counting run nothing is handed
        // over, but the page index still grows, so bookmarks get the right page numbers.
        FlushRun();
        pageOpen_ = false;
        if (!dry_) {
            AddFooter();
            (*sink_)(pageIndex_, std::move(page_));
            // done_ turns true with the last wanted page, so the run stops without laying further
            // pages.
            done_ = pageIndex_ >= lastPage_;
        }
        page_ = Page{};
        ++pageIndex_;
    }

    // Ends the page and starts the next one with line `line` of the section's table; false
    // when the run has laid out its last page.
    bool NewPage(std::size_t line) {
        // A continued page repeats the section title with the continued mark. The caller then adds
        // the headings and any group header.
        FinishPage();
        if (done_) {
            return false;
        }
        StartPage({sectionIndex_, line, true});
        if (sectionTitle_) {
            SectionTitle(true);
        }
        return true;
    }

    void AddFooter() {
        // The footer splits the width 60 to 40: print time on the left, the one-based page number
        // and the count on the right. Its items go straight into the page, since footers are made
        // only in the real run.
        std::string printed = std::string(texts::kPrintedOn) + FormatDateTime(input_.printedAt);
        double width = right_ - left_;
        std::vector<PageItem>& items = page_.items;
        items.push_back(RuleItem{left_, footerTop_, right_, footerTop_, 0.5, kRule});
        items.push_back(TextItem{left_, footerTop_ + 2, width * 0.6, 11, FontRole::Footer,
                                 Align::Left, kMuted, printed});
        items.push_back(TextItem{left_ + width * 0.6, footerTop_ + 2, width * 0.4, 11,
                                 FontRole::Footer, Align::Right, kMuted,
                                 PageNumberText(pageIndex_ + 1, pageCount_)});
    }

    // The 0.01 tolerance keeps a line that ends exactly on bottom_, up to rounding in y_, on the
    // page.
    bool Fits(double height) const { return y_ + height <= bottom_ + 0.01; }

    // --- sections ------------------------------------------------------------------------

    void EnterSection(std::size_t index) {
        sectionIndex_ = index;
        section_ = &input_.sections[index];
        // The main section shows no section title, so it gets no section bookmark either.
        sectionTitle_ = !section_->isMain;
        // Column positions and widths come from MeasureColumns, computed once per report.
        const Columns& columns = (*columns_)[index];
        columnX_ = columns.x;
        columnWidth_ = columns.width;
        labelWidth_ = columns.labelWidth;
    }

    void LaySection(std::size_t index, bool first) {
        EnterSection(index);
        const ReportTable& table = *section_->table;
        // Every section after the first laid in this run opens on a fresh page. If the last wanted
        // page has just been handed over, nothing more is laid.
        if (!first) {
            FinishPage();
            if (done_) {
                return;
            }
        }
        StartPage({index, 0, false});
        if (sectionTitle_) {
            // Section bookmarks are taken only while counting, pointing at the current page index.
            if (dry_) {
                doc_.bookmarks.push_back({section_->definition->title, pageIndex_});
            }
            SectionTitle(false);
        }

        // A table without rows shows its empty text centred, 18 points down, with no headings or
        // chart.
        if (table.rowCount == 0) {
            y_ += 18;
            Text(left_, y_, right_ - left_, 24, FontRole::Note, Align::Center, kMuted,
                 table.emptyText);
            y_ += 24;
            return;
        }
        // The chart is drawn only on the section's first page, above the first headings.
        if (!table.chart.empty()) {
            Chart(table);
        }
        Headings(table);
        Lines(table, 0);
    }

    // A page that starts inside a section's table: its headings, the header of the group it
    // continues, then the lines from the one that did not fit on the page before.
    void Resume(const Start& start) {
        // This retraces the steps that NewPage and ContinuePage took while counting: page heading,
        // continued section title, headings and group header, then the line that did not fit. That
        // line goes through Draw, not Line, because the count already placed it on this page.
        EnterSection(start.section);
        const ReportTable& table = *section_->table;
        StartPage(start);
        if (sectionTitle_) {
            SectionTitle(true);
        }
        ContinuePage(table, start.line);
        Draw(table, start.line);
        Lines(table, start.line + 1);
    }

    void Lines(const ReportTable& table, std::size_t from) {
        const std::size_t count = table.LineCount();
        // Stops as soon as the last wanted page is done.
        for (std::size_t i = from; i < count && !done_; ++i) {
            Line(table, i);
        }
        // Detail rows still pending at the end of the table join the page.
        FlushRun();
    }

    void SectionTitle(bool continued) {
        const ReportDefinition& definition = *section_->definition;
        std::string title = definition.title;
        if (continued) {
            title += texts::kContinued;
        }
        Text(left_, y_, right_ - left_, 18, FontRole::Section, Align::Left, kTitleInk,
             std::move(title));
        y_ += 18;
        if (!definition.description.empty()) {
            Text(left_, y_, right_ - left_, 13, FontRole::Description, Align::Left, kMuted,
                 definition.description);
            y_ += 13;
        }
        // Six points separate the title block from what follows.
        y_ += 6;
    }

    // Widths in proportion to the columns' shares; then every number column is widened to
    // its widest text (details in the body font, subtotals and the total in the strong one),
    // the room taken from the text columns, which may shorten their texts. Numbers are never
    // cut.
    Columns ComputeColumns(const ReportTable& table) {
        // Example: 500 points between the margins and three columns with shares 2, 1 and 1. The
        // proportional widths are 250, 125 and 125; with column 0 text and columns 1 and 2 numbers
        // needing 150 and 100, missing is 25 and spare is 250 - 24 = 226.
        std::size_t count = table.columns.size();
        double sum = 0;
        for (const ColumnDefinition& column : table.columns) {
            sum += column.width;
        }
        std::vector<double> widths(count);
        for (std::size_t c = 0; c < count; ++c) {
            widths[c] = (right_ - left_) * table.columns[c].width / sum;
        }
        std::vector<double> needed = NeededWidths(table);
        double missing = 0, spare = 0;
        for (std::size_t c = 0; c < count; ++c) {
            if (table.columns[c].format == Format::Text) {
                // Text columns offer whatever they have above kMinTextColumn, and number columns
                // report how much they lack.
                spare += std::max(0.0, widths[c] - kMinTextColumn);
            } else {
                missing += std::max(0.0, needed[c] - widths[c]);
            }
        }
        if (missing > 0) {
            // Text columns give in proportion to their room. In the example, column 0 loses 226 ×
            // 25 / 226 = 25 and goes down to 225.
            double taken = std::min(missing, spare);
            for (std::size_t c = 0; c < count; ++c) {
                if (table.columns[c].format == Format::Text) {
                    double room = std::max(0.0, widths[c] - kMinTextColumn);
                    widths[c] -= spare > 0 ? room * taken / spare : 0;
                }
            }
            // Whatever the text columns cannot give comes from the numbers with room to spare.
            double rest = missing - taken;
            double numberSpare = 0;
            for (std::size_t c = 0; c < count; ++c) {
                if (table.columns[c].format != Format::Text) {
                    numberSpare += std::max(0.0, widths[c] - needed[c]);
                }
            }
            double fromNumbers = std::min(rest, numberSpare);
            // scale is the share of each number column's shortfall that can be covered. In the
            // example taken is 25 and nothing comes from numbers, so scale is 1, column 1 grows to
            // 150 and column 2 stays 125. What is taken equals what is added, so the widths still
            // sum to the space between the margins.
            double scale = missing > 0 ? (taken + fromNumbers) / missing : 0;
            for (std::size_t c = 0; c < count; ++c) {
                if (table.columns[c].format == Format::Text) {
                    continue;
                }
                if (needed[c] > widths[c]) {
                    widths[c] += (needed[c] - widths[c]) * scale;
                } else if (numberSpare > 0) {
                    widths[c] -= (widths[c] - needed[c]) * fromNumbers / numberSpare;
                }
            }
        }
        Columns columns;
        // Columns are laid edge to edge from the left margin.
        double x = left_;
        for (std::size_t c = 0; c < count; ++c) {
            columns.x.push_back(x);
            columns.width.push_back(widths[c]);
            x += widths[c];
        }
        // Labels of subtotal and total lines span the columns before the first summed one.
        columns.labelWidth = right_ - left_;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            if (table.columns[c].total) {
                columns.labelWidth = columns.x[c] - left_;
                break;
            }
        }
        // A label area under 60 points gives the labels the full width instead. For example, a
        // first summed column 40 points from the margin means full-width labels.
        if (columns.labelWidth < 60) {
            columns.labelWidth = right_ - left_;
        }
        return columns;
    }

    // The cell width each number column needs to show all its texts whole; 0 for text
    // columns. Every line is read, so the two halves of a long table are measured at once.
    std::vector<double> NeededWidths(const ReportTable& table) {
        // Only number columns are measured. With none, or with no rows, no line is read and every
        // width is 0.
        bool anyNumber = std::any_of(
            table.columns.begin(), table.columns.end(),
            [](const ColumnDefinition& column) { return column.format != Format::Text; });
        const std::size_t count = anyNumber && table.rowCount > 0 ? table.LineCount() : 0;
        constexpr std::size_t kLinesForTwoThreads = 20000;
        std::vector<double> needed;
        // Above 20,000 lines, the second half is measured on another thread. Each WidestNumbers
        // call builds its own measurers, so the threads share no pango object, and doc_ is only
        // read.
        if (count < kLinesForTwoThreads) {
            needed = WidestNumbers(table, 0, count, doc_);
        } else {
            std::future<std::vector<double>> secondHalf = std::async(
                std::launch::async,
                [&table, count, this] { return WidestNumbers(table, count / 2, count, doc_); });
            needed = WidestNumbers(table, 0, count / 2, doc_);
            const std::vector<double> other = secondHalf.get();
            // Per column, the wider of the two halves wins.
            for (std::size_t c = 0; c < needed.size(); ++c) {
                needed[c] = std::max(needed[c], other[c]);
            }
        }
        for (double& width : needed) {
            // For example, a widest text of 41.2 points becomes 41.2 + 8 + 0.5 = 49.7, while text
            // columns keep 0.
            if (width > 0) {
                // A little over the text itself, so that rounding never brings the ellipsis.
                width += 2 * kCellPadding + 0.5;
            }
        }
        return needed;
    }

    // The widest text of each number column among lines [first, last), measured in the fonts
    // of `doc` (with measurers of this thread's own).
    static std::vector<double> WidestNumbers(const ReportTable& table, std::size_t first,
                                             std::size_t last, const Document& doc) {
        std::vector<double> widest(table.columns.size(), 0.0);
        std::unique_ptr<TextMeasurer> body, strong;
        for (std::size_t i = first; i < last; ++i) {
            // Group headers carry no numbers. Detail lines are measured in the body font and sum
            // lines in the strong one, each measurer made only when first needed.
            if (table.KindOf(i) == LineKind::GroupHeader) {
                continue;
            }
            const TableLine line = table.Line(i, LineTexts::NumbersOnly);
            const bool detail = line.kind == LineKind::Detail;
            std::unique_ptr<TextMeasurer>& measure = detail ? body : strong;
            if (!measure) {
                measure = std::make_unique<TextMeasurer>(
                    doc.fontFamily, doc.Font(detail ? FontRole::Body : FontRole::Strong));
            }
            // A line with fewer cells than columns is read only as far as its cells go, and empty
            // cells are skipped.
            for (std::size_t c = 0; c < table.columns.size() && c < line.cells.size(); ++c) {
                if (table.columns[c].format == Format::Text || line.cells[c].empty()) {
                    continue;
                }
                widest[c] = std::max(widest[c], measure->Width(line.cells[c]));
            }
        }
        return widest;
    }

    TextMeasurer& Measurer(FontRole role) {
        // One measurer per font role, made on first use and kept for the Layouter's life.
        std::unique_ptr<TextMeasurer>& measurer = measurers_[static_cast<std::size_t>(role)];
        if (!measurer) {
            measurer = std::make_unique<TextMeasurer>(doc_.fontFamily, doc_.Font(role));
        }
        return *measurer;
    }

    void Headings(const ReportTable& table) {
        // The heading band is 1.5 pitches rounded, so 20 points at a pitch of 13.25. y_ then moves
        // past the band and 1 point more.
        double height = std::round(pitch_ * 1.5);
        Box(left_, y_, right_ - left_, height, kHeadingFill);
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            Text(columnX_[c] + kCellPadding, y_, columnWidth_[c] - 2 * kCellPadding, height,
                 FontRole::Heading, table.columns[c].align, kTitleInk, table.columns[c].heading);
        }
        Rule(left_, y_ + height, right_, y_ + height, 0.8, kAccent);
        y_ += height + 1;
    }

    // --- table lines ---------------------------------------------------------------------

    double HeightOf(LineKind kind) const {
        // At a pitch of 13.25 the heights are 13.25 for a detail line, 23 for a group header, 21
        // for a group footer and 27 for the grand total.
        switch (kind) {
            case LineKind::Detail:
                return pitch_;
            case LineKind::GroupHeader:
                return std::round(pitch_ * 1.7);
            case LineKind::GroupFooter:
                return std::round(pitch_ * 1.6);
            case LineKind::GrandTotal:
                return std::round(pitch_ * 2.0);
        }
        return pitch_;
    }

    void Line(const ReportTable& table, std::size_t index) {
        const LineKind kind = table.KindOf(index);
        double needed = HeightOf(kind);
        if (kind == LineKind::GroupHeader) {
            // A group header never ends a page: it keeps its first line with it.
            std::size_t next = index + 1;
            // The last line of a table has no follower, so a header there needs only its own
            // height.
            if (next < table.LineCount()) {
                needed += HeightOf(table.KindOf(next));
            }
        }
        if (!Fits(needed)) {
            // Once the run has handed over its last wanted page, the line is dropped and Lines
            // stops on done_.
            if (!NewPage(index)) {
                return;
            }
            ContinuePage(table, index);
        }
        Draw(table, index);
    }

    // What a page that goes on with line `index` repeats: the headings and, inside a group,
    // the group's header.
    void ContinuePage(const ReportTable& table, std::size_t index) {
        Headings(table);
        const int group = table.GroupOf(index);
        // The group header is repeated only for a line inside a group that is not the header
        // itself, and only when the definition shows details. The empty bookmark keeps the repeat
        // out of the bookmarks.
        bool inGroup = group >= 0 && table.KindOf(index) != LineKind::GroupHeader &&
                       section_->definition->details;
        if (inGroup) {
            auto g = static_cast<std::size_t>(group);
            GroupHeader(table.groupLabels[g] + std::string(texts::kContinued), {});
        }
    }

    void Draw(const ReportTable& table, std::size_t index) {
        const LineKind kind = table.KindOf(index);
        // While counting, no line texts are built. Each kind only advances y_ by the height the
        // real run uses, and a group header records its bookmark from table.groups.
        if (dry_) {
            if (kind == LineKind::Detail) {
                Detail(TableLine{});
            } else if (kind == LineKind::GroupHeader) {
                const auto g = static_cast<std::size_t>(table.GroupOf(index));
                GroupHeader({}, table.groups[g]);
            } else {
                y_ += HeightOf(kind);
            }
            return;
        }
        // Only the real run builds the line's texts.
        const TableLine line = table.Line(index);
        switch (line.kind) {
            case LineKind::Detail:
                Detail(line);
                break;
            case LineKind::GroupHeader:
                GroupHeader(line.label, {});
                break;
            case LineKind::GroupFooter:
                Sums(line, false);
                break;
            case LineKind::GrandTotal:
                Sums(line, true);
                break;
        }
    }

    void Detail(const TableLine& line) {
        if (dry_) {
            y_ += pitch_;
            return;
        }
        const ReportTable& table = *section_->table;
        // A run is the block of consecutive detail rows since the last header, sum or page break.
        // Each table column becomes one text column holding one line per row, so the renderer can
        // draw each column of the block at once.
        if (run_.empty()) {
            run_.resize(table.columns.size());
            for (std::size_t c = 0; c < table.columns.size(); ++c) {
                TextColumn& column = run_[c];
                column.x = columnX_[c] + kCellPadding;
                column.y = y_;
                column.width = columnWidth_[c] - 2 * kCellPadding;
                column.lineHeight = pitch_;
                column.font = FontRole::Body;
                column.align = table.columns[c].align;
                column.color = kInk;
            }
            // Each run starts unshaded, and every second row of it gets the stripe box.
            stripe_ = false;
        }
        if (stripe_) {
            Box(left_, y_, right_ - left_, pitch_, kStripeFill);
        }
        stripe_ = !stripe_;
        for (std::size_t c = 0; c < run_.size(); ++c) {
            // Row cells are matched to columns by index.
            run_[c].lines.push_back(line.cells[c]);
        }
        y_ += pitch_;
    }

    void FlushRun() {
        for (TextColumn& column : run_) {
            // A column whose texts are all empty adds nothing to the page.
            bool any = std::any_of(column.lines.begin(), column.lines.end(),
                                   [](const std::string& s) { return !s.empty(); });
            if (any) {
                page_.items.push_back(std::move(column));
            }
        }
        run_.clear();
    }

    // `bookmark` names the group in the document's bookmarks; empty for a repeated header.
    void GroupHeader(std::string label, const std::string& bookmark) {
        // Pending detail rows are placed first, so they keep their position above the header.
        FlushRun();
        double height = HeightOf(LineKind::GroupHeader);
        // The coloured band fills the bottom of the header's height, leaving space above it. At a
        // pitch of 13.25 the height is 23, the band 17, and its top 6 points below y_; a 2.5-point
        // accent bar marks its left edge.
        double band = std::round(pitch_ * 1.3);
        double top = y_ + height - band;
        Box(left_, top, right_ - left_, band, kGroupFill);
        Box(left_, top, 2.5, band, kAccent);
        // Only the counting run records group bookmarks, and only for a first header, not a
        // repeat.
        if (dry_ && !bookmark.empty()) {
            doc_.bookmarks.push_back({bookmark, pageIndex_});
        }
        Text(left_ + kCellPadding + 3, top, right_ - left_ - 2 * kCellPadding - 3, band,
             FontRole::Strong, Align::Left, kTitleInk, std::move(label));
        y_ += height;
    }

    void Sums(const TableLine& line, bool grand) {
        FlushRun();
        const ReportTable& table = *section_->table;
        double height = HeightOf(line.kind);
        // A grand total gets a taller shaded box at the foot of its height, with a double rule
        // above. A subtotal gets a box one pitch high, 1 point down, under a single thin rule.
        double box = grand ? std::round(pitch_ * 1.5) : pitch_;
        double top = y_ + (grand ? height - box : 1);
        if (grand) {
            Rule(left_, top - 3, right_, top - 3, 0.6, kAccent);
            Rule(left_, top - 1, right_, top - 1, 0.6, kAccent);
            Box(left_, top, right_ - left_, box, kHeadingFill);
        } else {
            Rule(left_, top, right_, top, 0.5, kRule);
        }
        // The label spans labelWidth_, the room before the first summed column; the sums follow in
        // their own columns.
        Text(left_ + kCellPadding, top, labelWidth_ - 2 * kCellPadding, box, FontRole::Strong,
             Align::Left, grand ? kTitleInk : kInk, line.label);
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            Text(columnX_[c] + kCellPadding, top, columnWidth_[c] - 2 * kCellPadding, box,
                 FontRole::Strong, table.columns[c].align, grand ? kTitleInk : kInk, line.cells[c]);
        }
        y_ += height;
    }

    // --- chart ---------------------------------------------------------------------------

    void Chart(const ReportTable& table) {
        // Each bar row is 1.6 times the base size rounded, and at least 12: a base of 8.5 gives
        // 14. The chart is 8 + title + rows × pitch + 8 high, and 14 more points follow it.
        double barPitch = std::max(12.0, std::round(base_ * 1.6));
        double titleHeight = table.chartTitle.empty() ? 0 : 18;
        double height = 8 + titleHeight + barPitch * static_cast<double>(table.chart.size()) + 8;
        double width = right_ - left_;
        Box(left_, y_, width, height, kChartFill);
        Rule(left_, y_, right_, y_, 0.5, kRule);
        Rule(left_, y_ + height, right_, y_ + height, 0.5, kRule);
        double y = y_ + 8;
        Text(left_ + 8, y, width - 16, titleHeight, FontRole::Section, Align::Left, kTitleInk,
             table.chartTitle);
        y += titleHeight;

        // Counting needs only the height, so values are not measured then.
        if (dry_) {
            y_ += height + 14;
            return;
        }
        double labelWidth = width * 0.34;
        // The value area is at least 62 points, widened to the widest formatted value plus 1.
        double valueWidth = 62;
        for (const ChartEntry& entry : table.chart) {
            std::string value = FormatInteger(std::llround(entry.value));
            valueWidth = std::max(valueWidth, Measurer(FontRole::Note).Width(value) + 1);
        }
        double barLeft = left_ + 8 + labelWidth + 8;
        // Bars get the room between the label area and the value area, with 8-point gaps.
        double barSpan = right_ - 8 - valueWidth - barLeft;
        double largest = 0;
        for (const ChartEntry& entry : table.chart) {
            largest = std::max(largest, entry.value);
        }
        for (const ChartEntry& entry : table.chart) {
            Text(left_ + 8, y, labelWidth, barPitch, FontRole::Body, Align::Right, kInk,
                 entry.label);
            // Bar length is in proportion to the largest value, and with no positive value every
            // length is 0. Each bar is drawn at least 0.8 wide, so every entry shows a mark.
            double length = largest > 0 ? barSpan * entry.value / largest : 0;
            double barHeight = std::round(barPitch * 0.62);
            Box(barLeft, y + (barPitch - barHeight) / 2, std::max(length, 0.8), barHeight, kBar);
            // The value text starts 4 points after the bar's end and may use the rest of the bar
            // span plus the value area.
            Text(barLeft + length + 4, y, valueWidth + (barSpan - length), barPitch, FontRole::Note,
                 Align::Left, kMuted, FormatInteger(std::llround(entry.value)));
            y += barPitch;
        }
        y_ += height + 14;
    }

    const LayoutInput& input_;
    // The frame (size, fonts, bookmarks) and the page being built.
    Document doc_;
    Page page_;
    // True between StartPage and FinishPage.
    bool pageOpen_ = false;
    const LayoutSection* section_ = nullptr;
    std::size_t sectionIndex_ = 0;
    bool sectionTitle_ = false;

    // Counting: no texts, the starts of the pages instead.
    bool dry_ = false;
    std::vector<Start> starts_;
    // Laying out: where finished pages go, and which ones are wanted.
    const std::function<void(std::size_t, Page&&)>* sink_ = nullptr;
    const std::vector<Columns>* columns_ = nullptr;
    std::size_t pageIndex_ = 0;  // the page being laid out (0-based)
    std::size_t pageCount_ = 0;
    std::size_t lastPage_ = 0;
    bool done_ = false;

    double left_ = 0, right_ = 0, top_ = 0, bottom_ = 0, footerTop_ = 0;
    double base_ = 8.5, pitch_ = 13;
    // The top of the next item on the current page.
    double y_ = 0;
    std::vector<double> columnX_, columnWidth_;
    double labelWidth_ = 0;
    // Detail rows not yet placed on the page; see Detail.
    std::vector<TextColumn> run_;
    bool stripe_ = false;
    // Text measurers by font role, made on demand by Measurer.
    std::array<std::unique_ptr<TextMeasurer>, kFontRoleCount> measurers_;
};

}  // namespace

// kPeriodFrom, then the start, kPeriodTo, then the end, each date-time written by FormatDateTime.
std::string PeriodText(const Period& period) {
    return std::string(texts::kPeriodFrom) + FormatDateTime(period.start) +
           std::string(texts::kPeriodTo) + FormatDateTime(period.end);
}

// The one-based page number and the page count, joined by the kPage and kPageOf texts.
std::string PageNumberText(std::size_t page, std::size_t pageCount) {
    return std::string(texts::kPage) + std::to_string(page) + std::string(texts::kPageOf) +
           std::to_string(pageCount);
}

ReportLayout::ReportLayout(LayoutInput input) : input_(std::move(input)) {
    // Without sections or a heading, nothing is measured or counted, so there are no starts and no
    // pages.
    if (input_.sections.empty() || input_.heading == nullptr) {
        return;
    }
    // Frame and columns come from one Layouter and the count from a fresh one, so counting starts
    // from clean state. The columns are computed once and shared by every later run, which keeps
    // laid pages on the breaks the count found.
    Layouter measure(input_);
    frame_ = measure.Frame();
    columns_ = measure.MeasureColumns();
    Layouter count(input_);
    starts_ = count.Count(columns_, frame_.bookmarks);
}

ReportLayout::~ReportLayout() = default;

Page ReportLayout::LayPage(std::size_t index) const {
    Page page;
    // Each call uses a fresh Layouter that resumes at the page's recorded start and stops after
    // that page, so pages can be laid in any order. An index past the end returns an empty Page.
    Layouter layouter(input_);
    layouter.Lay(columns_, starts_, index, 1,
                 [&page](std::size_t, Page&& laid) { page = std::move(laid); });
    return page;
}

void ReportLayout::ForEachPage(const std::function<void(std::size_t, Page&&)>& sink) const {
    Layouter layouter(input_);
    // One Layouter walks all pages in order and hands each one to sink with its index as soon as
    // it is finished.
    layouter.Lay(columns_, starts_, 0, starts_.size(), sink);
}

Document LayoutReport(const LayoutInput& input) {
    ReportLayout layout(input);
    Document document = layout.Frame();
    // Every page is collected into one Document, with room reserved for the page count.
    document.pages.reserve(layout.PageCount());
    layout.ForEachPage(
        [&document](std::size_t, Page&& page) { document.pages.push_back(std::move(page)); });
    return document;
}

}  // namespace morvax::printengine
