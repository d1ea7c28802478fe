// SPDX-License-Identifier: MIT
// The page "Eliminar mensajes..." (dialog 136): two date and time pickers bound to the range
// of DeleteMessagesModel, and "Eliminar", which asks, deletes and compacts.
#pragma once

#include "platform/ui/CPageBase.h"
#include "platform/ui/PageServices.h"
#include "store/MessageDeletion.h"

class wxDatePickerCtrl;
class wxTimePickerCtrl;

namespace morvax::ui {

class CDeleteMessagesPage : public CPageBase {
  public:
    CDeleteMessagesPage(wxWindow* frame, PageServices& services);

    [[nodiscard]] const DeleteMessagesModel& Model() const { return model_; }

  protected:
    void OnInitDialog() override;
    // "Eliminar": the page stays when the range is refused or the user answers No.
    void OnOK() override;

  private:
    DeleteMessagesModel model_;
    wxDatePickerCtrl* initialDate_ = nullptr;
    wxTimePickerCtrl* initialTime_ = nullptr;
    wxDatePickerCtrl* finalDate_ = nullptr;
    wxTimePickerCtrl* finalTime_ = nullptr;
};

}  // namespace morvax::ui
