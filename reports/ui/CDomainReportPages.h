// SPDX-License-Identifier: MIT
// The pages "Mensajes por dominios..." (dialog 139) and "Mensajes por paises..." (dialog 140):
// the direction, the editable domain list or the country check list, and the date range.
#pragma once

#include <memory>

#include "reports/DomainReports.h"
#include "reports/ui/CReportPage.h"

namespace morvax::ui {

class CDomainReportPage : public CReportPage {
  public:
    // The page hands its reports to `launcher`, which it owns.
    CDomainReportPage(wxWindow* frame, PageServices& services,
                      std::unique_ptr<ReportLauncher> launcher);
    [[nodiscard]] const DomainReportRequest& Model() const { return request_; }

  protected:
    ReportRequest& Request() override { return request_; }
    void ShowLists() override;
    void ReadLists() override {}

  private:
    std::unique_ptr<ReportLauncher> launcher_;
    DomainReportRequest request_;
    DomainListView domains_;
};

class CCountryReportPage : public CReportPage {
  public:
    CCountryReportPage(wxWindow* frame, PageServices& services,
                       std::unique_ptr<ReportLauncher> launcher);
    [[nodiscard]] const CountryReportRequest& Model() const { return request_; }

  protected:
    ReportRequest& Request() override { return request_; }
    void ShowLists() override;
    void ReadLists() override;

  private:
    std::unique_ptr<ReportLauncher> launcher_;
    CountryReportRequest request_;
    CheckListView countries_;
};

}  // namespace morvax::ui
