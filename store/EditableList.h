// SPDX-License-Identifier: MIT
// A list of texts that the user edits in place, as the local-domains page and the report pages'
// domain list hold it: "Adicionar" starts a new entry, an edit ends confirmed or cancelled,
// "Eliminar" removes the selected entries. The window only mirrors this state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvax {

class EditableList {
  public:
    [[nodiscard]] const std::vector<std::string>& Entries() const { return entries_; }
    [[nodiscard]] std::size_t Size() const { return entries_.size(); }
    [[nodiscard]] bool Empty() const { return entries_.empty(); }
    // True from Add until the first edit of the new entry ends.
    [[nodiscard]] bool NewEntryPending() const { return newEntryPending_; }
    // "Eliminar" is usable while the list holds an entry.
    [[nodiscard]] bool RemoveEnabled() const { return !entries_.empty(); }

    // Appends an entry (loading from the database; no edit is started).
    void Append(std::string text) { entries_.push_back(std::move(text)); }
    void Clear();

    // "Adicionar": appends an empty entry whose in-place edit starts now; returns its index.
    std::size_t Add();
    // End of the in-place edit of entry `index`. Confirmed: the entry takes `text`, even an
    // empty one. Cancelled: a new entry from Add is removed again, an existing one keeps its
    // text. An index outside the list is ignored.
    void EndEdit(std::size_t index, bool confirmed, std::string_view text);
    // "Eliminar": removes every entry whose index is in `selected` (any order, repeats
    // allowed); nothing when it is empty.
    void Remove(const std::vector<std::size_t>& selected);

  private:
    std::vector<std::string> entries_;
    bool newEntryPending_ = false;
};

}  // namespace morvax
