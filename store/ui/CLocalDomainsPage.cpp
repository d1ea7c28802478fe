// SPDX-License-Identifier: MIT
// Controls and handlers of the page "Definir dominios locales ...".
#include "store/ui/CLocalDomainsPage.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/statbox.h>

#include "platform/ui/PickerValues.h"
#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "resources/Texts.h"
#include "store/DatabaseLocation.h"

namespace morvax::ui {

CLocalDomainsPage::CLocalDomainsPage(wxWindow* frame, PageServices& services)
    : CPageBase(frame, texts::kHeaderLocalDomains, {5, 5, 324, 12}),
      model_(DatabaseConnection, services.prompts, services.applicationName) {
    auto* group = new wxStaticBox(this, wxID_ANY, FromUtf8(texts::kLocalDomainsGroup));
    Place(group, {5, 51, 324, 74}, Fit::Exact);
    list_ = new wxListCtrl(this, ids::kLocalDomainList, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_NO_HEADER | wxLC_EDIT_LABELS | wxBORDER_THEME);
    Place(list_, {11, 62, 257, 56}, Fit::Exact);
    list_->Bind(wxEVT_LIST_END_LABEL_EDIT, &CLocalDomainsPage::OnEndLabelEdit, this);

    auto* add = new wxButton(this, ids::kAddButton, FromUtf8(texts::kAdd));
    Place(add, {274, 62, 50, 12}, Fit::RoomBelow);
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    removeButton_ = new wxButton(this, ids::kRemoveButton, FromUtf8(texts::kRemove));
    Place(removeButton_, {274, 105, 50, 12});
    removeButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });
    // Stays disabled until UpdateRemoveButton asks the model whether removing is allowed.
    removeButton_->Disable();

    AddRule();
    AddOkButton(texts::kAccept);
    AddCloseButton();
}

void CLocalDomainsPage::OnInitDialog() {
    // The column starts as wide as the list, so that a new entry has room to be typed in; it
    // grows for longer texts and never narrows.
    list_->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, list_->GetClientSize().x);
    // Entries come from the model and only then are shown, so the list mirrors the model.
    model_.LoadLocalDomains();
    ShowEntries();
    UpdateRemoveButton();
}

void CLocalDomainsPage::OnOK() {
    (void)model_.SaveLocalDomains();
    HidePage();
}

void CLocalDomainsPage::OnAdd() {
    // The model appends the entry and returns its index. The list item goes at the same index, so
    // rows and entries stay in step.
    const long index = static_cast<long>(model_.List().Add());
    list_->InsertItem(index, wxEmptyString);
    // Focus comes first so that the label editor opens on this list.
    list_->SetFocus();
    list_->EditLabel(index);
    UpdateRemoveButton();
}

void CLocalDomainsPage::OnRemove() {
    const std::vector<std::size_t> selected = SelectedRows(list_);
    if (selected.empty()) {
        return;
    }
    // The whole list is rebuilt because removing entries shifts the indices of those after them.
    model_.List().Remove(selected);
    ShowEntries();
    UpdateRemoveButton();
}

void CLocalDomainsPage::OnEndLabelEdit(wxListEvent& event) {
    const auto index = static_cast<std::size_t>(event.GetIndex());
    if (event.IsEditCancelled()) {
        // Read before EndEdit, which settles the pending entry.
        const bool wasNew = model_.List().NewEntryPending();
        model_.List().EndEdit(index, false, {});
        // When the cancelled edit was a new entry, the list is rebuilt from the model once this
        // event has finished.
        if (wasNew) {
            // The editor still refers to the item while this event runs; it goes afterwards.
            CallAfter([this] {
                ShowEntries();
                UpdateRemoveButton();
            });
        }
        return;
    }
    const wxString text = event.GetLabel();
    // An accepted text goes to the model as UTF-8, and the column widens to fit it.
    model_.List().EndEdit(index, true, ToUtf8(text));
    WidenColumnFor(text);
    // Refresh followed by Update repaints the edited row at once.
    list_->Refresh();
    list_->Update();
}

void CLocalDomainsPage::ShowEntries() {
    list_->DeleteAllItems();
    long index = 0;
    for (const std::string& entry : model_.List().Entries()) {
        const wxString text = FromUtf8(entry);
        list_->InsertItem(index++, text);
        WidenColumnFor(text);
    }
}

void CLocalDomainsPage::WidenColumnFor(const wxString& text) {
    // Leaves 25 pixels of margin. A text 300 pixels wide asks for 325, which widens a 257-pixel
    // column; a 100-pixel text leaves it alone.
    const int wanted = list_->GetTextExtent(text).x + 25;
    if (list_->GetColumnWidth(0) < wanted) {
        list_->SetColumnWidth(0, wanted);
    }
}

void CLocalDomainsPage::UpdateRemoveButton() {
    // The button follows the model's rule rather than the list's selection.
    removeButton_->Enable(model_.List().RemoveEnabled());
}

}  // namespace morvax::ui
