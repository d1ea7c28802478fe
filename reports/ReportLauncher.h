// SPDX-License-Identifier: MIT
// The hand-off from a report request to the report viewer: the request pages call it with the
// report file, the window title and the option flag, and know nothing of the print engine.
#pragma once

#include <string_view>

namespace morvax {

class ReportLauncher {
  public:
    virtual ~ReportLauncher() = default;
    // Opens `reportFile` (a file name in the program's folder) and shows it in a window with
    // `title`. Failures are told to the user by the launcher itself.
    virtual void ShowReport(std::string_view reportFile, std::string_view title,
                            int optionFlag) = 0;
};

}  // namespace morvax
