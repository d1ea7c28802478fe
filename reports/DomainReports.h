// SPDX-License-Identifier: MIT
// The pages "Mensajes por dominios..." and "Mensajes por paises...": the traffic of the local
// users per remote host or per remote country, optionally restricted to chosen hosts or
// countries.
#pragma once

#include "reports/ReportRequest.h"

namespace morvax {

class DomainReportRequest : public ReportRequest {
  public:
    DomainReportRequest(db::Database& db, ReportLauncher& launcher, UserPrompts& prompts,
                        std::string applicationName = ApplicationName());

    // The domain list with "Cualquiera".
    DomainTargetList domains;

    bool BuildQuery(std::string& sql) override;
    [[nodiscard]] ReportTarget TargetFor(Direction direction) const override;

  protected:
    void ResetLists() override;
    [[nodiscard]] std::string_view CaptionFor(Direction direction) const override;
};

class CountryReportRequest : public ReportRequest {
  public:
    CountryReportRequest(db::Database& db, ReportLauncher& launcher, UserPrompts& prompts,
                         std::string applicationName = ApplicationName());

    // The country check list (code, name), filled from `domains` at initialisation.
    CheckList countries;

    bool BuildQuery(std::string& sql) override;
    [[nodiscard]] ReportTarget TargetFor(Direction direction) const override;

  protected:
    void ResetLists() override;
    [[nodiscard]] std::string_view CaptionFor(Direction direction) const override;
};

}  // namespace morvax
