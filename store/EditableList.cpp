// SPDX-License-Identifier: MIT
// In-place editing of a list of texts.
#include "store/EditableList.h"

#include <algorithm>

namespace morvax {

void EditableList::Clear() {
    entries_.clear();
    newEntryPending_ = false;
}

std::size_t EditableList::Add() {
    entries_.emplace_back();
    newEntryPending_ = true;
    return entries_.size() - 1;
}

// The pending flag is read and cleared before the index check, so even an ignored index ends the
// new entry's edit state.
void EditableList::EndEdit(std::size_t index, bool confirmed, std::string_view text) {
    const bool wasNew = newEntryPending_;
    newEntryPending_ = false;
    if (index >= entries_.size()) {
        return;
    }
    if (confirmed) {
        entries_[index] = std::string(text);
    } else if (wasNew) {
        // Only a cancelled edit of an entry just made by Add removes it; a cancelled edit of an
        // existing entry leaves its text as it was.
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void EditableList::Remove(const std::vector<std::size_t>& selected) {
    // Indices are marked first and the survivors are then packed forward in one pass, keeping
    // their order. For example, entries a,b,c,d with selected {2,0,2,9} mark 0 and 2 and leave
    // b,d; the repeat and the 9 change nothing.
    std::vector<bool> doomed(entries_.size(), false);
    for (std::size_t index : selected) {
        if (index < doomed.size()) {
            doomed[index] = true;
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (doomed[i]) {
            continue;
        }
        if (kept != i) {
            entries_[kept] = std::move(entries_[i]);
        }
        ++kept;
    }
    entries_.resize(kept);
}

}  // namespace morvax
