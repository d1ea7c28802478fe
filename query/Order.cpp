// SPDX-License-Identifier: MIT
#include "query/Order.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <utility>

#include "query/Ranks.h"

namespace morvax::query {

namespace {

// Sorts `items` on bits [firstBit, lastBit) of keyOf(item) (the bits above being zero), 16 bits
// a pass from the lowest; stable, so items with equal keys keep their order.
template <typename Item, typename KeyOf>
void RadixSortBy(std::vector<Item>& items, int firstBit, int lastBit, KeyOf keyOf) {
    constexpr int kDigitBits = 16;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    if (firstBit >= lastBit) {
        return;
    }
    std::vector<Item> buffer(items.size());
    std::vector<std::size_t> starts(kBuckets + 1);
    for (int shift = firstBit; shift < lastBit; shift += kDigitBits) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const Item& item : items) {
            ++starts[((keyOf(item) >> shift) & (kBuckets - 1)) + 1];
        }
        for (std::size_t b = 1; b <= kBuckets; ++b) {
            starts[b] += starts[b - 1];
        }
        for (const Item& item : items) {
            buffer[starts[(keyOf(item) >> shift) & (kBuckets - 1)]++] = item;
        }
        items.swap(buffer);
    }
}

// (key, row) pairs by key.
void RadixSort(std::vector<std::pair<std::uint64_t, std::uint32_t>>& items, int bits) {
    RadixSortBy(items, 0, bits, [](const auto& item) { return item.first; });
}

using PackedKeys = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// When every key is a text column's rank and they fit one number together (the users pages'
// four names), each row's packed key comes straight from the rank tables in one pass; false
// when the keys need the general way.
bool PackRankKeys(const ReportRows::Data& data, const std::vector<SortKey>& keys, RankCache& ranks,
                  std::vector<std::uint64_t>& packed, int& bits) {
    enum class Side : std::uint8_t { Message, Recipient, Lookup };
    struct Source {
        const std::uint32_t* ranks;
        const std::uint32_t* ids;  // text ids of the message or recipient rows
        Side side;
        int join;
        std::uint32_t largest;
        int width;
        bool descending;
    };
    std::vector<Source> sources;
    bits = 0;
    for (const SortKey& key : keys) {
        if (key.column >= 0 || (key.ref.join < 0 && !IsTextField(key.ref.field))) {
            return false;
        }
        const std::vector<std::uint32_t>& table = ranks.Table(key.ref);
        Source source{table.data(), nullptr, Side::Lookup, key.ref.join, 0, 0, key.descending};
        if (key.ref.join < 0) {
            const int slot = TextSlot(key.ref.field);
            const bool recipient = IsRecipientField(key.ref.field);
            source.side = recipient ? Side::Recipient : Side::Message;
            source.ids =
                recipient ? data.recipients.text[slot].data() : data.messages.text[slot].data();
        }
        source.largest = table.empty() ? 0 : *std::max_element(table.begin(), table.end());
        source.width = static_cast<int>(std::bit_width(source.largest));
        bits += source.width;
        sources.push_back(source);
    }
    if (bits > 64) {
        return false;
    }
    const std::size_t count = data.rows.size();
    packed.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const RowRef& row = data.rows[i];
        std::uint64_t key = 0;
        for (const Source& source : sources) {
            std::uint32_t id = 0;
            switch (source.side) {
                case Side::Message:
                    id = source.ids[row.message];
                    break;
                case Side::Recipient:
                    id = source.ids[row.recipient];
                    break;
                case Side::Lookup:
                    id = row.match[source.join];
                    break;
            }
            std::uint32_t rank = source.ranks[id];
            if (source.descending) {
                rank = source.largest - rank;
            }
            key = (key << source.width) | rank;
        }
        packed[i] = key;
    }
    return true;
}

}  // namespace

void OrderRows(ReportRows::Data& data, const std::vector<SortKey>& keys) {
    const std::size_t count = data.rows.size();
    auto inRowOrder = [&data, count] {
        data.order.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            data.order[i] = i;
        }
    };
    if (keys.empty() || count < 2) {
        inRowOrder();
        return;
    }
    RankCache ranks(data);
    std::vector<std::uint64_t> rankKeys;
    int packedBits = 0;
    if (PackRankKeys(data, keys, ranks, rankKeys, packedBits)) {
        const int indexBits = static_cast<int>(std::bit_width(count));
        if (packedBits + indexBits <= 64) {
            // Key and row in one number, half the memory of pairs: the rows, ascending in the
            // low bits, keep their order among equal keys, and only the key's bits are sorted.
            for (std::uint32_t i = 0; i < count; ++i) {
                rankKeys[i] = (rankKeys[i] << indexBits) | i;
            }
            RadixSortBy(rankKeys, indexBits, indexBits + packedBits,
                        [](std::uint64_t item) { return item; });
            // Made only now: the sort's buffer is gone, and a report's peak of memory is here.
            data.order.resize(count);
            const std::uint64_t rowMask = (std::uint64_t{1} << indexBits) - 1;
            for (std::uint32_t i = 0; i < count; ++i) {
                data.order[i] = static_cast<std::uint32_t>(rankKeys[i] & rowMask);
            }
            return;
        }
        PackedKeys packed(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            packed[i] = {rankKeys[i], i};
        }
        rankKeys = {};
        RadixSort(packed, packedBits);
        data.order.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            data.order[i] = packed[i].second;
        }
        return;
    }
    inRowOrder();
    // Each key as an unsigned number per row in ascending order (0 is NULL); a descending key
    // counts down from its largest value.
    const std::size_t width = keys.size();
    std::vector<std::vector<std::uint64_t>> columns(width, std::vector<std::uint64_t>(count));
    std::vector<int> widths(width);
    int bits = 0;
    for (std::size_t k = 0; k < width; ++k) {
        const SortKey& key = keys[k];
        std::vector<std::uint64_t>& values = columns[k];
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint64_t value = 0;
            const RowRef& row = data.rows[i];
            if (key.column >= 0) {
                const OutColumn& out = data.columns[key.column];
                if (out.kind == ItemKind::Count) {
                    value = NumberKey(
                        static_cast<double>(data.counts[i * data.countItems +
                                                        static_cast<std::size_t>(out.aggregate)]));
                } else if (!data.sumNull[i]) {
                    value = NumberKey(static_cast<double>(data.sums[i]));
                }
            } else if (key.ref.join >= 0 || IsTextField(key.ref.field)) {
                value = ranks.RankOf(key.ref, row);
            } else if (!data.IsNullAt(key.ref, row)) {
                value = NumberKey(key.ref.field == MessageField::Date
                                      ? data.messages.date[row.message]
                                      : static_cast<double>(data.messages.size[row.message]));
            }
            values[i] = value;
        }
        const std::uint64_t largest = *std::max_element(values.begin(), values.end());
        if (key.descending) {
            for (std::uint64_t& value : values) {
                value = largest - value;
            }
        }
        widths[k] = static_cast<int>(std::bit_width(largest));
        bits += widths[k];
    }
    if (bits <= 64) {
        // Ranks of a few columns fit one number: sort pairs of it and the row.
        PackedKeys packed(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint64_t key = 0;
            for (std::size_t k = 0; k < width; ++k) {
                key = widths[k] == 64 ? columns[k][i] : (key << widths[k]) | columns[k][i];
            }
            packed[i] = {key, i};
        }
        RadixSort(packed, bits);
        for (std::uint32_t i = 0; i < count; ++i) {
            data.order[i] = packed[i].second;
        }
        return;
    }
    std::sort(data.order.begin(), data.order.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t k = 0; k < width; ++k) {
            if (columns[k][a] != columns[k][b]) {
                return columns[k][a] < columns[k][b];
            }
        }
        return a < b;
    });
}

}  // namespace morvax::query
