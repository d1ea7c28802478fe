// SPDX-License-Identifier: MIT
// The page "Definir dominios locales ..." (dialog 135): the list of local domains, edited in
// place, written back to the database on "Aceptar". The list control mirrors the model's list.
#pragma once

#include "platform/ui/CPageBase.h"
#include "platform/ui/PageServices.h"
#include "store/LocalDomains.h"

class wxListCtrl;
class wxListEvent;

namespace morvax::ui {

class CLocalDomainsPage : public CPageBase {
  public:
    CLocalDomainsPage(wxWindow* frame, PageServices& services);

    [[nodiscard]] const LocalDomainsModel& Model() const { return model_; }

  protected:
    void OnInitDialog() override;
    // "Aceptar": saves the list, then hides the page whatever the result.
    void OnOK() override;

  private:
    void OnAdd();
    void OnRemove();
    void OnEndLabelEdit(wxListEvent& event);
    // Makes the list control show the model's entries.
    void ShowEntries();
    // The column only grows: to the text's width plus 25 pixels when it is narrower.
    void WidenColumnFor(const wxString& text);
    void UpdateRemoveButton();

    LocalDomainsModel model_;
    wxListCtrl* list_ = nullptr;
    wxWindow* removeButton_ = nullptr;
};

}  // namespace morvax::ui
