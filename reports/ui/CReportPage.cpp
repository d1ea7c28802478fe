// SPDX-License-Identifier: MIT
// The shared controls of the report pages and the views of their lists.
#include "reports/ui/CReportPage.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/timectrl.h>
#include <wx/utils.h>

#include "platform/ui/PickerValues.h"
#include "platform/ui/SunkenLabel.h"
#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "resources/Texts.h"

namespace morvax::ui {

namespace {
// GTK draws a disabled list exactly like an enabled one; a disabled list is shown on the
// dialog's grey, with grey text, as the other disabled fields are.
void EnableList(wxListCtrl* list, bool enabled) {
    list->Enable(enabled);
    list->SetBackgroundColour(enabled ? wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX)
                                      : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    list->SetForegroundColour(enabled ? wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT)
                                      : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    list->Refresh();
}

// The room the list keeps on each side of an item's check box.
constexpr int kCheckBoxMargin = 5;

// The column grows to the text's width plus 25 pixels, plus `extra` for what shares the
// column with the text.
void WidenColumn(wxListCtrl* list, int column, const wxString& text, int extra = 0) {
    const int wanted = list->GetTextExtent(text).x + 25 + extra;
    if (list->GetColumnWidth(column) < wanted) {
        list->SetColumnWidth(column, wanted);
    }
}

}  // namespace

int CheckBoxWidth(wxWindow* list) {
    return wxRendererNative::Get().GetCheckBoxSize(list).x + 2 * kCheckBoxMargin;
}

CheckListView::CheckListView(wxWindow* page, int id, const DlgRect& rect, bool withDetail)
    : list_(new wxListCtrl(page, id, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_NO_HEADER | wxBORDER_THEME)),
      withDetail_(withDetail) {
    Place(list_, rect, Fit::Exact);
}

void CheckListView::SetUp() {
    list_->EnableCheckBoxes(true);
    if (withDetail_) {
        list_->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, 60);
        list_->InsertColumn(1, wxEmptyString);
    } else {
        list_->InsertColumn(0, wxEmptyString);
    }
}

void CheckListView::Show(const CheckList& list) {
    list_->DeleteAllItems();
    long index = 0;
    for (const CheckItem& item : list.items) {
        const wxString text = FromUtf8(item.text);
        list_->InsertItem(index, text);
        // The check box shares column 0 with the text: the column takes both, so neither a
        // long user name nor a code past the first 60 pixels is cut.
        WidenColumn(list_, 0, text, CheckBoxWidth(list_));
        if (withDetail_) {
            list_->SetItem(index, 1, FromUtf8(item.detail));
        }
        list_->CheckItem(index, item.checked);
        ++index;
    }
    if (withDetail_ && !list.items.empty()) {
        // The names are as long as they come; the column takes the longest.
        list_->SetColumnWidth(1, wxLIST_AUTOSIZE);
    }
    list_->Refresh();
}

void CheckListView::Read(CheckList& list) const {
    const auto count = static_cast<long>(list.items.size());
    for (long i = 0; i < count && i < list_->GetItemCount(); ++i) {
        list.items[static_cast<std::size_t>(i)].checked = list_->IsItemChecked(i);
    }
}

void CheckListView::CheckAll(bool checked) {
    for (long i = 0; i < list_->GetItemCount(); ++i) {
        list_->CheckItem(i, checked);
    }
}

wxWindow* AddMarkButton(wxWindow* page, int id, std::string_view text, const DlgRect& rect,
                        CheckListView& view, bool checked) {
    auto* button = new wxButton(page, id, FromUtf8(text));
    Place(button, rect);
    button->Bind(wxEVT_BUTTON, [&view, checked](wxCommandEvent&) { view.CheckAll(checked); });
    return button;
}

DomainListView::DomainListView(wxWindow* page, DomainTargetList& model, const Rects& rects)
    : model_(model), page_(page) {
    any_ = new wxCheckBox(page, ids::kAnyDomain, FromUtf8(texts::kAnyDomain));
    Place(any_, rects.any);
    any_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnAny(); });
    list_ = new wxListCtrl(page, ids::kReportDomainList, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_NO_HEADER | wxLC_EDIT_LABELS | wxBORDER_THEME);
    Place(list_, rects.list, Fit::Exact);
    list_->Bind(wxEVT_LIST_END_LABEL_EDIT, &DomainListView::OnEndLabelEdit, this);
    EnableList(list_, false);
    add_ = new wxButton(page, ids::kReportAddDomain, FromUtf8(texts::kAdd));
    Place(add_, rects.add, Fit::RoomBelow);
    add_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    add_->Disable();
    remove_ = new wxButton(page, ids::kReportRemoveDomain, FromUtf8(texts::kRemove));
    Place(remove_, rects.remove);
    remove_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });
    remove_->Disable();
    // Where this platform's buttons need more room than the template gives, they move left
    // and the list gives up that width, so that the target group keeps its place between the
    // page's rule lines; only a list that would become too narrow makes the group grow.
    if (auto* group = page->FindWindow(ids::kTargetGroup)) {
        const int margin = DialogToPixels(page, {0, 0, 6, 0}).width;
        const int right = std::max(add_->GetRect().GetRight(), remove_->GetRect().GetRight());
        wxRect box = group->GetRect();
        const int overflow = right + margin - box.GetRight();
        const int narrowest = DialogToPixels(page, {0, 0, 60, 0}).width;
        if (overflow > 0 && list_->GetSize().x - overflow >= narrowest) {
            for (wxWindow* button :
                 {static_cast<wxWindow*>(add_), static_cast<wxWindow*>(remove_)}) {
                button->Move(button->GetPosition().x - overflow, button->GetPosition().y);
            }
            list_->SetSize(list_->GetSize().x - overflow, list_->GetSize().y);
        } else if (overflow > 0) {
            box.SetRight(right + margin);
            group->SetSize(box);
        }
    }
}

void DomainListView::SetUp() {
    // As wide as the list, so that a new entry has room to be typed in; it grows for longer
    // texts and never narrows.
    list_->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, list_->GetClientSize().x);
    any_->SetValue(model_.anyDomain);
    ShowEntries();
    UpdateStates();
}

void DomainListView::OnAny() {
    model_.anyDomain = any_->GetValue();
    UpdateStates();
}

void DomainListView::OnAdd() {
    const long index = static_cast<long>(model_.list.Add());
    list_->InsertItem(index, wxEmptyString);
    list_->SetFocus();
    list_->EditLabel(index);
    UpdateStates();
}

void DomainListView::OnRemove() {
    const std::vector<std::size_t> selected = SelectedRows(list_);
    if (selected.empty()) {
        return;
    }
    model_.list.Remove(selected);
    ShowEntries();
    UpdateStates();
}

void DomainListView::OnEndLabelEdit(wxListEvent& event) {
    const auto index = static_cast<std::size_t>(event.GetIndex());
    if (event.IsEditCancelled()) {
        const bool wasNew = model_.list.NewEntryPending();
        model_.list.EndEdit(index, false, {});
        if (wasNew) {
            // The editor still refers to the item while this event runs; it goes afterwards.
            page_->CallAfter([this] {
                ShowEntries();
                UpdateStates();
            });
        }
        return;
    }
    const wxString text = event.GetLabel();
    model_.list.EndEdit(index, true, ToUtf8(text));
    WidenColumn(list_, 0, text);
    list_->Refresh();
    list_->Update();
}

void DomainListView::ShowEntries() {
    list_->DeleteAllItems();
    long index = 0;
    for (const std::string& entry : model_.list.Entries()) {
        const wxString text = FromUtf8(entry);
        list_->InsertItem(index++, text);
        WidenColumn(list_, 0, text);
    }
}

void DomainListView::UpdateStates() {
    EnableList(list_, model_.ListEnabled());
    add_->Enable(model_.AddEnabled());
    remove_->Enable(model_.RemoveEnabled());
}

CReportPage::CReportPage(wxWindow* frame, std::string_view header, const PickerIds& pickers,
                         const DlgRect& groupRect, std::string_view groupCaption)
    : CPageBase(frame, header, {5, 5, 324, 12}) {
    sent_ = new wxRadioButton(this, ids::kSentRadio, FromUtf8(texts::kSentMessages),
                              wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    Place(sent_, {5, 22, 130, 10});
    sent_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnDirection(Direction::Sent); });
    received_ = new wxRadioButton(this, ids::kReceivedRadio, FromUtf8(texts::kReceivedMessages));
    Place(received_, {167, 22, 130, 10});
    received_->Bind(wxEVT_RADIOBUTTON,
                    [this](wxCommandEvent&) { OnDirection(Direction::Received); });
    auto* separator = new wxStaticLine(this, wxID_ANY);
    Place(separator, {5, 34, 324, 1}, Fit::Exact);

    targetGroup_ = new wxStaticBox(this, ids::kTargetGroup, FromUtf8(groupCaption));
    Place(targetGroup_, groupRect, Fit::Exact);

    AddSunkenLabel(this, texts::kInitialDateLabel, {16, 137, 119, 12});
    initialDate_ = NewDatePicker(this, pickers.initialDate);
    Place(initialDate_, {173, 137, 68, 12});
    initialTime_ = new wxTimePickerCtrl(this, pickers.initialTime);
    Place(initialTime_, {248, 137, 68, 12});

    AddSunkenLabel(this, texts::kFinalDateLabel, {16, 154, 119, 12});
    finalDate_ = NewDatePicker(this, pickers.finalDate);
    Place(finalDate_, {173, 154, 68, 12});
    finalTime_ = new wxTimePickerCtrl(this, pickers.finalTime);
    Place(finalTime_, {248, 154, 68, 12});

    AddRule();
    AddOkButton(texts::kGetMessages, {173, 195, 74, 14});
    AddCloseButton();
}

void CReportPage::OnInitDialog() {
    {
        // The user list reads every message of the local domains: seconds on a big file.
        wxBusyCursor busy;
        Request().Initialize();
    }
    ShowLists();
    sent_->SetValue(true);
    ShowDateTime(initialDate_, initialTime_, Request().range.initial);
    ShowDateTime(finalDate_, finalTime_, Request().range.final);
}

void CReportPage::OnOK() {
    Request().range.initial = ReadDateTime(initialDate_, initialTime_);
    Request().range.final = ReadDateTime(finalDate_, finalTime_);
    ReadLists();
    wxBusyCursor busy;  // the statement runs and the report is laid out
    (void)Request().RequestReport();
}

void CReportPage::OnDirection(Direction direction) {
    {
        wxBusyCursor busy;  // the user list is read again
        Request().ClickDirection(direction);
    }
    targetGroup_->SetLabel(FromUtf8(Request().TargetCaption()));
    OnDirectionClicked();
}

}  // namespace morvax::ui
