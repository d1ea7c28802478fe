// SPDX-License-Identifier: MIT
// The ten pages of the main window: index, menu command, window template, header text and
// how each page's window is made. The main window keeps the table for its whole life and
// builds a page's window afresh every time the page is shown.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/CPageBase.h"
#include "platform/ui/PageServices.h"
#include "reports/ReportLauncher.h"

namespace morvax {

// Makes a page window (hidden, not yet initialised) inside the page frame.
using PageFactory = std::function<ui::CPageBase*(wxWindow* frame, ui::PageServices& services)>;

struct PageSlot {
    int index;
    int commandId;
    int dialogId;
    std::string_view headerText;
    PageFactory create;
};

// Makes the launcher a report page owns and hands its reports to (the program: a report viewer
// on the print engine; tests: a recorder).
using ReportLauncherFactory = std::function<std::unique_ptr<ReportLauncher>()>;

// The table in page order, index 1 to 10; each report page gets a launcher from `makeLauncher`.
[[nodiscard]] std::vector<PageSlot> MakePageTable(ReportLauncherFactory makeLauncher);

}  // namespace morvax
