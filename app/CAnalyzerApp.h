// SPDX-License-Identifier: MIT
// The application object: the print engine is open for its whole life; the run is the splash
// for three seconds, then the main window until it ends, and then the process ends.
#pragma once

#include <wx/app.h>

#include "reports/viewer/CPrintEngine.h"

namespace morvax {

class CAnalyzerApp : public wxApp {
  public:
    // Opens the print engine.
    CAnalyzerApp();
    // Closes the print engine.
    ~CAnalyzerApp() override;

    // The user's locale, the picture decoders and the report windows.
    bool OnInit() override;
    // Splash, then the main window; 0 when the main window has ended.
    int OnRun() override;

  private:
    CPrintEngine printEngine_;
};

}  // namespace morvax
