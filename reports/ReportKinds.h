// SPDX-License-Identifier: MIT
// What a report request is about: the direction of the traffic and, for each page and
// direction, the named query it rewrites and the report that reads it.
#pragma once

#include <string_view>

#include "store/ReportStatements.h"

namespace morvax {

struct ReportTarget {
    std::string_view queryName;   // the named query the page rewrites
    std::string_view reportFile;  // report definition in the program's folder
    std::string_view title;       // caption of the report window
    int optionFlag = 0;
};

}  // namespace morvax
