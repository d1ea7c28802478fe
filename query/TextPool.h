// SPDX-License-Identifier: MIT
// Internal: the distinct texts of one column, each stored once and numbered from 1 in the
// order first seen (0 stands for NULL), so that a million rows become a million numbers and
// what depends on the text alone is worked out once per distinct text.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace morvax::query {

class TextPool {
  public:
    TextPool();

    // The number of `text`, adding it when new.
    std::uint32_t Intern(std::string_view text);
    // The text of a number from Intern; empty for 0.
    [[nodiscard]] std::string_view Text(std::uint32_t id) const {
        assert(id < Size());
        return {bytes_.data() + offsets_[id], offsets_[id + 1] - offsets_[id]};
    }
    // Numbers in use, 0 included: ids run from 0 to Size() - 1.
    [[nodiscard]] std::size_t Size() const { return offsets_.size() - 1; }

  private:
    void Grow();

    std::vector<char> bytes_;
    std::vector<std::size_t> offsets_;  // text i is bytes_[offsets_[i], offsets_[i + 1])
    // Open addressing: the high half of the hash above the id; 0 is an empty slot.
    std::vector<std::uint64_t> slots_;
};

}  // namespace morvax::query
