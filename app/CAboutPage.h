// SPDX-License-Identifier: MIT
// The about page "Acerca de..." (dialog 130), shown first: picture 132, the product's name,
// its version and the support contact. No buttons: it stays until another page replaces it.
#pragma once

#include "app/CPicture.h"
#include "platform/ui/CPageBase.h"
#include "platform/ui/PageServices.h"

namespace morvax {

class CAboutPage : public ui::CPageBase {
  public:
    CAboutPage(wxWindow* frame, ui::PageServices& services);

    [[nodiscard]] const CPicture& Picture() const { return picture_; }

  protected:
    void OnInitDialog() override;

  private:
    void OnPaintPicture();

    CPicture picture_;
    wxWindow* pictureFrame_ = nullptr;
};

}  // namespace morvax
