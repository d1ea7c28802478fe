// SPDX-License-Identifier: MIT
// The main window: start-up, the page frame, menu commands, Enter and the end of the run.
#include "app/CMainDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "app/EmbeddedResources.h"
#include "app/MainMenu.h"
#include "platform/ui/MenuKeys.h"
#include "platform/ui/WxUserPrompts.h"
#include "reports/viewer/InternationalDomains.h"
#include "resources/Ids.h"
#include "resources/Texts.h"
#include "store/ConnectString.h"
#include "store/DatabaseLocation.h"

namespace morvax {

// Every "ICON" resource with the main icon's id is decoded as PNG and added in table order;
// entries that fail to decode are skipped, so the bundle may be empty. wxLogNull keeps wx's decode
// errors from reaching the user.
wxIconBundle LoadMainIcon() {
    wxIconBundle bundle;
    wxLogNull quiet;
    for (const EmbeddedResource& resource : ProgramResources()) {
        // This type test is an exact, case-sensitive match, unlike FindEmbeddedResource.
        if (resource.id != ids::kIconMain || resource.type != "ICON") {
            continue;
        }
        wxMemoryInputStream stream(resource.bytes, resource.size);
        const wxImage image(stream, wxBITMAP_TYPE_PNG);
        if (image.IsOk()) {
            wxIcon icon;
            icon.CopyFromBitmap(wxBitmap(image));
            bundle.AddIcon(icon);
        }
    }
    return bundle;
}

namespace {

// The in-place editor of a list keeps Enter for itself.
bool IsListEditor(const wxWindow* focus) {
    // True for a text control whose parent or grandparent is a list control.
    return focus != nullptr && wxDynamicCast(focus, wxTextCtrl) != nullptr &&
           focus->GetParent() != nullptr &&
           (wxDynamicCast(focus->GetParent(), wxListCtrl) != nullptr ||
            (focus->GetParent()->GetParent() != nullptr &&
             wxDynamicCast(focus->GetParent()->GetParent(), wxListCtrl) != nullptr));
}

}  // namespace

// `help_` is built from `programFolder`, which works only because `programFolder` is declared
// before `help_`. Reordering those members would hand HelpViewer a string not yet constructed.
CMainDlg::CMainDlg(ui::PageServices& services, std::vector<PageSlot> pageTable,
                   std::string programFolderPath, CPrintEngine* printEngine)
    : wxFrame(nullptr, ids::kDialogMain, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX),
      services_(services),
      pages_(std::move(pageTable)),
      printEngine_(printEngine),
      icon_(LoadMainIcon()),
      programFolder(std::move(programFolderPath)),
      help_(programFolder, services.prompts) {
    SetMenuBar(CreateMainMenu());
    root_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // The client area is 349 x 228 dialog units. The page frame at (5, 5), sized 339 x 218, leaves
    // a 5-unit margin on every side: 5 + 339 + 5 = 349 and 5 + 218 + 5 = 228.
    SetClientSize(wxDLG_UNIT(root_, wxSize(349, 228)));
    pageFrame_ = new wxPanel(root_, ids::kPageFrame, wxDefaultPosition, wxDefaultSize,
                             wxBORDER_THEME | wxTAB_TRAVERSAL);
    ui::Place(pageFrame_, {5, 5, 339, 218}, ui::Fit::Exact);

    // F1 is the only accelerator. It sends the help command's menu item id, so it arrives in
    // OnMenuCommand like the menu item does.
    const wxAcceleratorEntry help(wxACCEL_NORMAL, WXK_F1, MenuItemId(ids::kCmdHelp));
    SetAcceleratorTable(wxAcceleratorTable(1, &help));
    Bind(wxEVT_MENU, &CMainDlg::OnMenuCommand, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainDlg::OnClose, this);
    // The char hook sees keys before the focused control does, which lets OnCharHook take Enter
    // and the menu mnemonics.
    Bind(wxEVT_CHAR_HOOK, &CMainDlg::OnCharHook, this);
    CentreOnScreen();
}

CMainDlg::~CMainDlg() {
    // The pages go with their windows, children of this one.
    if (DatabaseConnection.IsOpen()) {
        DatabaseConnection.Close();
    }
}

void CMainDlg::OnInitDialog() {
    SetIcons(icon_);
    const std::string title =
        std::string(texts::kMainTitlePrefix) + std::string(texts::kMainTitleSuffix);
    SetTitle(ui::FromUtf8(title));
    ReadDatabasePath(title, services_.registry, programFolder);
    // ShowPage changes `currentPage` only when it finds the page, so it stays kPageNone if the
    // about page is not in the table.
    currentPage = ids::kPageNone;
    // The about page is shown before the database is opened, so the start-up error appears over a
    // page. The database page then replaces it.
    ShowPage(ids::kPageAbout);
    if (!OpenDatabase()) {
        services_.prompts.Show(texts::kStartupOpenError, texts::kMorvax, PromptIcon::Error);
        ShowPage(ids::kPageDatabase);
    }
}

void CMainDlg::ShowPage(int index) {
    const auto slot = std::find_if(pages_.begin(), pages_.end(),
                                   [index](const PageSlot& s) { return s.index == index; });
    // An index not in the table changes nothing, and the page already shown stays.
    if (slot == pages_.end()) {
        return;
    }
    if (pageWindow_ != nullptr) {
        // The old page's window is taken out of the frame before the new one is made in its place.
        pageWindow_->Destroy();
        pageWindow_ = nullptr;
    }
    ui::CPageBase* page = slot->create(pageFrame_, services_);
    // CallAfter defers RunHeldCommand until the page's current event handler has returned. A held
    // page switch therefore never destroys the page while its own code is still running.
    page->SetIdleHandler([this] { CallAfter(&CMainDlg::RunHeldCommand); });
    page->Initialize();
    page->SetSize(pageFrame_->GetClientRect());
    page->Show();
    page->SetFocus();
    pageWindow_ = page;
    // `currentPage` follows only a page that was actually made and shown.
    currentPage = index;
}

void CMainDlg::EndDialog(int result) {
    result_ = result;
    ended_ = true;
    // The window is only hidden. The application deletes it after its loop ends, so OnClose must
    // not let wx destroy it.
    Hide();
    if (endedHandler_) {
        endedHandler_(result);
    }
}

bool CMainDlg::PageIsBusy() const {
    return pageWindow_ != nullptr && pageWindow_->IsBusy();
}

void CMainDlg::RequestPage(int index) {
    if (PageIsBusy()) {
        // Only the latest held page is kept: a second request while busy replaces the first.
        heldPage_ = index;
        pageWindow_->TellCommandHeld(ui::HeldCommand::Page);
        return;
    }
    ShowPage(index);
}

void CMainDlg::RequestExit() {
    if (PageIsBusy()) {
        exitHeld_ = true;
        pageWindow_->TellCommandHeld(ui::HeldCommand::Exit);
        return;
    }
    EndDialog(wxID_CANCEL);
}

void CMainDlg::RunHeldCommand() {
    // While the page is still busy, the held commands stay held for a later call. After the end,
    // nothing runs.
    if (PageIsBusy() || ended_) {
        return;
    }
    const int page = heldPage_;
    const bool exit = exitHeld_;
    // The held state is cleared before acting, so a command that leads back here is not run twice.
    heldPage_ = 0;
    exitHeld_ = false;
    // Exit wins when both an exit and a page switch were held. Page index 0 means no page is held.
    if (exit) {
        EndDialog(wxID_CANCEL);
    } else if (page != 0) {
        ShowPage(page);
    }
}

void CMainDlg::OnMenuCommand(wxCommandEvent& event) {
    // Menu ids are turned back into command numbers. The page table is searched first, so a
    // command in a page slot (such as About) never reaches the switch below.
    const int id = CommandOf(event.GetId());
    for (const PageSlot& slot : pages_) {
        if (slot.commandId == id) {
            RequestPage(slot.index);
            return;
        }
    }
    switch (id) {
        case ids::kCmdExit:
            RequestExit();
            return;
        case ids::kCmdHelpContents:
        case ids::kCmdHelp:
            help_.DisplayTopic(this, texts::kHelpTopic);
            return;
        case ids::kCmdInternationalDomains:
            // Without a print engine this command does nothing.
            if (printEngine_ != nullptr) {
                ShowInternationalDomains(*printEngine_, services_.prompts, databasePath,
                                         ConnectString);
            }
            return;
        default:
            // Unknown ids are passed on to other handlers.
            event.Skip();
            return;
    }
}

void CMainDlg::OnClose(wxCloseEvent& event) {
    // A busy page holds the close until it is idle. A close that cannot be vetoed ends the window
    // at once, even while the page is busy.
    if (PageIsBusy() && event.CanVeto()) {
        event.Veto();
        RequestExit();
        return;
    }
    // Not calling Skip keeps wx's default close, which would destroy the frame, from running.
    EndDialog(wxID_CANCEL);
}

void CMainDlg::OnCharHook(wxKeyEvent& event) {
    // Alt and a menu's letter open that menu whatever control has the focus.
    if (ui::ActivateMnemonic(this, event)) {
        return;
    }
    const int key = event.GetKeyCode();
    // Only plain Enter and keypad Enter are handled here; every other key, and Enter with a
    // modifier, goes on to the focused control.
    if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    const wxWindow* focus = FindFocus();
    if (IsListEditor(focus) || wxDynamicCast(focus, wxButton) != nullptr) {
        // The editor takes the text; a focused button is pressed by the toolkit.
        event.Skip();
        return;
    }
    // Enter presses the shown page's default button; without one it does nothing, and it never
    // ends the main window.
    if (pageWindow_ != nullptr) {
        (void)pageWindow_->PressDefaultButton();
    }
}

}  // namespace morvax
