// SPDX-License-Identifier: MIT
// Window-test helpers: scripted prompts and dialogs, the main-window fixture, gestures, logs.
#include "tests/app/GuiTestSupport.h"

#include <unistd.h>

#include <fstream>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/MainMenu.h"
#include "platform/ui/WxUserPrompts.h"
#include "store/DatabaseLocation.h"
#include "tests/support/TestDatabase.h"

namespace morvax::test {

namespace fs = std::filesystem;

PromptAnswer ScriptedPrompts::Show(std::string_view text, std::string_view caption, PromptIcon icon,
                                   PromptButtons buttons) {
    prompts.push_back({std::string(text), std::string(caption), icon, buttons});
    if (buttons == PromptButtons::Ok) {
        return PromptAnswer::Ok;
    }
    if (answers.empty()) {
        return PromptAnswer::Yes;
    }
    const PromptAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedFileDialogs::Ask(wxWindow*,
                                                    const ui::FileDialogRequest& request) {
    requests.push_back(request);
    if (answers.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
}

wxString ShownText(wxWindow* picker) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(picker)) {
        return text->GetValue();
    }
    for (wxWindow* child : picker->GetChildren()) {
        if (wxString shown = ShownText(child); !shown.empty()) {
            return shown;
        }
    }
    return {};
}

bool AnyTextSelected(wxWindow* parent) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(parent)) {
        long from = 0;
        long to = 0;
        text->GetSelection(&from, &to);
        return from != to;
    }
    for (wxWindow* child : parent->GetChildren()) {
        if (AnyTextSelected(child)) {
            return true;
        }
    }
    return false;
}

void Flush() {
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
}

bool Click(wxWindow* parent, int id) {
    auto* button = Find<wxButton>(parent, id);
    if (button == nullptr || !button->IsShownOnScreen() || !button->IsEnabled()) {
        return false;
    }
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    return true;
}

void ChooseMenu(wxFrame* frame, int commandId) {
    wxCommandEvent command(wxEVT_MENU, MenuItemId(commandId));
    command.SetEventObject(frame);
    frame->ProcessWindowEvent(command);
}

void PressEnter(wxFrame* frame) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_RETURN;
    key.SetEventObject(frame);
    frame->ProcessWindowEvent(key);
}

std::string TextOf(wxWindow* parent, int id) {
    wxWindow* window = parent == nullptr ? nullptr : parent->FindWindow(id);
    if (auto* edit = dynamic_cast<wxTextCtrl*>(window)) {
        return ui::ToUtf8(edit->GetValue());
    }
    return window == nullptr ? std::string("<missing>") : ui::ToUtf8(window->GetLabel());
}

MainWindowTest::MainWindowTest()
    : folder_("morvax-gui"),
      registry(RegistryStore::InFolder((folder_ / "registry").string())),
      services{prompts, fileDialogs, registry, "morvax"} {
    CreateTestDatabase(DatabaseFile());
    (void)registry.WriteValue(kKey, kDatabasePathValue, DatabaseFile().string());
    databasePath.clear();
}

MainWindowTest::~MainWindowTest() {
    Stop();
    DatabaseConnection.Close();
    databasePath.clear();
}

namespace {

// A page owns its launcher; this one passes every report on to the test's recorder, noting
// whether the busy pointer was showing.
class ForwardingLauncher : public ReportLauncher {
  public:
    ForwardingLauncher(ReportLauncher& target, std::vector<bool>& busy)
        : target_(target), busy_(busy) {}
    void ShowReport(std::string_view reportFile, std::string_view title, int optionFlag) override {
        busy_.push_back(wxIsBusy());
        target_.ShowReport(reportFile, title, optionFlag);
    }

  private:
    ReportLauncher& target_;
    std::vector<bool>& busy_;
};

}  // namespace

CMainDlg& MainWindowTest::Start() {
    return Start(MakePageTable(
        [this] { return std::make_unique<ForwardingLauncher>(launcher, busyAtLaunch); }));
}

CMainDlg& MainWindowTest::Start(std::vector<PageSlot> table) {
    main_ = new CMainDlg(services, std::move(table), folder_.Path().string(), printEngine);
    main_->OnInitDialog();
    main_->Show();
    Flush();
    return *main_;
}

void MainWindowTest::Stop() {
    if (main_ != nullptr) {
        delete main_;
        main_ = nullptr;
        Flush();
    }
}

std::optional<std::string> MainWindowTest::RegisteredPath() {
    return registry.ReadValue(kKey, kDatabasePathValue);
}

fs::path WriteLog(const fs::path& path, int first, int count) {
    std::ofstream out(path, std::ios::binary);
    for (int n = first; n < first + count; ++n) {
        const std::string q = "q" + std::to_string(n);
        out << "Jan  5 10:00:00 mx sendmail[1]: " << q << ": from=<ana" << n
            << "@remoto.es>, size=" << 100 + n << ", class=0, nrcpts=1, msgid=<m" << n
            << "@remoto.es>, proto=ESMTP, relay=remoto.es\n"
            << "Jan  5 10:00:02 mx sendmail[2]: " << q << ": to=<luis@ejemplo.cu>, "
            << "delay=00:00:02, xdelay=00:00:01, mailer=esmtp, pri=1, relay=ejemplo.cu, "
               "dsn=2.0.0, stat=Sent (ok)\n";
    }
    out << "Jan  5 10:05:00 mx kernel: nothing to do with mail\n";
    return path;
}

}  // namespace morvax::test
