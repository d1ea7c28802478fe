// SPDX-License-Identifier: MIT
// Internal: the NOCASE ranks by which grouping and ordering compare texts as numbers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "query/NoCase.h"
#include "query/Rows.h"

namespace morvax::query {

// Ranks of every text source, worked out the first time they are asked for.
class RankCache {
  public:
    explicit RankCache(const ReportRows::Data& data) : data_(data) {}

    // The rank of every value of a text column of the view (by text id) or of a lookup
    // column (by lookup row).
    const std::vector<std::uint32_t>& Table(const ColumnRef& ref) {
        if (ref.join >= 0) {
            auto& ranks = lookup_[ref.join * 2 + ref.column];
            if (ranks.empty()) {
                const auto& values = data_.lookups[ref.join].columns[ref.column];
                ranks = NoCaseRanks(
                    values.size(), [&](std::uint32_t i) -> std::string_view { return *values[i]; },
                    [&](std::uint32_t i) { return values[i].has_value(); });
            }
            return ranks;
        }
        auto& ranks = field_[static_cast<int>(ref.field)];
        if (ranks == nullptr) {
            const int slot = TextSlot(ref.field);
            ranks = IsRecipientField(ref.field) ? &data_.recipients.ranks[slot]
                                                : &data_.messages.ranks[slot];
            if (ranks->empty()) {
                computed_[static_cast<int>(ref.field)] = PoolRanks(data_.PoolOf(ref.field));
                ranks = &computed_[static_cast<int>(ref.field)];
            }
        }
        return *ranks;
    }

    std::uint32_t RankOf(const ColumnRef& ref, const RowRef& row) {
        return Table(ref)[ref.join >= 0 ? row.match[ref.join] : data_.TextId(ref.field, row)];
    }

  private:
    const ReportRows::Data& data_;
    std::array<const std::vector<std::uint32_t>*, kMessageFieldCount> field_{};
    std::array<std::vector<std::uint32_t>, kMessageFieldCount> computed_;
    std::array<std::vector<std::uint32_t>, kMaxJoins * 2> lookup_;
};

}  // namespace morvax::query
