// SPDX-License-Identifier: MIT
// The page "Definir dominios locales ...": loading without the hidden row, "Adicionar" with
// Escape and with Enter, removing several entries, and "Aceptar" with a repeated entry.
#include <gtest/gtest.h>

#include <wx/listctrl.h>

#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "store/DatabaseLocation.h"
#include "store/ui/CLocalDomainsPage.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/support/ReportTestSupport.h"

namespace morvax::test {
namespace {

using Texts = std::vector<std::string>;

// Fixture that keeps the shown page and its list control so each test can drive the in-place
// editor and compare what the list shows with what the table holds.
class LocalDomainsPage : public MainWindowTest {
  protected:
    // Shows the page over a table holding `rows` (the placeholder row is always there).
    void Open(std::initializer_list<std::string_view> rows = {}) {
        // Start comes first so the database is open before the rows are written. The rows must be
        // in the table before ChooseMenu, because the page reads the table when the menu command
        // shows it.
        CMainDlg& main = Start();
        SetLocalDomains(rows);
        ChooseMenu(&main, ids::kCmdLocalDomains);
        page_ = main.PageWindow();
        // The list is looked up on each Open. A test that shows the page again must look it up
        // again, as CloseForgetsTheEdits does.
        list_ = Find<wxListCtrl>(page_, ids::kLocalDomainList);
        ASSERT_NE(list_, nullptr);
    }
    // The labels come back in display order, unsorted. Comparing them with an ordered vector
    // therefore also checks where new entries land: for example "ejemplo.cu" first, then the newly
    // added "".
    Texts Shown() const {
        Texts texts;
        for (long i = 0; i < list_->GetItemCount(); ++i) {
            texts.push_back(ui::ToUtf8(list_->GetItemText(i)));
        }
        return texts;
    }
    // The table's row order is not pinned, so the column is sorted before comparing. Unlike Shown,
    // the result includes the placeholder row "morvax.localhost".
    static Texts Stored() {
        Texts rows = Column("localdomains", "localdomain");
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool RemoveEnabled() const { return page_->FindWindow(ids::kRemoveButton)->IsEnabled(); }
    // "Adicionar", then the in-place edit ends: with Enter after typing `text`, or with Escape.
    void AddEntry(const char* text, bool enter = true) {
        ASSERT_TRUE(Click(page_, ids::kAddButton));
        ASSERT_NE(list_->GetEditControl(), nullptr);
        list_->GetEditControl()->SetValue(wxString::FromUTF8(text));
        // EndEditLabel takes a cancel flag, so enter=true commits the typed text and enter=false
        // acts as Escape. Flush lets the end-of-edit event reach the page before the test reads
        // the list.
        list_->EndEditLabel(!enter);
        Flush();
    }

    wxWindow* page_ = nullptr;
    wxListCtrl* list_ = nullptr;
};

TEST_F(LocalDomainsPage, ShowsTheDomainsWithoutTheHiddenRow) {
    Open({"ejemplo.cu", "correo.ejemplo.cu"});
    Texts shown = Shown();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (Texts{"correo.ejemplo.cu", "ejemplo.cu"}));
    EXPECT_TRUE(RemoveEnabled());
    // The remove tests need multiple selection, and the add tests need label editing.
    EXPECT_FALSE(list_->HasFlag(wxLC_SINGLE_SEL));
    EXPECT_TRUE(list_->HasFlag(wxLC_EDIT_LABELS));
}

TEST_F(LocalDomainsPage, OnlyTheHiddenRowShowsAnEmptyList) {
    // With no rows given, the table holds only the placeholder, which the page hides. The list is
    // therefore empty and "Remove" starts disabled.
    Open();
    EXPECT_EQ(list_->GetItemCount(), 0);
    EXPECT_FALSE(RemoveEnabled());
}

TEST_F(LocalDomainsPage, AddThenEscapeTakesTheNewEntryBack) {
    Open();
    ASSERT_TRUE(Click(page_, ids::kAddButton));
    // The click adds the row before anything is typed, so the count is already 1 and "Remove" is
    // usable.
    EXPECT_EQ(list_->GetItemCount(), 1);
    EXPECT_TRUE(RemoveEnabled());
    ASSERT_NE(list_->GetEditControl(), nullptr);
    // Cancelling the edit of a just-added row removes it from both the list and the page's model.
    list_->EndEditLabel(true);
    Flush();
    EXPECT_EQ(list_->GetItemCount(), 0);
    EXPECT_FALSE(RemoveEnabled());
    EXPECT_TRUE(dynamic_cast<ui::CLocalDomainsPage*>(page_)->Model().List().Empty());
}

TEST_F(LocalDomainsPage, AddThenEnterWithNothingTypedKeepsAnEmptyEntry) {
    Open({"ejemplo.cu"});
    AddEntry("");
    EXPECT_EQ(Shown(), (Texts{"ejemplo.cu", ""}));
    EXPECT_TRUE(RemoveEnabled());
}

TEST_F(LocalDomainsPage, CancellingTheEditOfAnOldEntryKeepsItsText) {
    Open({"ejemplo.cu"});
    // The edit control gets new text but is then cancelled, so the old label must come back
    // unchanged.
    list_->EditLabel(0);
    ASSERT_NE(list_->GetEditControl(), nullptr);
    list_->GetEditControl()->SetValue("otro.cu");
    list_->EndEditLabel(true);
    Flush();
    EXPECT_EQ(Shown(), Texts{"ejemplo.cu"});
}

TEST_F(LocalDomainsPage, SeveralSelectedEntriesGoTogether) {
    Open();
    for (const char* domain : {"a.cu", "b.cu", "c.cu", "d.cu"}) {
        AddEntry(domain);
    }
    // Nothing selected: nothing happens.
    ASSERT_TRUE(Click(page_, ids::kRemoveButton));
    EXPECT_EQ(Shown().size(), 4u);
    // Rows 1 and 2 are "b.cu" and "c.cu". After they go, "a.cu" and "d.cu" sit at rows 0 and 1,
    // and the next pass selects and removes both.
    for (const long i : {1L, 2L}) {
        list_->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    ASSERT_TRUE(Click(page_, ids::kRemoveButton));
    EXPECT_EQ(Shown(), (Texts{"a.cu", "d.cu"}));
    for (const long i : {0L, 1L}) {
        list_->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    ASSERT_TRUE(Click(page_, ids::kRemoveButton));
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(RemoveEnabled());
}

TEST_F(LocalDomainsPage, AcceptStoresEachEntryOnceWithTheHiddenRow) {
    Open({"viejo.cu"});
    list_->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ASSERT_TRUE(Click(page_, ids::kRemoveButton));
    AddEntry("ejemplo.cu");
    // The duplicate shows twice in the list, but after "Aceptar" the table holds it once, next to
    // "b.cu" and the placeholder. The removed "viejo.cu" is gone.
    AddEntry("ejemplo.cu");
    AddEntry("b.cu");
    ASSERT_TRUE(Click(page_, ids::kIdOk));
    EXPECT_TRUE(prompts.prompts.empty());
    EXPECT_EQ(Stored(), (Texts{"b.cu", "ejemplo.cu", "morvax.localhost"}));
    EXPECT_FALSE(page_->IsShown());
    // The page is hidden after "Aceptar", yet the current page index stays at 2.
    EXPECT_EQ(main_->GetCurrentPage(), 2);
}

TEST_F(LocalDomainsPage, CloseForgetsTheEdits) {
    Open({"ejemplo.cu"});
    AddEntry("nuevo.cu");
    // "Cancel" writes nothing, so the table keeps only the old entry and the placeholder.
    ASSERT_TRUE(Click(page_, ids::kIdCancel));
    EXPECT_FALSE(page_->IsShown());
    EXPECT_EQ(Stored(), (Texts{"ejemplo.cu", "morvax.localhost"}));
    // Shown again, the page reads the table afresh.
    ChooseMenu(main_, ids::kCmdLocalDomains);
    list_ = Find<wxListCtrl>(main_->PageWindow(), ids::kLocalDomainList);
    EXPECT_EQ(Shown(), Texts{"ejemplo.cu"});
}

TEST_F(LocalDomainsPage, TheColumnGrowsForALongDomainAndNeverNarrows) {
    Open();
    const int before = list_->GetColumnWidth(0);
    const std::string longDomain =
        "servidor-de-correo-muy-largo.departamento.organizacion." + std::string(40, 'x') + ".cu";
    AddEntry(longDomain.c_str());
    const int widened = list_->GetColumnWidth(0);
    // The widened column fits the text plus at least 25 pixels.
    EXPECT_GE(widened, list_->GetTextExtent(wxString(longDomain)).x + 25);
    EXPECT_GT(widened, before);
    list_->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ASSERT_TRUE(Click(page_, ids::kRemoveButton));
    AddEntry("a.cu");
    // After the long entry is removed and a short one added, the width stays at its widened value.
    EXPECT_EQ(list_->GetColumnWidth(0), widened);
}

}  // namespace
}  // namespace morvax::test
