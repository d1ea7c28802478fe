// SPDX-License-Identifier: MIT
// Paging a report: the header and footer of every page, the chart, the table with its
// headings repeated on each page, groups kept together with their first line, and the
// sub-reports, into one Document.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "platform/DateTime.h"
#include "printengine/Document.h"
#include "printengine/ReportData.h"
#include "printengine/ReportDefinition.h"
#include "printengine/ReportTable.h"

namespace morvax::printengine {

struct LayoutSection {
    const ReportDefinition* definition = nullptr;
    const ReportTable* table = nullptr;
    bool isMain = true;  // false: a sub-report, printed under its own title
};

struct LayoutInput {
    // Title, description, period choice and page setup of every page: the report's own.
    const ReportDefinition* heading = nullptr;
    // The report and its sub-reports in print order; each starts on a page of its own.
    std::vector<LayoutSection> sections;
    std::optional<Period> period;  // printed when the heading definition asks for it
    DateTime printedAt;
};

// A report's pages, laid out one at a time. Construction reads every line of the tables once
// to size the columns and once more, without making any text, to find where each page starts;
// it keeps those starts, the groups' bookmarks and the page count. A page is then laid out
// from its start when asked for, the same as a run over the whole report would lay it, so
// memory holds a page, never the report. The tables and definitions of `input` must outlive
// the layout. Read-only after construction: pages may be asked for from several threads.
class ReportLayout {
  public:
    explicit ReportLayout(LayoutInput input);
    ~ReportLayout();
    ReportLayout(const ReportLayout&) = delete;
    ReportLayout& operator=(const ReportLayout&) = delete;

    // Page size, fonts and bookmarks of the report; its `pages` are empty.
    [[nodiscard]] const Document& Frame() const { return frame_; }
    [[nodiscard]] std::size_t PageCount() const { return starts_.size(); }
    // Page `index` (0-based, below PageCount()).
    [[nodiscard]] Page LayPage(std::size_t index) const;
    // Every page in order, each handed to `sink` as soon as it is laid out and dropped after.
    // An exception from `sink` stops the run and goes to the caller.
    void ForEachPage(const std::function<void(std::size_t index, Page&& page)>& sink) const;

    // Where a page starts: at the beginning of a section, or with line `line` of its table.
    struct Start {
        std::size_t section = 0;
        std::size_t line = 0;
        bool continued = false;
    };
    // Where each section's columns stand.
    struct Columns {
        std::vector<double> x, width;
        double labelWidth = 0;
    };

  private:
    LayoutInput input_;
    Document frame_;
    std::vector<Columns> columns_;
    std::vector<Start> starts_;
};

// Lays out the whole report into one Document. Never empty: a report without rows has one
// page with its empty text. Throws nothing beyond std::bad_alloc.
[[nodiscard]] Document LayoutReport(const LayoutInput& input);

// "Desde 05/03/2006 14:07:09 hasta 06/03/2006 10:00:00".
[[nodiscard]] std::string PeriodText(const Period& period);
// "Página 3 de 12".
[[nodiscard]] std::string PageNumberText(std::size_t page, std::size_t pageCount);

}  // namespace morvax::printengine
