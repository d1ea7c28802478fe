// SPDX-License-Identifier: MIT
// How a program with windows lets the print engine open report windows: install the wx
// presenter once wx is running, before the first report is launched.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <wx/iconbndl.h>
#include <wx/weakref.h>

#include "printengine/Engine.h"

namespace morvax::printengine::ui {

class ReportFrame;

// Opens each report in a new ReportFrame, shown at once (maximised when asked). Windows are
// top-level and independent of one another and of the job.
class WxWindowPresenter : public WindowPresenter {
  public:
    WxWindowPresenter() = default;
    WxWindowPresenter(const WxWindowPresenter&) = delete;
    WxWindowPresenter& operator=(const WxWindowPresenter&) = delete;
    // Waits for the reports the user stopped to end their current step.
    ~WxWindowPresenter() override;

    // Reads and prepares the report on a thread of its own. When that takes more than a
    // moment, a progress window keeps the program painting and offers "Cancelar", which
    // returns at once; the stopped work ends at its next step and its result is dropped.
    std::shared_ptr<const RenderedReport> Prepare(const std::string& title,
                                                  const ReportWork& work) override;
    std::uint64_t Present(std::shared_ptr<const RenderedReport> report,
                          const WindowRequest& request) override;
    void Raise(std::uint64_t window, bool activate) override;

    // The icons every report window opened from now on carries.
    void SetIcons(const wxIconBundle& icons) { icons_ = icons; }

    // The frame behind an id, or nullptr once the user has closed it.
    [[nodiscard]] ReportFrame* Frame(std::uint64_t window) const;

  private:
    std::uint64_t next_ = 1;
    std::map<std::uint64_t, wxWeakRef<ReportFrame>> frames_;
    wxIconBundle icons_;
    std::vector<std::thread> stopped_;
};

// Installs a process-wide WxWindowPresenter in the engine (once; later calls do nothing) and
// returns it. Call after wx has started, from the user-interface thread.
WxWindowPresenter& InstallReportWindows();

}  // namespace morvax::printengine::ui
