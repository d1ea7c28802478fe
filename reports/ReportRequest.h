// SPDX-License-Identifier: MIT
// What every report page does when the user asks for a report: check the date range, build the
// page's statement (writing the selection tables it joins), store it as the page's named query,
// write the range into `reportdates` and hand the report file to the launcher. The pages of the
// windows bind their controls to a subclass and call RequestReport from "Obtener mensajes".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ProgramInfo.h"
#include "reports/ReportKinds.h"
#include "reports/TargetSelectors.h"
#include "store/DateRange.h"
#include "store/ReportStatements.h"

namespace morvax {

class ReportLauncher;
class UserPrompts;

// Every model works on the database `db`, tells the user through `prompts`
// (caption "MORVAX" for what the page says, the application's name for what the database
// steps say) and hands the report to `launcher`.
class ReportRequest {
  public:
    ReportRequest(db::Database& db, ReportLauncher& launcher, UserPrompts& prompts,
                  std::string applicationName);
    virtual ~ReportRequest() = default;
    ReportRequest(const ReportRequest&) = delete;
    ReportRequest& operator=(const ReportRequest&) = delete;

    // The date and time pickers: the window writes them here before RequestReport.
    DateRange range;

    // Page initialisation, each time the window is created: "Mensajes enviados", the page's
    // lists filled afresh, the range of the stored messages.
    void Initialize();
    // A click on "Mensajes enviados" or "Mensajes recibidos".
    virtual void ClickDirection(Direction direction);

    [[nodiscard]] Direction GetDirection() const { return direction_; }
    [[nodiscard]] bool IsSent() const { return direction_ == Direction::Sent; }
    // The caption of the target group, changed only by a click on a direction.
    [[nodiscard]] std::string_view TargetCaption() const { return targetCaption_; }

    // Proposes the range from the earliest to the latest stored message (the current time on
    // both ends when there is none or the database fails, which is told).
    void InitDateRange();

    // The page's statement into `sql` (emptied first), writing `usuarios` and `dominios` where
    // the request restricts users or targets. False, after telling the user, when the request is
    // refused or a selection table could not be written.
    virtual bool BuildQuery(std::string& sql) = 0;

    // "Obtener mensajes". True when the report was handed to the launcher; false when the
    // request was refused or failed (the user has been told).
    bool RequestReport();

    // The named query, report file, title and option flag of this page for `direction`.
    [[nodiscard]] virtual ReportTarget TargetFor(Direction direction) const = 0;

  protected:
    // How a target restriction step ended.
    enum class Restriction { None, Restricted, Stop };

    // Resets and fills the page's lists at initialisation, before the range is proposed.
    virtual void ResetLists() = 0;
    // Fills `countries` from `domains`; a failure is told and the items read so far stay.
    void FillCountries(CheckList& countries);

    // The direction and range of the request, without restrictions.
    [[nodiscard]] StatementChoice NewChoice() const;

    // The target caption of this page for a direction ("Dominios de destino" ...).
    [[nodiscard]] virtual std::string_view CaptionFor(Direction direction) const = 0;
    // WriteReportDates tells the engine's description after its first message, except on the
    // users page.
    [[nodiscard]] virtual bool ShowsEngineDescription() const { return true; }

    // The editable domain list as a restriction: none with "Cualquiera"; refused with "No ha
    // seleccionado ningún dominio de destino / origen" when the list is empty; otherwise the
    // entries are written into `dominios`.
    Restriction DomainRestriction(const DomainTargetList& domains);
    // The country list as a restriction: none when every country is checked; refused with "No
    // ha seleccionado ningún país" when none is; otherwise the checked codes go into
    // `dominios`.
    Restriction CountryRestriction(const CheckList& countries);

    // The shared steps, each telling its failure as the page does; false on failure.
    bool RewriteSelection(const std::vector<std::string>& entries);
    bool StoreQuery(std::string_view name, std::string_view sql);
    bool WriteReportDates();

    void ShowPageError(std::string_view text);
    void ShowStepError();

    db::Database& db_;
    UserPrompts& prompts_;
    std::string applicationName_;

  private:
    ReportLauncher& launcher_;
    Direction direction_ = Direction::Sent;
    std::string_view targetCaption_;
};

}  // namespace morvax
