// SPDX-License-Identifier: MIT
// The pages "Mensajes por usuarios...", "Mensajes de usuarios por dominios..." and "Mensajes de
// usuarios por paises...": the traffic of single local users, with a check list of the users
// found in the stored messages and, on the first page, a size threshold.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "reports/ReportRequest.h"

namespace morvax {

// The pages with the user list.
class UserListRequest : public ReportRequest {
  public:
    // The local users of the direction, all checked when filled.
    CheckList users;

    // Besides the caption, the user list is read again for the direction; check marks are lost.
    void ClickDirection(Direction direction) override;

  protected:
    UserListRequest(db::Database& db, ReportLauncher& launcher, UserPrompts& prompts,
                    std::string applicationName);

    // Empties the user list and fills it for `direction`; a failure is told and the users read
    // so far stay.
    void FillUsers(Direction direction);
    // None when every user is checked (or there is none); refused with "No ha seleccionado
    // ningún usuario" when none is; otherwise the checked users are written into `usuarios`.
    Restriction UserRestriction();
    bool RewriteUserSelection(const std::vector<std::string>& entries);
    // The user step, then the page's target step (`targets`), recorded in `choice`; false when
    // either refused or failed. The order is that of the writes: `usuarios`, then `dominios`.
    bool ChooseUsersAndTargets(StatementChoice& choice,
                               const std::function<Restriction()>& targets);
};

// One item of the size threshold list: its text and the byte count a message must exceed.
struct SizeThresholdItem {
    std::string_view text;
    std::string_view threshold;  // empty: every size
};
// The seven items, in list order.
[[nodiscard]] std::span<const SizeThresholdItem> SizeThresholdItems();

class UserReportRequest : public UserListRequest {
  public:
    UserReportRequest(db::Database& db, ReportLauncher& launcher, UserPrompts& prompts,
                      std::string applicationName = ApplicationName());

    DomainTargetList domains;
    // The chosen item of the size threshold list; -1 when none is chosen.
    int sizeThresholdPosition = 0;

    // The threshold text of the chosen item; empty for "<Todos los mensajes>" or none.
    [[nodiscard]] std::string SizeThreshold() const;

    bool BuildQuery(std::string& sql) override;
    [[nodiscard]] ReportTarget TargetFor(Direction direction) const override;

  protected:
    void ResetLists() override;
    [[nodiscard]] std::string_view CaptionFor(Direction direction) const override;
    // The users page tells a failed write of `reportdates` with its first message only.
    [[nodiscard]] bool ShowsEngineDescription() const override { return false; }
};

class UserDomainReportRequest : public UserListRequest {
  public:
    UserDomainReportRequest(db::Database& db, ReportLauncher& launcher, UserPrompts& prompts,
                            std::string applicationName = ApplicationName());

    DomainTargetList domains;

    bool BuildQuery(std::string& sql) override;
    [[nodiscard]] ReportTarget TargetFor(Direction direction) const override;

  protected:
    void ResetLists() override;
    [[nodiscard]] std::string_view CaptionFor(Direction direction) const override;
};

class UserCountryReportRequest : public UserListRequest {
  public:
    UserCountryReportRequest(db::Database& db, ReportLauncher& launcher, UserPrompts& prompts,
                             std::string applicationName = ApplicationName());

    CheckList countries;

    bool BuildQuery(std::string& sql) override;
    [[nodiscard]] ReportTarget TargetFor(Direction direction) const override;

  protected:
    void ResetLists() override;
    [[nodiscard]] std::string_view CaptionFor(Direction direction) const override;
};

}  // namespace morvax
