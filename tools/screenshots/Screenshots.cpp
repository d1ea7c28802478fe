// SPDX-License-Identifier: MIT
// Takes pictures of the program's windows for review: the splash, the main window with each of
// its pages (the import page during and after a run over a real log), a report window with the
// domains report of that log, and the help window. It builds the same windows the program
// shows, on a scratch database, and reads the screen under Xvfb. Run through
// tools/screenshots.sh.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/uilocale.h>

#include "app/CMainDlg.h"
#include "app/CSplashDlg.h"
#include "app/MainMenu.h"
#include "import/ui/CImportPage.h"
#include "platform/ProgramInfo.h"
#include "platform/UserPrompts.h"
#include "platform/ui/WxUserPrompts.h"
#include "printengine/ui/ReportFrame.h"
#include "printengine/ui/ReportWindows.h"
#include "reports/viewer/CPrintEngine.h"
#include "reports/viewer/CReportViewer.h"
#include "resources/Ids.h"
#include "resources/Texts.h"
#include "store/ConnectString.h"
#include "store/DatabaseLocation.h"
#include "store/Schema.h"
#include "tools/screenshots/OnModalShown.h"
#include "tools/screenshots/ReadScreen.h"

namespace morvax {
namespace {

namespace fs = std::filesystem;

// Answers the file dialogs with one file.
class FixedFileDialogs : public ui::FileDialogs {
  public:
    explicit FixedFileDialogs(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> Ask(wxWindow*, const ui::FileDialogRequest&) override {
        return path_;
    }

  private:
    std::string path_;
};

// Lets the window system draw (and the window manager decorate) for `ms` milliseconds.
void Settle(int ms = 400) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

// Saves the part of the screen that `window` covers, frame included.
bool Capture(wxWindow* window, const fs::path& file) {
    window->Raise();
    window->Update();
    Settle();
    // A top-level window's rectangle includes the window manager's frame.
    wxRect rect = window->GetScreenRect();
    rect.Intersect(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
    // The screen as the X server shows it, child windows included (as xwd -root reads it).
    const wxImage image = ReadScreen(rect);
    const bool saved = image.IsOk() && image.SaveFile(file.string(), wxBITMAP_TYPE_PNG);
    std::printf("%s %s (%dx%d)\n", saved ? "saved" : "FAILED", file.string().c_str(), rect.width,
                rect.height);
    return saved;
}

void Choose(CMainDlg& main, int command) {
    wxCommandEvent event(wxEVT_MENU, MenuItemId(command));
    main.ProcessWindowEvent(event);
}

void Press(wxWindow* page, int id) {
    wxWindow* button = page->FindWindow(id);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// Captures the next modal dialog once it is on screen, then ends it as `answer`.
bool CaptureModal(const fs::path& file, int answer, const std::function<void()>& show) {
    bool saved = false;
    OnModalShown capture([&](wxDialog* dialog) {
        saved = Capture(dialog, file);
        dialog->EndModal(answer);
    });
    show();
    return saved;
}

class ScreenshotApp : public wxApp {
  public:
    bool OnInit() override {
        wxUILocale::UseDefault();
        wxInitAllImageHandlers();
        return true;
    }

    int OnRun() override {
        if (argc != 3) {
            std::fprintf(stderr, "usage: morvax-screenshots OUTPUT-FOLDER LOG-FILE\n");
            return 2;
        }
        const fs::path out(std::string(argv[1].utf8_str()));
        const std::string log(argv[2].utf8_str());
        fs::create_directories(out);
        const fs::path scratch = fs::temp_directory_path() / "morvax-screenshots";
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        const fs::path database = scratch / "MORVAX.mdb";
        store::CreateDatabaseFile(database, ConnectString);

        RecordingPrompts prompts;
        FixedFileDialogs fileDialogs(log);
        RegistryStore registry = RegistryStore::InFolder((scratch / "registry").string());
        (void)registry.WriteValue("Software\\Vornakitema\\MORVAX - Bitácoras SENDMAIL",
                                  kDatabasePathValue, database.string());
        ui::PageServices services{prompts, fileDialogs, registry, ApplicationName()};
        bool ok = true;

        {
            CSplashDlg splash(nullptr, prompts, 60000);
            splash.Show();
            ok &= Capture(&splash, out / "01-splash.png");
        }

        CPrintEngine engine(BuiltInPrintEngine());
        engine.Open();
        printengine::ui::InstallReportWindows();
        std::vector<PageSlot> table = MakePageTable([&] {
            return std::make_unique<CReportViewer>(engine, prompts, databasePath, ConnectString);
        });
        bool runningShot = false;
        CMainDlg* main = nullptr;
        table[0].create = [&](wxWindow* frame, ui::PageServices& s) -> ui::CPageBase* {
            ui::ImportBreathing breathing;
            const auto started = std::chrono::steady_clock::now();
            breathing.afterBreath = [&, started] {
                if (!runningShot &&
                    std::chrono::steady_clock::now() - started > std::chrono::milliseconds(700)) {
                    runningShot = true;
                    ok &= Capture(main, out / "03-import-running.png");
                }
            };
            return new ui::CImportPage(frame, s, breathing);
        };
        // The program's folder holds the help page.
        main = new CMainDlg(services, std::move(table), ProgramFolder(), &engine);
        main->OnInitDialog();
        main->Show();
        ok &= Capture(main, out / "02-about.png");

        Choose(*main, ids::kCmdImport);
        Press(main->PageWindow(), ids::kAddButton);
        Press(main->PageWindow(), ids::kIdOk);
        ok &= runningShot;
        // GTK draws the bar's last steps a frame or two later than the run ends.
        Settle(2000);
        ok &= Capture(main, out / "04-import-done.png");

        DatabaseConnection.ExecuteNative(
            "INSERT INTO localdomains (localdomain) VALUES ('ejemplo.cu'), "
            "('correo.ejemplo.cu'), ('filial.ejemplo.com.mx')");
        Choose(*main, ids::kCmdLocalDomains);
        if (auto* list =
                dynamic_cast<wxListCtrl*>(main->PageWindow()->FindWindow(ids::kLocalDomainList))) {
            list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
        ok &= Capture(main, out / "05-local-domains.png");

        Choose(*main, ids::kCmdDeleteMessages);
        ok &= Capture(main, out / "06-delete-messages.png");
        ok &= CaptureModal(out / "16-question.png", wxID_NO, [main] {
            ui::WxUserPrompts(main).Show(texts::kConfirmDeletion, texts::kMorvax,
                                         PromptIcon::Question, PromptButtons::YesNo);
        });
        ok &= CaptureModal(out / "17-error.png", wxID_OK, [main] {
            ui::WxUserPrompts(main).Show(texts::kStartupOpenError, texts::kMorvax,
                                         PromptIcon::Error, PromptButtons::Ok);
        });

        Choose(*main, ids::kCmdDatabase);
        ok &= Capture(main, out / "07-database.png");

        const struct {
            int command;
            const char* file;
        } reportPages[] = {{ids::kCmdUserReport, "10-report-users.png"},
                           {ids::kCmdDomainReport, "11-report-domains.png"},
                           {ids::kCmdCountryReport, "12-report-countries.png"},
                           {ids::kCmdUserDomainReport, "13-report-user-domains.png"},
                           {ids::kCmdUserCountryReport, "14-report-user-countries.png"}};
        for (const auto& reportPage : reportPages) {
            Choose(*main, reportPage.command);
            ok &= Capture(main, out / reportPage.file);
        }

        // A real report in its window: the domains that wrote to the local ones in the log
        // imported above.
        Choose(*main, ids::kCmdDomainReport);
        Press(main->PageWindow(), ids::kIdOk);
        Settle(1500);
        printengine::ui::ReportFrame* report = nullptr;
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* frame = dynamic_cast<printengine::ui::ReportFrame*>(window)) {
                report = frame;
            }
        }
        if (report != nullptr) {
            ok &= Capture(report, out / "15-report-window.png");
            report->Destroy();
            Settle();
        } else {
            std::fprintf(stderr, "the report window did not open\n");
            ok = false;
        }

        Choose(*main, ids::kCmdHelpContents);
        if (main->Help().Window() != nullptr) {
            ok &= Capture(main->Help().Window(), out / "08-help.png");
        } else {
            ok = false;
        }

        Choose(*main, ids::kCmdDatabase);
        Press(main->PageWindow(), ids::kIdCancel);
        ok &= Capture(main, out / "09-page-closed.png");

        for (const auto& prompt : prompts.prompts) {
            std::printf("prompt: %s | %s\n", prompt.caption.c_str(), prompt.text.c_str());
        }
        delete main;
        engine.Close();
        fs::remove_all(scratch);
        return ok ? 0 : 1;
    }
};

}  // namespace
}  // namespace morvax

wxIMPLEMENT_APP(morvax::ScreenshotApp);
