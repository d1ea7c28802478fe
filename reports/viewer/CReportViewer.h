// SPDX-License-Identifier: MIT
// The report launcher: opens a report file from the program's folder with the print engine,
// points it and its sub-reports at the message database with the password, and has the
// engine show it in a maximised window. Every report of the program ends here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/UserPrompts.h"
#include "printengine/EngineApi.h"
#include "reports/ReportLauncher.h"

namespace morvax {

class CPrintEngine;
class CPrintJob;

// The blocks as the viewer fills them. Each returns false, leaving the block untouched, when
// a text does not fit its field with its terminator (255 bytes for the location, 127 for the
// fields of the log-on).
[[nodiscard]] bool FillTableLocation(MpeTableLocation& block, std::string_view databasePath);
[[nodiscard]] bool FillTableLogOn(MpeTableLogOn& block, std::string_view databasePath,
                                  std::string_view password);
[[nodiscard]] MpeWindowOptions MakeWindowOptions(std::int16_t optionFlag);

// The window style of every report window: maximised, caption, system menu, minimise and
// maximise boxes, no sizing border.
inline constexpr std::uint32_t kReportWindowStyle = 0x01CB0000u;

class CReportViewer : public ReportLauncher {
  public:
    // `databasePath` is read at every launch (the program passes its process-wide path);
    // `connect` is the database's connect text, whose password the engine gets. The engine,
    // prompts and path must outlive the viewer.
    CReportViewer(CPrintEngine& engine, UserPrompts& prompts, const std::string& databasePath,
                  std::string_view connect);
    // Closes the job the viewer still holds, if any.
    ~CReportViewer() override;
    CReportViewer(const CReportViewer&) = delete;
    CReportViewer& operator=(const CReportViewer&) = delete;

    // Shows `reportFile` (a name in the program's folder) in a window titled `title`;
    // `optionFlag` goes into field 2 of the window options. Failures are shown as
    // "Error abriendo reporte" or "Error mostrando reporte" (caption "MORVAX", error icon, no
    // owner window); the viewer holds no job afterwards on every path.
    void ShowReport(std::string_view reportFile, std::string_view title, int optionFlag) override;

    // True while a launch is in progress; false between launches.
    [[nodiscard]] bool HoldsJob() const noexcept { return !job_.expired(); }

  private:
    void CloseHeldJob();
    void Tell(std::string_view text);

    CPrintEngine& engine_;
    UserPrompts& prompts_;
    const std::string& databasePath_;
    std::string password_;
    std::weak_ptr<CPrintJob> job_;
};

}  // namespace morvax
