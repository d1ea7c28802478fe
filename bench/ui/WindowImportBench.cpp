// SPDX-License-Identifier: MIT
// The import page's run in the real main window, timed: what bench/window-import.sh compares
// with morvax-cli import on the same log. Prints the seconds of the run (from "Importar" to
// the end), the messages stored, and how often the window breathed.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/app.h>
#include <wx/uilocale.h>

#include "app/CAboutPage.h"
#include "app/CMainDlg.h"
#include "app/MainMenu.h"
#include "import/ui/CImportPage.h"
#include "platform/UserPrompts.h"
#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "store/DatabaseLocation.h"

namespace morvax {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// User and system time of this process so far.
double CpuSeconds() {
    // Adds user and system time. For example, 2 s plus 500,000 µs gives 2.5.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Returns the single log path for every file request, so pressing Add picks the log without
// showing any dialog.
class OneFileDialogs : public ui::FileDialogs {
  public:
    explicit OneFileDialogs(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> Ask(wxWindow*, const ui::FileDialogRequest&) override {
        return path_;
    }

  private:
    std::string path_;
};

class BenchApp : public wxApp {
  public:
    // Sets the default locale and loads the image handlers. Returning true lets wx go on to call
    // OnRun.
    bool OnInit() override {
        wxUILocale::UseDefault();
        wxInitAllImageHandlers();
        return true;
    }

    // The whole bench runs inside OnRun with no main loop. Events are handled only when a handler
    // is called directly or Yield drains the queue.
    int OnRun() override {
        if (argc != 3) {
            std::fprintf(stderr, "usage: morvax-window-import DATABASE LOG\n");
            return 2;
        }
        const std::string database(argv[1].utf8_str());
        const std::string log(argv[2].utf8_str());
        // A temporary registry folder is wiped before and after the run. Each run therefore starts
        // with only the database path written just below.
        const fs::path registryFolder = fs::temp_directory_path() / "morvax-window-import";
        fs::remove_all(registryFolder);
        RegistryStore registry = RegistryStore::InFolder(registryFolder.string());
        (void)registry.WriteValue("Software\\Vornakitema\\MORVAX - Bitácoras SENDMAIL",
                                  kDatabasePathValue, database);
        StderrPrompts prompts;
        OneFileDialogs dialogs(log);
        ui::PageServices services{prompts, dialogs, registry, "morvax"};

        // These are captured by reference in afterBreath. They live in OnRun, which deletes the
        // main window before returning.
        long breaths = 0;
        Clock::duration longestGap{};
        Clock::time_point lastBreath;
        // The table holds only the import page, built with a counting breath callback, and the
        // about page. Both have empty header text.
        std::vector<PageSlot> table{
            {ids::kPageImport, ids::kCmdImport, ids::kDialogImport, "",
             [&](wxWindow* frame, ui::PageServices& s) -> ui::CPageBase* {
                 ui::ImportBreathing breathing;
                 if (const char* ms = std::getenv("MORVAX_BREATH_MS")) {
                     // An interval in milliseconds. atoi gives 0 for text that is not a number.
                     breathing.interval = std::chrono::milliseconds(std::atoi(ms));
                 }
                 breathing.afterBreath = [&] {
                     const auto now = Clock::now();
                     longestGap = std::max(longestGap, now - lastBreath);
                     lastBreath = now;
                     ++breaths;
                 };
                 return new ui::CImportPage(frame, s, breathing);
             }},
            {ids::kPageAbout, ids::kCmdAbout, ids::kDialogAbout, "",
             [](wxWindow* frame, ui::PageServices& s) -> ui::CPageBase* {
                 return new CAboutPage(frame, s);
             }},
        };
        // The window has no parent, so it is top-level. OnInitDialog is called by hand because no
        // dialog loop runs it.
        auto* main = new CMainDlg(services, std::move(table), fs::current_path().string(), nullptr);
        main->OnInitDialog();
        main->Show();
        // The menu command shows the import page. PageWindow is read only after this, because a
        // page's window is built when the page is shown.
        wxCommandEvent choose(wxEVT_MENU, MenuItemId(ids::kCmdImport));
        main->ProcessWindowEvent(choose);
        wxWindow* page = main->PageWindow();
        // Sends the click straight to the button and sets the button as the event object, so
        // handlers that look at the source see the real control.
        const auto press = [page](int id) {
            wxCommandEvent click(wxEVT_BUTTON, id);
            click.SetEventObject(page->FindWindow(id));
            page->FindWindow(id)->ProcessWindowEvent(click);
        };
        press(ids::kAddButton);
        // Twenty yields let the events queued by Add settle before timing starts.
        for (int i = 0; i < 20; ++i) {
            wxTheApp->Yield(true);
        }

        const double cpuStart = CpuSeconds();
        const auto start = Clock::now();
        // lastBreath is reset here so that the first gap is measured from pressing OK.
        lastBreath = start;
        press(ids::kIdOk);
        // This is read as soon as the OK handler returns, so it counts only the work done inside
        // that handler.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds() - cpuStart;

        // The totals are taken from the labels the page shows.
        const std::string stored = ui::ToUtf8(page->FindWindow(ids::kTotalNewMessages)->GetLabel());
        const std::string repeated =
            ui::ToUtf8(page->FindWindow(ids::kTotalRepeatedMessages)->GetLabel());
        std::printf(
            "window_import_seconds=%.3f cpu_seconds=%.3f stored=%s repeated=%s breaths=%ld "
            "longest_gap_ms=%.1f\n",
            seconds, cpu, stored.c_str(), repeated.c_str(), breaths,
            std::chrono::duration<double, std::milli>(longestGap).count());
        delete main;
        fs::remove_all(registryFolder);
        return 0;
    }
};

}  // namespace
}  // namespace morvax

wxIMPLEMENT_APP(morvax::BenchApp);
