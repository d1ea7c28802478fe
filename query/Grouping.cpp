// SPDX-License-Identifier: MIT
#include "query/Grouping.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <unordered_map>

#include "query/Ranks.h"

namespace morvax::query {

namespace {

// Positions of the kept messages by email_id.
class MessageIndex {
  public:
    // Picks a flat array when the ids are close together and a hash map otherwise. Example: 1,000
    // ids spanning 2,999 stay under 4 × 1000 + 1024 = 5024, giving a dense array of 3,000 slots.
    // An empty list leaves both empty, so Find returns kNoRow.
    explicit MessageIndex(const std::vector<std::int64_t>& ids) {
        if (ids.empty()) {
            return;
        }
        const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
        low_ = *low;
        // The subtraction is done unsigned, so ids of opposite sign far apart do not overflow.
        const auto span = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
        if (span < 4 * ids.size() + 1024) {
            dense_.assign(span + 1, kNoRow);
            for (std::uint32_t i = 0; i < ids.size(); ++i) {
                dense_[static_cast<std::uint64_t>(ids[i]) - static_cast<std::uint64_t>(low_)] = i;
            }
        } else {
            sparse_.reserve(ids.size());
            for (std::uint32_t i = 0; i < ids.size(); ++i) {
                sparse_.emplace(ids[i], i);
            }
        }
    }
    [[nodiscard]] std::uint32_t Find(std::int64_t id) const {
        if (!dense_.empty()) {
            // An id below `low_` wraps to a huge unsigned offset, so the single bounds test
            // rejects ids on both sides.
            const std::uint64_t at =
                static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(low_);
            return at < dense_.size() ? dense_[at] : kNoRow;
        }
        auto found = sparse_.find(id);
        return found == sparse_.end() ? kNoRow : found->second;
    }

  private:
    std::int64_t low_ = 0;
    std::vector<std::uint32_t> dense_;
    std::unordered_map<std::int64_t, std::uint32_t> sparse_;
};

struct GroupKey {
    // Unused positions stay 0, so keys built from fewer columns compare equal on the tail.
    std::array<std::uint32_t, kMaxGroupColumns> ranks{};
    bool operator==(const GroupKey&) const = default;
};

// Groups by their key, numbered in the order first seen.
class GroupTable {
  public:
    // Starts with 1024 slots, a power of two so that masking replaces the modulo. Grow keeps it a
    // power of two.
    GroupTable() : slots_(1024, 0) {}

    // The group of `key`; `added` tells whether it is new.
    std::uint32_t FindOrAdd(const GroupKey& key, bool& added) {
        std::size_t mask = slots_.size() - 1;
        // Linear probing: a full slot whose key differs moves on to the next, wrapping at the end.
        for (std::size_t s = HashOf(key) & mask;; s = (s + 1) & mask) {
            const std::uint32_t slot = slots_[s];
            if (slot == 0) {
                keys_.push_back(key);
                slots_[s] = static_cast<std::uint32_t>(keys_.size());
                // Keeps the table at most half full, so a probe always reaches an empty slot. The
                // returned number comes from `keys_`, which Grow leaves as it is.
                if (keys_.size() * 2 > slots_.size()) {
                    Grow();
                }
                added = true;
                return static_cast<std::uint32_t>(keys_.size() - 1);
            }
            if (keys_[slot - 1] == key) {
                added = false;
                return slot - 1;
            }
        }
    }

  private:
    static std::size_t HashOf(const GroupKey& key) {
        // Mixes the ranks in order, so the same ranks in other columns hash differently.
        std::uint64_t h = 0x9e3779b97f4a7c15ULL;
        for (std::uint32_t rank : key.ranks) {
            h = (h ^ rank) * 0xbf58476d1ce4e5b9ULL;
            h ^= h >> 29;
        }
        return static_cast<std::size_t>(h);
    }
    void Grow() {
        // Reinserts every key into a table twice the size, storing group + 1.
        std::vector<std::uint32_t> slots(slots_.size() * 2, 0);
        const std::size_t mask = slots.size() - 1;
        for (std::uint32_t g = 0; g < keys_.size(); ++g) {
            std::size_t s = HashOf(keys_[g]) & mask;
            while (slots[s] != 0) {
                s = (s + 1) & mask;
            }
            slots[s] = g + 1;
        }
        slots_ = std::move(slots);
    }

    std::vector<GroupKey> keys_;
    std::vector<std::uint32_t> slots_;  // group + 1; 0 is an empty slot
};

// Where SQLite's walk meets a message: by date, then email_id. The key of a group's kept row is
// held beside the group, so that the comparison reads no other message's values.
struct ScanPosition {
    double date = 0;
    std::int64_t id = 0;

    // True when this position is later in SQLite's walk than the other, or the same. Example:
    // (5.0, 7) >= (5.0, 7) is true, so a later row of the same message replaces the kept one.
    bool operator>=(const ScanPosition& other) const {
        return date > other.date || (date == other.date && id >= other.id);
    }
};

}  // namespace

// Every recipient row joined with its message and lookup rows: as view rows, or folded into
// groups.
void JoinAndGroup(const ReportShape& plan, const std::vector<MatchLists>& matches, ScanOrder order,
                  ReportRows::Data& data) {
    assert(plan.groupBy.size() <= kMaxGroupColumns && plan.joins.size() <= kMaxJoins);
    const MessageIndex index(data.messages.id);
    const std::size_t joins = plan.joins.size();
    // In a grouped result only the joins whose columns it shows are walked row by row; the
    // others only multiply the counts and sums.
    std::array<bool, kMaxJoins> walked{};
    // Without grouping every join is walked, so each combination becomes a row.
    for (std::size_t j = 0; j < joins; ++j) {
        walked[j] = !plan.Grouped();
    }
    if (plan.Grouped()) {
        for (const ColumnRef& ref : plan.groupBy) {
            if (ref.join >= 0) {
                walked[ref.join] = true;
            }
        }
        for (const SelectItem& item : plan.items) {
            if (item.ref.join >= 0) {
                walked[item.ref.join] = true;
            }
        }
    }
    // Positions in `data.columns` of the count items, in output order.
    std::vector<int> countColumns;
    for (const OutColumn& out : data.columns) {
        if (out.kind == ItemKind::Count) {
            countColumns.push_back(static_cast<int>(&out - data.columns.data()));
        }
    }
    data.countItems = countColumns.size();
    RankCache ranks(data);
    GroupTable groups;
    // Rows arrive by recipient rowid, each recipient's lookup combinations together: with
    // SQLite walking the recipients first every row comes later in its walk than the group's
    // kept one, and walking the messages first, every row of a later (or the same) message.
    const bool byDate = order == ScanOrder::MessagesByDate;
    // Runs beside the groups: entry g is the walk position of group g's kept row.
    std::vector<ScanPosition> keptAt;
    const bool wantsSum = std::any_of(data.columns.begin(), data.columns.end(),
                                      [](const OutColumn& c) { return c.kind == ItemKind::Sum; });

    const RecipientRows& recipients = data.recipients;
    if (!plan.Grouped()) {
        data.rows.reserve(recipients.emailId.size());
    }
    std::array<std::pair<const std::uint32_t*, std::uint32_t>, kMaxJoins> lists{};
    std::array<std::uint32_t, kMaxJoins> at{};
    for (std::uint32_t r = 0; r < recipients.emailId.size(); ++r) {
        // Recipients with a null email_id, or whose message is not among those kept, join nothing.
        if (recipients.emailIdNull[r]) {
            continue;
        }
        RowRef row;
        row.recipient = r;
        row.message = index.Find(recipients.emailId[r]);
        if (row.message == kNoRow) {
            continue;
        }
        std::int64_t multiplicity = 1;
        bool joined = true;
        // A text with no matches drops the recipient, as an inner join would. The match counts of
        // joins that are not walked multiply what each combination counts. Example: 2 walked rows
        // and an unwalked join with 3 matches give 2 combinations, each counting 3.
        for (std::size_t j = 0; j < joins && joined; ++j) {
            lists[j] = matches[j].Of(data.TextId(plan.joins[j].field, row));
            joined = lists[j].second != 0;
            if (!walked[j]) {
                multiplicity *= lists[j].second;
            }
            at[j] = 0;
        }
        if (!joined) {
            continue;
        }
        // Every combination of the walked joins' rows.
        while (true) {
            for (std::size_t j = 0; j < joins; ++j) {
                // Joins that are not walked always take their first match, so every `match` entry
                // is set.
                row.match[j] = lists[j].first[walked[j] ? at[j] : 0];
            }
            if (!plan.Grouped()) {
                data.rows.push_back(row);
            } else {
                GroupKey key;
                for (std::size_t g = 0; g < plan.groupBy.size(); ++g) {
                    key.ranks[g] = ranks.RankOf(plan.groupBy[g], row);
                }
                bool added = false;
                const std::uint32_t group = groups.FindOrAdd(key, added);
                const ScanPosition position = byDate ? ScanPosition{data.messages.date[row.message],
                                                                    data.messages.id[row.message]}
                                                     : ScanPosition{};
                // A new group keeps this row, gets zeroed counts, and gets a null sum with 0
                // beside it.
                if (added) {
                    data.rows.push_back(row);
                    keptAt.push_back(position);
                    data.counts.resize(data.counts.size() + data.countItems, 0);
                    data.sums.push_back(0);
                    data.sumNull.push_back(true);
                } else if (!byDate || position >= keptAt[group]) {
                    data.rows[group] = row;
                    keptAt[group] = position;
                }
                for (std::size_t k = 0; k < countColumns.size(); ++k) {
                    // A null value counts nothing; otherwise the count grows by the multiplicity.
                    if (!data.IsNullAt(data.columns[countColumns[k]].ref, row)) {
                        data.counts[group * data.countItems + k] += multiplicity;
                    }
                }
                if (wantsSum && !data.messages.sizeNull[row.message]) {
                    std::int64_t part = 0;
                    // Both the size × multiplicity product and the running sum are checked for
                    // overflow, and the group is given up on either.
                    if (__builtin_mul_overflow(data.messages.size[row.message], multiplicity,
                                               &part) ||
                        __builtin_add_overflow(data.sums[group], part, &data.sums[group])) {
                        throw NotCovered{};  // SQLite reports the overflow
                    }
                    data.sumNull[group] = false;
                }
            }
            // Advances like an odometer: the first walked join turns fastest, and wrapping one
            // carries to the next. Joins that are not walked always carry. Example: walked joins
            // with 2 and 3 rows give (0,0), (1,0), (0,1), (1,1), (0,2), (1,2), then stop.
            std::size_t j = 0;
            for (; j < joins; ++j) {
                if (walked[j] && ++at[j] < lists[j].second) {
                    break;
                }
                at[j] = 0;
            }
            if (j == joins) {
                break;
            }
        }
    }
}

}  // namespace morvax::query
