// SPDX-License-Identifier: MIT
// The main window (dialog 102): a fixed-size window with menu 129 and a frame that shows one
// page at a time. It reads the database's location and opens it at start, switches pages from
// the menu, shows help, and ends with "&Salir" or the close box. While a page is busy (an
// import runs) the commands that would take the page away wait until it is idle.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/iconbndl.h>

#include "app/HelpViewer.h"
#include "app/PageTable.h"
#include "platform/ui/PageServices.h"

class wxPanel;

namespace morvax {

class CPrintEngine;

// The program's icon (128) in every size linked into the program.
[[nodiscard]] wxIconBundle LoadMainIcon();

class CMainDlg : public wxFrame {
  public:
    // `services` must outlive the window; `printEngine` may be null (no report commands).
    CMainDlg(ui::PageServices& services, std::vector<PageSlot> pageTable, std::string programFolder,
             CPrintEngine* printEngine);
    // Deletes the pages and closes the database connection when it is open.
    ~CMainDlg() override;

    // Icon and title, the database's location, the about page, then the database; when it
    // cannot be opened the start-up message and the database page.
    void OnInitDialog();

    // Destroys the window of the page shown and shows page `index` (1..10) in the frame.
    void ShowPage(int index);

    // Ends the main window with `result`; the ended handler is told (the application then
    // leaves its loop). The window is hidden, not destroyed.
    void EndDialog(int result);
    void SetEndedHandler(std::function<void(int)> handler) { endedHandler_ = std::move(handler); }
    [[nodiscard]] bool HasEnded() const { return ended_; }
    [[nodiscard]] int Result() const { return result_; }

    [[nodiscard]] int GetCurrentPage() const { return currentPage; }
    [[nodiscard]] const std::string& GetProgramFolder() const { return programFolder; }
    // The frame pages are shown in (control 1000) and the window of the page shown, if any.
    [[nodiscard]] wxWindow* PageFrame() const { return pageFrame_; }
    [[nodiscard]] ui::CPageBase* PageWindow() const { return pageWindow_; }
    [[nodiscard]] HelpViewer& Help() { return help_; }

  private:
    void OnMenuCommand(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // A page command, or it waits while the page shown is busy.
    void RequestPage(int index);
    void RequestExit();
    [[nodiscard]] bool PageIsBusy() const;
    // Runs the command that waited for the busy page.
    void RunHeldCommand();

    ui::PageServices& services_;
    std::vector<PageSlot> pages_;
    CPrintEngine* printEngine_;
    wxIconBundle icon_;
    std::string programFolder;
    int currentPage = 0;
    wxPanel* root_ = nullptr;
    wxWindow* pageFrame_ = nullptr;
    ui::CPageBase* pageWindow_ = nullptr;
    HelpViewer help_;

    int heldPage_ = 0;
    bool exitHeld_ = false;
    bool ended_ = false;
    int result_ = 0;
    std::function<void(int)> endedHandler_;
};

}  // namespace morvax
