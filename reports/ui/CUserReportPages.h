// SPDX-License-Identifier: MIT
// The pages "Mensajes por usuarios..." (dialog 138), "Mensajes de usuarios por dominios..."
// (143) and "Mensajes de usuarios por paises..." (144): the user check list, refilled for each
// direction, beside the domain list or the country list; the first page adds a size threshold.
#pragma once

#include <memory>

#include "reports/UserReports.h"
#include "reports/ui/CReportPage.h"

class wxChoice;

namespace morvax::ui {

class CUserReportPage : public CReportPage {
  public:
    // The page hands its reports to `launcher`, which it owns.
    CUserReportPage(wxWindow* frame, PageServices& services,
                    std::unique_ptr<ReportLauncher> launcher);
    [[nodiscard]] const UserReportRequest& Model() const { return request_; }

  protected:
    ReportRequest& Request() override { return request_; }
    void ShowLists() override;
    void ReadLists() override;
    void OnDirectionClicked() override;

  private:
    std::unique_ptr<ReportLauncher> launcher_;
    UserReportRequest request_;
    CheckListView users_;
    DomainListView domains_;
    wxChoice* sizeThreshold_ = nullptr;
};

class CUserDomainReportPage : public CReportPage {
  public:
    CUserDomainReportPage(wxWindow* frame, PageServices& services,
                          std::unique_ptr<ReportLauncher> launcher);
    [[nodiscard]] const UserDomainReportRequest& Model() const { return request_; }

  protected:
    ReportRequest& Request() override { return request_; }
    void ShowLists() override;
    void ReadLists() override;
    void OnDirectionClicked() override;

  private:
    std::unique_ptr<ReportLauncher> launcher_;
    UserDomainReportRequest request_;
    CheckListView users_;
    DomainListView domains_;
};

class CUserCountryReportPage : public CReportPage {
  public:
    CUserCountryReportPage(wxWindow* frame, PageServices& services,
                           std::unique_ptr<ReportLauncher> launcher);
    [[nodiscard]] const UserCountryReportRequest& Model() const { return request_; }

  protected:
    ReportRequest& Request() override { return request_; }
    void ShowLists() override;
    void ReadLists() override;
    void OnDirectionClicked() override;

  private:
    std::unique_ptr<ReportLauncher> launcher_;
    UserCountryReportRequest request_;
    CheckListView users_;
    CheckListView countries_;
};

}  // namespace morvax::ui
