// SPDX-License-Identifier: MIT
// Helpers of the window tests: prompts and file dialogs answered in advance (no test waits on a
// modal window), a main window over a scratch database and registry, and the user's gestures
// (menu commands, button presses that respect the enabled state, Enter).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "app/CMainDlg.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/PageServices.h"
#include "tests/support/ReportTestSupport.h"
#include "tests/support/TestFolder.h"

namespace morvax::test {

// Records every prompt; questions take the next queued answer (Yes when none is queued).
class ScriptedPrompts : public UserPrompts {
  public:
    struct Prompt {
        std::string text;
        std::string caption;
        PromptIcon icon;
        PromptButtons buttons;
    };
    PromptAnswer Show(std::string_view text, std::string_view caption, PromptIcon icon,
                      PromptButtons buttons) override;

    std::vector<Prompt> prompts;
    std::deque<PromptAnswer> answers;
};

// Answers file dialogs from a queue (nullopt = the user cancels) and keeps every request.
class ScriptedFileDialogs : public ui::FileDialogs {
  public:
    std::optional<std::string> Ask(wxWindow* owner, const ui::FileDialogRequest& request) override;

    std::deque<std::optional<std::string>> answers;
    std::vector<ui::FileDialogRequest> requests;
};

// Lets pending events run: deferred calls, repaints, timers that are due.
void Flush();
// Presses button `id` inside `parent` as a user can: false (and nothing happens) when it is
// missing, hidden or disabled.
bool Click(wxWindow* parent, int id);
// Chooses a menu command of `frame`.
void ChooseMenu(wxFrame* frame, int commandId);
// Presses Enter in `frame` with the focus on `focus` (or wherever it is).
void PressEnter(wxFrame* frame);
// The text a label or edit control shows, as UTF-8.
[[nodiscard]] std::string TextOf(wxWindow* parent, int id);

// The text a date or time picker shows (its inner text field on this platform).
[[nodiscard]] wxString ShownText(wxWindow* picker);
// True when a text field inside `parent` shows selected (highlighted) text.
[[nodiscard]] bool AnyTextSelected(wxWindow* parent);

template <typename T>
T* Find(wxWindow* parent, int id) {
    return parent == nullptr ? nullptr : dynamic_cast<T*>(parent->FindWindow(id));
}

// A folder of its own with a database file "MORVAX.mdb" whose path the registry store holds;
// the main window is made on demand and destroyed afterwards, the connection closed.
class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest();
    ~MainWindowTest() override;

    // Makes the main window over `table` (or the program's table whose report pages hand
    // their reports to `launcher`) and runs its initialisation.
    CMainDlg& Start();
    CMainDlg& Start(std::vector<PageSlot> table);
    // Destroys the main window (its pages go with it).
    void Stop();

    [[nodiscard]] const std::filesystem::path& Folder() const { return folder_.Path(); }
    [[nodiscard]] std::filesystem::path DatabaseFile() const { return folder_ / "MORVAX.mdb"; }
    // The window of the page shown, as `Page`, or nullptr.
    template <typename Page>
    Page* PageAs() const {
        return main_ == nullptr ? nullptr : dynamic_cast<Page*>(main_->PageWindow());
    }
    [[nodiscard]] std::optional<std::string> RegisteredPath();

    static constexpr const char* kTitle = "MORVAX - Bitácoras SENDMAIL";
    static constexpr const char* kKey = "Software\\Vornakitema\\MORVAX - Bitácoras SENDMAIL";

    TempFolder folder_;
    ScriptedPrompts prompts;
    ScriptedFileDialogs fileDialogs;
    RegistryStore registry;
    ui::PageServices services;
    // Every report that a report page of Start() asks for.
    RecordingLauncher launcher;
    // For each of those reports: whether the busy pointer showed while it was asked for.
    std::vector<bool> busyAtLaunch;
    // The print engine of the menu's report command; none when null.
    CPrintEngine* printEngine = nullptr;
    CMainDlg* main_ = nullptr;
};

// A Sendmail log of `count` complete messages, each of two lines, numbered from `first` (queue
// id and message id come from the number, so the same number is the same message), followed
// by one line that is no message. Returns the path.
std::filesystem::path WriteLog(const std::filesystem::path& path, int first, int count);

}  // namespace morvax::test
