// SPDX-License-Identifier: MIT
// Paging a report: the header and footer of every page, the chart, the table with its
// headings repeated on each page, groups kept together with their first line, and the
// sub-reports, into one Document.
#pragma once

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

// Lays out the whole report. Never empty: a report without rows has one page with its
// empty text. Throws nothing beyond std::bad_alloc.
[[nodiscard]] Document LayoutReport(const LayoutInput& input);

// "Desde 05/03/2006 14:07:09 hasta 06/03/2006 10:00:00".
[[nodiscard]] std::string PeriodText(const Period& period);
// "Página 3 de 12".
[[nodiscard]] std::string PageNumberText(std::size_t page, std::size_t pageCount);

}  // namespace morvax::printengine
