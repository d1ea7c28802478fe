// SPDX-License-Identifier: MIT
// The C++ side of the print engine that the C interface (EngineApi.h) cannot carry: how a
// program with windows lets the engine open report windows, and why the last call failed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "printengine/EngineApi.h"

namespace morvax::printengine {

struct RenderedReport;

// What ordinals 17 and 1133 asked for a job's window.
struct WindowRequest {
    std::string title;
    std::int32_t left = 0, top = 0, width = 400, height = 400;
    std::uint32_t style = MPE_STYLE_CAPTION | MPE_STYLE_SYSTEM_MENU | MPE_STYLE_MINIMIZE_BOX |
                          MPE_STYLE_MAXIMIZE_BOX | MPE_STYLE_SIZING_BORDER;
    std::uintptr_t parentWindow = 0;
    MpeWindowOptions options{};

    [[nodiscard]] bool Maximized() const { return (style & MPE_STYLE_MAXIMIZED) != 0; }
};

// All features of the window on: what a job gets without ordinal 1133.
[[nodiscard]] MpeWindowOptions DefaultWindowOptions();

// Reads a report's data and prepares its pages; throws ReportStopped once `stop` is set.
using ReportWork =
    std::function<std::shared_ptr<const RenderedReport>(const std::atomic<bool>& stop)>;

// Opens report windows for the engine. The program with windows installs one; without one a
// job whose output is a window fails to start.
class WindowPresenter {
  public:
    virtual ~WindowPresenter() = default;
    // Runs `work` for the report titled `title`; the result, or nullptr when the user stopped
    // it. A presenter with windows keeps them answering meanwhile and offers a way to stop;
    // this one runs it as it is. Exceptions from `work` other than ReportStopped go to the
    // caller.
    virtual std::shared_ptr<const RenderedReport> Prepare(const std::string& title,
                                                          const ReportWork& work);
    // Shows `report` in a new top-level window that keeps the report as long as it is open.
    // Returns a non-zero id for Raise, or 0 when no window could be made. Never throws.
    virtual std::uint64_t Present(std::shared_ptr<const RenderedReport> report,
                                  const WindowRequest& request) = 0;
    // Brings the window to the front (a window the user has closed is ignored).
    virtual void Raise(std::uint64_t window, bool activate) = 0;
};

// Installs `presenter` (not owned; nullptr removes it). Call from the user-interface thread.
void SetWindowPresenter(WindowPresenter* presenter);

// Why the most recent failing export failed, in Spanish; empty when none has failed.
[[nodiscard]] std::string LastError();

}  // namespace morvax::printengine
