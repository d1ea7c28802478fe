// SPDX-License-Identifier: MIT
// The report's table as CSV for a spreadsheet: UTF-8 with a byte-order mark, ';' between
// fields and ',' before decimals (what a Spanish spreadsheet expects), CRLF line ends.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "printengine/ReportTable.h"

namespace morvax::printengine {

// A text field as a spreadsheet must read it: a text starting with '=', '+', '-', '@', a tab
// or a CR is run as a formula when the file is opened, and any sender can pick an address such
// as "=HYPERLINK(...)@host", so such a text gets a leading apostrophe, which keeps it text.
// Only for text values: a number field (-5) is written as it is, so that it stays a number.
[[nodiscard]] std::string SpreadsheetText(std::string_view text);

// A heading row, then one row per detail line (the group's key first when the report is
// grouped), one per subtotal and one for the grand total, each with its label first.
// Numbers carry no thousands separators; sizes are whole bytes. Texts go through
// SpreadsheetText.
void WriteCsv(const ReportTable& table, bool grouped, const std::string& groupHeading,
              std::ostream& out);

// Writes the CSV of `definition`'s table to `path`. Throws ReportError when it cannot.
void WriteCsvFile(const ReportTable& table, const ReportDefinition& definition,
                  const std::filesystem::path& path);

}  // namespace morvax::printengine
