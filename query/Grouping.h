// SPDX-License-Identifier: MIT
// Internal: joining every recipient row with its message and lookup rows, as the view's rows
// or folded into groups with their counts and sums.
#pragma once

#include <vector>

#include "query/GroupNames.h"
#include "query/Matching.h"
#include "query/Rows.h"

namespace morvax::query {

// Fills data.rows (and, grouped, the counts and sums), walking the recipients by rowid. A
// grouped result keeps the row SQLite would name each group with when it walks the view in
// `order`.
void JoinAndGroup(const ReportShape& plan, const std::vector<MatchLists>& matches, ScanOrder order,
                  ReportRows::Data& data);

}  // namespace morvax::query
