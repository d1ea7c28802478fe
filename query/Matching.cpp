// SPDX-License-Identifier: MIT
#include "query/Matching.h"

#include <string>
#include <unordered_map>

#include "db/jet/JetLike.h"
#include "query/NoCase.h"

namespace morvax::query {

using db::JetLikeSuffixMatch;

// Builds, for each pool text id, the lookup rows its key matches, stored flat in rows with offsets
// in start.
MatchLists MatchJoin(const Join& join, const TextPool& pool, const LookupRows& lookup) {
    const std::vector<std::optional<std::string>>& keys = lookup.columns[join.column];
    MatchLists lists;
    lists.start.reserve(pool.Size() + 1);
    lists.start.push_back(0);
    // With start[0] and start[1] both 0, id 0 (NULL) gets an empty span, so Of(0) yields no rows.
    lists.start.push_back(0);  // NULL matches nothing
    // Suffix LIKE cannot be hashed, so every text is tested against every non-NULL key.
    if (join.suffixLike) {
        for (std::uint32_t id = 1; id < pool.Size(); ++id) {
            for (std::uint32_t row = 0; row < keys.size(); ++row) {
                if (keys[row] && JetLikeSuffixMatch(*keys[row], pool.Text(id))) {
                    lists.rows.push_back(row);
                }
            }
            lists.start.push_back(static_cast<std::uint32_t>(lists.rows.size()));
        }
        assert(lists.start.size() == pool.Size() + 1);
        return lists;
    }
    // Folded keys map to their lookup rows in ascending order, so "A.com" and "a.com" share one
    // entry and each text needs one lookup.
    std::unordered_map<std::string, std::vector<std::uint32_t>> byKey;
    std::string folded;
    for (std::uint32_t row = 0; row < keys.size(); ++row) {
        if (keys[row]) {
            FoldInto(folded, *keys[row]);
            byKey[folded].push_back(row);
        }
    }
    for (std::uint32_t id = 1; id < pool.Size(); ++id) {
        FoldInto(folded, pool.Text(id));
        if (auto found = byKey.find(folded); found != byKey.end()) {
            lists.rows.insert(lists.rows.end(), found->second.begin(), found->second.end());
        }
        // Pushed even without a match, which leaves an empty span and keeps start one longer than
        // the pool.
        lists.start.push_back(static_cast<std::uint32_t>(lists.rows.size()));
    }
    assert(lists.start.size() == pool.Size() + 1);
    return lists;
}

}  // namespace morvax::query
