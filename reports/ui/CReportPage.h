// SPDX-License-Identifier: MIT
// What the five report pages share on screen: the two direction buttons, the target group, the
// four date and time pickers, "Obtener mensajes" and "Cerrar", and the views that mirror the
// request's check lists and editable domain list. A page binds them to its request model.
#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/CPageBase.h"
#include "platform/ui/PageServices.h"
#include "reports/ReportLauncher.h"
#include "reports/ReportRequest.h"

class wxCheckBox;
class wxDatePickerCtrl;
class wxListCtrl;
class wxListEvent;
class wxRadioButton;
class wxStaticBox;
class wxTimePickerCtrl;

namespace morvax::ui {

// The ids of the initial date, initial time, final date and final time pickers.
struct PickerIds {
    int initialDate;
    int initialTime;
    int finalDate;
    int finalTime;
};

// The width an item's check box takes in a list view `list`, with the room around it.
[[nodiscard]] int CheckBoxWidth(wxWindow* list);

// A list view with check boxes that shows a CheckList: one column (users) or two (countries).
class CheckListView {
  public:
    CheckListView(wxWindow* page, int id, const DlgRect& rect, bool withDetail);
    // Check boxes and full-row selection on, the columns inserted (page initialisation).
    void SetUp();
    // Shows the items of `list` with their check marks.
    void Show(const CheckList& list);
    // Copies the check marks of the view into `list` (same items, same order).
    void Read(CheckList& list) const;
    void CheckAll(bool checked);
    [[nodiscard]] wxListCtrl* Control() const { return list_; }

  private:
    wxListCtrl* list_;
    bool withDetail_;
};

// "Marcar todos" (`checked`) or "Desmarcar todos" for `view`, placed at `rect`.
wxWindow* AddMarkButton(wxWindow* page, int id, std::string_view text, const DlgRect& rect,
                        CheckListView& view, bool checked);

// "Cualquiera" with the editable domain list, "Adicionar" and "Eliminar", mirroring a
// DomainTargetList: enable states follow "Cualquiera", in-place edits go to the model, Esc takes
// back a new entry.
class DomainListView {
  public:
    struct Rects {
        DlgRect any;
        DlgRect list;
        DlgRect add;
        DlgRect remove;
    };
    DomainListView(wxWindow* page, DomainTargetList& model, const Rects& rects);
    // The column inserted and the controls showing the model (page initialisation).
    void SetUp();

  private:
    void OnAny();
    void OnAdd();
    void OnRemove();
    void OnEndLabelEdit(wxListEvent& event);
    void ShowEntries();
    void UpdateStates();
    // The column only grows: to the text's width plus 25 pixels when it is narrower.
    void WidenColumnFor(const wxString& text);

    DomainTargetList& model_;
    wxWindow* page_;
    wxCheckBox* any_;
    wxListCtrl* list_;
    wxWindow* add_;
    wxWindow* remove_;
};

class CReportPage : public CPageBase {
  public:
    // The target group box (1030).
    [[nodiscard]] wxStaticBox* TargetGroup() const { return targetGroup_; }

  protected:
    // The shared controls of a page titled `header`, with its picker ids and the target group
    // at `groupRect` with its "destino" caption.
    CReportPage(wxWindow* frame, std::string_view header, const PickerIds& pickers,
                const DlgRect& groupRect, std::string_view groupCaption);

    [[nodiscard]] virtual ReportRequest& Request() = 0;
    // After the model's initialisation: the page's lists show the model.
    virtual void ShowLists() = 0;
    // Before a request: the model takes the check marks and choices of the page's controls.
    virtual void ReadLists() = 0;
    // After a click on a direction has reached the model.
    virtual void OnDirectionClicked() {}

    void OnInitDialog() override;
    // "Obtener mensajes": the request runs; the page stays as it is.
    void OnOK() override;

  private:
    void OnDirection(Direction direction);

    wxRadioButton* sent_ = nullptr;
    wxRadioButton* received_ = nullptr;
    wxStaticBox* targetGroup_ = nullptr;
    wxDatePickerCtrl* initialDate_ = nullptr;
    wxTimePickerCtrl* initialTime_ = nullptr;
    wxDatePickerCtrl* finalDate_ = nullptr;
    wxTimePickerCtrl* finalTime_ = nullptr;
};

}  // namespace morvax::ui
