// SPDX-License-Identifier: MIT
// How the reports write numbers, sizes and dates: Spanish conventions, fixed and independent
// of the machine's locale ("1.234.567", "12,3 KB", "05/03/2006 14:07:09").
#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"

namespace morvax::printengine {

// Thousands separated by '.': 1234567 → "1.234.567", -1234 → "-1.234".
[[nodiscard]] std::string FormatInteger(std::int64_t value);
// A byte count in decimal units (1 KB = 1000 bytes, as the size thresholds of the user
// reports count): "850 bytes", "1 byte", "12,3 KB", "4,6 MB", "1,2 GB", "3,0 TB".
[[nodiscard]] std::string FormatSize(double bytes);
// part / whole as a percentage with one decimal: "12,3 %"; "0,0 %" when whole is 0.
[[nodiscard]] std::string FormatShare(double part, double whole);
// "dd/mm/yyyy hh:mm:ss"; empty for an invalid date-time.
[[nodiscard]] std::string FormatDateTime(const DateTime& value);
// "dd/mm/yyyy"; empty for an invalid date-time.
[[nodiscard]] std::string FormatDate(const DateTime& value);

}  // namespace morvax::printengine
