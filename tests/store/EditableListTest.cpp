// SPDX-License-Identifier: MIT
// In-place editing of the local-domains list and of the report pages' domain list, with the
// enable state of "Eliminar".
#include "store/EditableList.h"

#include <gtest/gtest.h>

namespace morvax {
namespace {

using Texts = std::vector<std::string>;

// Each case appends one entry, adds a second one and ends its edit with a different confirm flag
// and text. The new entry counts as pending, and Remove is enabled, until EndEdit settles it.
TEST(EditableList, AddThenEndEditDecidesTheNewEntry) {
    struct Case {
        const char* name;
        bool confirmed;
        const char* typed;
        Texts expected;
    } cases[] = {
        {"Escape removes the new entry", false, "ignored", {"a.cu"}},
        {"Enter without typing keeps an empty entry", true, "", {"a.cu", ""}},
        {"Enter keeps what was typed", true, "b.cu", {"a.cu", "b.cu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditableList list;
        list.Append("a.cu");
        // Add appends at the end, so after one Append the new entry's index is 1.
        const std::size_t index = list.Add();
        EXPECT_EQ(index, 1u);
        EXPECT_TRUE(list.NewEntryPending());
        EXPECT_TRUE(list.RemoveEnabled());
        // Cancelling a pending new entry drops it. Confirming stores the typed text, even when
        // that text is empty.
        list.EndEdit(index, c.confirmed, c.typed);
        EXPECT_FALSE(list.NewEntryPending());
        EXPECT_EQ(list.Entries(), c.expected);
    }
}

// Remove starts disabled on an empty list. Cancelling the only new entry leaves the list empty
// again, so Remove stays disabled.
TEST(EditableList, CancellingTheOnlyNewEntryDisablesRemove) {
    EditableList list;
    EXPECT_FALSE(list.RemoveEnabled());
    list.EndEdit(list.Add(), false, "");
    EXPECT_TRUE(list.Empty());
    EXPECT_FALSE(list.RemoveEnabled());
}

TEST(EditableList, CancelledEditOfAnExistingEntryKeepsItsText) {
    EditableList list;
    list.EndEdit(list.Add(), true, "a.cu");
    list.Append("b.cu");
    // After the new entry's edit ended, a later cancelled edit removes nothing.
    list.EndEdit(0, false, "changed");
    // Index 1 was appended, not added, so a cancelled edit there also keeps "b.cu". Only a
    // confirmed edit replaces an entry's text, as the call two lines down shows.
    list.EndEdit(1, false, "changed");
    EXPECT_EQ(list.Entries(), (Texts{"a.cu", "b.cu"}));
    list.EndEdit(1, true, "c.cu");
    EXPECT_EQ(list.Entries(), (Texts{"a.cu", "c.cu"}));
}

// Remove takes indexes in any order. A repeated index counts once and an index past the end is
// ignored, so {4, 0, 2, 2} on a..e leaves b and d.
TEST(EditableList, RemoveTakesEverySelectedEntry) {
    struct Case {
        std::vector<std::size_t> selected;
        Texts expected;
    } cases[] = {
        {{}, {"a", "b", "c", "d", "e"}},
        {{1, 2}, {"a", "d", "e"}},         // adjacent
        {{4, 0, 2, 2}, {"b", "d"}},        // any order, repeats
        {{0, 1, 2, 3, 4}, {}},             // all
        {{7}, {"a", "b", "c", "d", "e"}},  // outside the list
    };
    for (const Case& c : cases) {
        EditableList list;
        for (const char* text : {"a", "b", "c", "d", "e"}) {
            list.Append(text);
        }
        list.Remove(c.selected);
        EXPECT_EQ(list.Entries(), c.expected);
        // Remove stays enabled exactly while at least one entry remains.
        EXPECT_EQ(list.RemoveEnabled(), !c.expected.empty());
    }
}

}  // namespace
}  // namespace morvax
