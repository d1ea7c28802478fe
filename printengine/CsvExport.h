// SPDX-License-Identifier: MIT
// The report's table as CSV for a spreadsheet: UTF-8 with a byte-order mark, ';' between
// fields and ',' before decimals (what a Spanish spreadsheet expects), CRLF line ends.
#pragma once

#include <filesystem>
#include <ostream>

#include "printengine/ReportTable.h"

namespace morvax::printengine {

// A heading row, then one row per detail line (the group's key first when the report is
// grouped), one per subtotal and one for the grand total, each with its label first.
// Numbers carry no thousands separators; sizes are whole bytes.
void WriteCsv(const ReportTable& table, bool grouped, const std::string& groupHeading,
              std::ostream& out);

// Writes the CSV of `definition`'s table to `path`. Throws ReportError when it cannot.
void WriteCsvFile(const ReportTable& table, const ReportDefinition& definition,
                  const std::filesystem::path& path);

}  // namespace morvax::printengine
