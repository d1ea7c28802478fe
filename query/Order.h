// SPDX-License-Identifier: MIT
// Internal: the order of the result's rows, by the view's columns a caller asks for and the
// statement's ORDER BY; rows with equal keys keep the order of the view.
#pragma once

#include <vector>

#include "query/Rows.h"

namespace morvax::query {

// One key of the final order: a column of the view (by the result's own column) or of the
// statement's ORDER BY.
struct SortKey {
    int column = -1;  // an aggregate of the result, or -1 with `ref`
    ColumnRef ref;
    bool descending = false;
};

// Fills data.order: data.rows in the order of `keys`.
void OrderRows(ReportRows::Data& data, const std::vector<SortKey>& keys);

}  // namespace morvax::query
