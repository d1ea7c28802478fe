// SPDX-License-Identifier: MIT
// Internal: texts compared as SQLite's NOCASE compares them (ASCII letters without case), and
// numbers as keys that sort as the numbers do.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/Connection.h"
#include "query/TextPool.h"

namespace morvax::query {

// Appends `text` with ASCII letters in lower case.
inline void AppendFolded(std::string& out, std::string_view text) {
    for (char c : text) {
        out.push_back(db::detail::FoldAscii(c));
    }
}

// `text` with ASCII letters in lower case, into `folded` (reused from call to call).
inline void FoldInto(std::string& folded, std::string_view text) {
    folded.clear();
    AppendFolded(folded, text);
}

// Ranks of `count` texts in NOCASE order, texts that compare equal sharing one; NULL (a text
// that `present` denies) ranks 0, below every text, as SQLite orders NULL first. The texts are
// folded once, so that the sort compares plain bytes: NOCASE order is the folded texts' byte
// order, shorter first on a common start.
template <typename TextOf, typename Present>
std::vector<std::uint32_t> NoCaseRanks(std::size_t count, TextOf textOf, Present present) {
    std::vector<std::uint32_t> order;
    std::string folded;
    std::vector<std::size_t> starts(count + 1, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        starts[i] = folded.size();
        if (present(i)) {
            order.push_back(i);
            AppendFolded(folded, textOf(i));
        }
    }
    starts[count] = folded.size();
    auto foldedOf = [&](std::uint32_t i) {
        return std::string_view(folded.data() + starts[i], starts[i + 1] - starts[i]);
    };
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return foldedOf(a) < foldedOf(b); });
    std::vector<std::uint32_t> ranks(count, 0);
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k == 0 || foldedOf(order[k - 1]) != foldedOf(order[k])) {
            ++rank;
        }
        ranks[order[k]] = rank;
    }
    return ranks;
}

// A number as an unsigned key in numeric order; 0 is kept for NULL.
inline std::uint64_t NumberKey(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// NOCASE ranks of a pool's texts by id; NULL (id 0) ranks 0.
inline std::vector<std::uint32_t> PoolRanks(const TextPool& pool) {
    return NoCaseRanks(
        pool.Size(), [&](std::uint32_t i) { return pool.Text(i); },
        [](std::uint32_t i) { return i != 0; });
}

}  // namespace morvax::query
