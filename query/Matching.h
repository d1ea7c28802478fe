// SPDX-License-Identifier: MIT
// Internal: what each distinct text of a joined column matches in its lookup table, worked out
// once per text instead of once per row.
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

#include "query/Rows.h"

namespace morvax::query {

// For every text of a pool, the lookup rows its join condition pairs it with.
struct MatchLists {
    std::vector<std::uint32_t> start;  // text id → first entry; start[id + 1] ends it
    std::vector<std::uint32_t> rows;

    [[nodiscard]] std::pair<const std::uint32_t*, std::uint32_t> Of(std::uint32_t id) const {
        assert(id + 1 < start.size());
        return {rows.data() + start[id], start[id + 1] - start[id]};
    }
};

// The lists of `join` for every text of `pool` (the joined field's texts).
MatchLists MatchJoin(const Join& join, const TextPool& pool, const LookupRows& lookup);

}  // namespace morvax::query
