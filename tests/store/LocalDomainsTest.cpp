// SPDX-License-Identifier: MIT
// Loading and saving the local domains: the hidden placeholder row, duplicates, and what the
// table holds after a failed save.
#include "store/LocalDomains.h"

#include <gtest/gtest.h>

#include "platform/UserPrompts.h"
#include "resources/Placeholders.h"
#include "resources/Texts.h"
#include "store/DatabaseLocation.h"
#include "tests/support/ReportTestSupport.h"

namespace morvax {
namespace {

using Texts = std::vector<std::string>;

// Reads the stored localdomain column and sorts it, so the comparisons do not depend on row order.
Texts Stored() {
    Texts rows = test::Column("localdomains", "localdomain");
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Takes the texts by value and returns them sorted, leaving the caller's vector untouched.
Texts Sorted(Texts texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Loading shows every row except one that equals the placeholder byte for byte. A different casing
// of the placeholder is shown as an ordinary entry.
TEST(LocalDomains, LoadHidesOnlyTheExactPlaceholder) {
    struct Case {
        const char* name;
        Texts rows;  // besides nothing: the table holds exactly these
        Texts shown;
    } cases[] = {
        {"only the placeholder", {std::string(LocalHostPlaceholder)}, {}},
        {"entries",
         {"ejemplo.cu", std::string(LocalHostPlaceholder), "b.cu"},
         {"b.cu", "ejemplo.cu"}},
        // The comparison is exact: another spelling is a user's entry.
        {"placeholder in capitals", {"MORVAX.LOCALHOST", "a.cu"}, {"MORVAX.LOCALHOST", "a.cu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchDatabase database;
        // The scratch database comes with rows of its own, so the table is emptied before each
        // case writes exactly its rows.
        DatabaseConnection.ExecuteNative("DELETE FROM localdomains");
        for (const std::string& row : c.rows) {
            DatabaseConnection.ExecuteNative("INSERT INTO localdomains VALUES ('" + row + "')");
        }
        RecordingPrompts prompts;
        LocalDomainsModel model(DatabaseConnection, prompts);
        // This entry must be gone after loading, which shows that loading replaces the list
        // instead of adding to it.
        model.List().Append("left over from an earlier window");
        EXPECT_TRUE(model.LoadLocalDomains());
        EXPECT_EQ(Sorted(model.List().Entries()), c.shown);
        EXPECT_EQ(model.List().RemoveEnabled(), !c.shown.empty());
        // A successful load shows no prompt at all.
        EXPECT_TRUE(prompts.prompts.empty());
    }
}

// Saving stores each distinct entry once plus the placeholder, even for an empty list. Duplicates
// are matched without regard to case, so of "A.cu" and "a.CU" only the first is kept.
TEST(LocalDomains, SaveWritesTheEntriesOnceAndThePlaceholder) {
    const std::string placeholder(LocalHostPlaceholder);
    struct Case {
        Texts entries;
        Texts stored;
    } cases[] = {
        {{"a.cu", "b.cu"}, {"a.cu", "b.cu", placeholder}},
        {{"a.cu", "a.cu", "b.cu"}, {"a.cu", "b.cu", placeholder}},
        {{"A.cu", "a.CU"}, {"A.cu", placeholder}},
        {{}, {placeholder}},
        {{""}, {"", placeholder}},
    };
    for (const Case& c : cases) {
        test::ScratchDatabase database;
        RecordingPrompts prompts;
        LocalDomainsModel model(DatabaseConnection, prompts);
        model.LoadLocalDomains();
        // Appending and then removing an entry before the new ones are typed checks that removed
        // entries are not saved.
        model.List().Append("old.cu");
        model.List().Remove({0});
        for (const std::string& entry : c.entries) {
            // Each entry goes through Add and a confirmed EndEdit, the same path as typing into
            // the page.
            model.List().EndEdit(model.List().Add(), true, entry);
        }
        EXPECT_TRUE(model.SaveLocalDomains());
        EXPECT_TRUE(prompts.prompts.empty());
        EXPECT_EQ(Stored(), Sorted(c.stored));
        // What was saved is what the page shows next time.
        LocalDomainsModel again(DatabaseConnection, prompts);
        again.LoadLocalDomains();
        // The placeholder is the last element of every expected list, so dropping it gives what
        // the reloaded page shows.
        EXPECT_EQ(Sorted(again.List().Entries()),
                  Sorted(Texts(c.stored.begin(), c.stored.end() - 1)));
    }
}

TEST(LocalDomains, FailedSaveIsToldAndKeepsTheOldRows) {
    test::ScratchDatabase database;
    test::SetLocalDomains({"old.cu"});
    RecordingPrompts prompts;
    // The third argument is the caption that the error prompt carries.
    LocalDomainsModel model(DatabaseConnection, prompts, "morvax");
    model.LoadLocalDomains();
    model.List().Append("new.cu");
    model.List().Append("other.cu");
    // The table is emptied, the first entry stored, then the disk is full.
    DatabaseConnection.SetWriteFault(db::WriteFault{3, SQLITE_FULL, true});
    EXPECT_FALSE(model.SaveLocalDomains());
    // The fault is cleared before the checks so that reading the table back works normally.
    DatabaseConnection.SetWriteFault(std::nullopt);
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, texts::kDatabaseAccessError);
    EXPECT_EQ(prompts.prompts[0].caption, "morvax");
    EXPECT_EQ(prompts.prompts[0].icon, PromptIcon::Error);
    // The partial writes did not stay: the table still holds the old row and the placeholder,
    // exactly as before the save.
    EXPECT_EQ(Stored(), Sorted({"old.cu", std::string(LocalHostPlaceholder)}));
}

// With the connection closed, the load fails but LoadLocalDomains still returns true with an empty
// list. The failure is reported through a single prompt.
TEST(LocalDomains, LoadErrorIsToldWithThePageCaption) {
    test::ScratchDatabase database;
    DatabaseConnection.Close();
    RecordingPrompts prompts;
    LocalDomainsModel model(DatabaseConnection, prompts, "morvax");
    EXPECT_TRUE(model.LoadLocalDomains());
    EXPECT_TRUE(model.List().Empty());
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, texts::kDatabaseAccessError);
    EXPECT_EQ(prompts.prompts[0].caption, texts::kMorvax);
}

}  // namespace
}  // namespace morvax
