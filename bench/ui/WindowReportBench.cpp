// SPDX-License-Identifier: MIT
// The largest report in the real report window, timed: what bench/window-report.sh runs on the
// database of bench/large-report.sh. Opens the report as its page does (the users report, its
// named query already written by morvax-cli), then prints how long until the window showed its
// first page, the longest the program went without answering its event loop meanwhile, the
// process's memory, and, in a second run stopped after STOP_AFTER seconds, how long the stop
// took to answer.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/uilocale.h>

#include "platform/UserPrompts.h"
#include "printengine/ReportBuilder.h"
#include "printengine/ui/PageCanvas.h"
#include "printengine/ui/ReportFrame.h"
#include "printengine/ui/ReportWindows.h"
#include "reports/viewer/CPrintEngine.h"
#include "reports/viewer/CReportViewer.h"

namespace morvax {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kReport = "Mensajes Enviados por Usuarios.rpt";

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

printengine::ui::ReportFrame* LastFrame() {
    printengine::ui::ReportFrame* found = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* frame = dynamic_cast<printengine::ui::ReportFrame*>(window);
            frame != nullptr && frame->IsShown()) {
            found = frame;
        }
    }
    return found;
}

class BenchApp : public wxApp {
  public:
    bool OnInit() override {
        wxUILocale::UseDefault();
        return true;
    }

    int OnRun() override {
        if (argc != 2) {
            std::fprintf(stderr, "usage: morvax-window-report DATABASE\n");
            return 2;
        }
        const std::string database(argv[1].utf8_str());
        printengine::ui::InstallReportWindows();
        CPrintEngine engine{BuiltInPrintEngine()};
        engine.Open();
        StderrPrompts prompts;

        // A timer of the event loop: the gap between its ticks is how long the program did
        // not answer.
        Clock::time_point lastTick = Clock::now();
        Clock::duration longestGap{};
        wxTimer ticker;
        ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            const auto now = Clock::now();
            longestGap = std::max(longestGap, now - lastTick);
            lastTick = now;
        });
        ticker.Start(10);

        auto start = Clock::now();
        lastTick = start;
        {
            CReportViewer viewer(engine, prompts, database, ";PWD=qm48t2vxr9d");
            viewer.ShowReport(kReport, "Usuarios", 0);
        }
        auto* frame = LastFrame();
        if (frame == nullptr) {
            std::fprintf(stderr, "no report window\n");
            return 1;
        }
        frame->Canvas()->Update();  // paints the first page now
        const double firstPage = Since(start);
        const double afterRows = Since(frame->Report().rowsRead);
        const double gap = std::chrono::duration<double, std::milli>(longestGap).count();
        std::printf(
            "first_page_seconds=%.3f after_rows_seconds=%.3f pages=%zu longest_unanswered_ms=%.1f "
            "peak_rss_mb=%ld\n",
            firstPage, afterRows, frame->Report().PageCount(), gap, PeakRssMb());
        frame->Destroy();
        const auto* first = frame;

        // The same report again, stopped from its progress window.
        const double stopAfter =
            std::getenv("STOP_AFTER") ? std::atof(std::getenv("STOP_AFTER")) : 1.0;
        Clock::time_point pressed{};
        wxTimer stopper;
        stopper.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows) {
                if (auto* progress = dynamic_cast<wxGenericProgressDialog*>(window)) {
                    if (auto* cancel = dynamic_cast<wxButton*>(progress->FindWindow(wxID_CANCEL))) {
                        pressed = Clock::now();
                        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
                        click.SetEventObject(cancel);
                        cancel->ProcessWindowEvent(click);
                    }
                }
            }
        });
        stopper.StartOnce(static_cast<int>(stopAfter * 1000));
        {
            CReportViewer viewer(engine, prompts, database, ";PWD=qm48t2vxr9d");
            viewer.ShowReport(kReport, "Usuarios", 0);
        }
        if (pressed == Clock::time_point{}) {
            std::printf("stop_not_pressed (the report was ready before %.1f s)\n", stopAfter);
        } else {
            std::printf("stop_answered_ms=%.1f window_opened=%s\n",
                        std::chrono::duration<double, std::milli>(Clock::now() - pressed).count(),
                        LastFrame() != first && LastFrame() != nullptr ? "yes" : "no");
        }
        ticker.Stop();
        return 0;
    }
};

}  // namespace
}  // namespace morvax

wxIMPLEMENT_APP(morvax::BenchApp);
