// SPDX-License-Identifier: MIT
// The page "Base de datos..." (dialog 137): shows the path of the database file and lets the
// user point the program at another file or copy the current one.
#pragma once

#include "platform/ui/CPageBase.h"
#include "platform/ui/PageServices.h"

class wxTextCtrl;

namespace morvax::ui {

class CDatabasePage : public CPageBase {
  public:
    CDatabasePage(wxWindow* frame, PageServices& services);

  protected:
    void OnInitDialog() override;

  private:
    void OnChangeLocation();
    void OnMakeCopy();
    // The title of the main window, whose key remembers the path.
    [[nodiscard]] std::string MainTitle();

    PageServices& services_;
    wxTextCtrl* pathEdit_ = nullptr;
};

}  // namespace morvax::ui
