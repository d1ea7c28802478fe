// SPDX-License-Identifier: MIT
// The main window as the user meets it: start-up with and without a database, the menu, page
// switching, "Cerrar", Enter, "&Salir" and the close box, and the help command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <wx/gdicmn.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/stockitem.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/CAboutPage.h"
#include "app/MainMenu.h"
#include "import/ui/CImportPage.h"
#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "resources/Texts.h"
#include "store/DatabaseLocation.h"
#include "store/ui/CDatabasePage.h"
#include "store/ui/CLocalDomainsPage.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/support/ReportTestSupport.h"

namespace morvax::test {
namespace {

namespace fs = std::filesystem;
using ui::ToUtf8;

// The window of the page shown, if it is visible.
wxWindow* VisiblePage(CMainDlg& main) {
    // Returns the first shown child of the page frame. It returns null when no child is shown, as
    // after "Cerrar".
    for (wxWindow* child : main.PageFrame()->GetChildren()) {
        if (child->IsShown()) {
            return child;
        }
    }
    return nullptr;
}

// Fixture classes here add no members. They only group the tests under their names.
class StartUp : public MainWindowTest {};

TEST_F(StartUp, WithADatabaseShowsTheAboutPage) {
    CMainDlg& main = Start();
    // Index 10 is the page that command 32781, "Acerca &de...", leads to in the PageSwitching
    // table.
    EXPECT_EQ(main.GetCurrentPage(), 10);
    auto* about = PageAs<CAboutPage>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(VisiblePage(main), about);
    EXPECT_TRUE(about->Picture().IsLoaded());
    EXPECT_EQ(ToUtf8(main.GetTitle()), kTitle);
    EXPECT_EQ(main.GetIcons().GetIconCount(), 3u);
    EXPECT_TRUE(prompts.prompts.empty());
    EXPECT_TRUE(DatabaseConnection.IsOpen());
    // The path used at start-up must be the fixture's database file.
    EXPECT_EQ(databasePath, DatabaseFile().string());
    // The page fills the frame's display area.
    EXPECT_EQ(about->GetRect(), main.PageFrame()->GetClientRect());
}

TEST_F(StartUp, HeadersAreFourteenPixelsBoldUnderlinedAboveTheBodyText) {
    Start();
    auto* about = PageAs<CAboutPage>();
    ASSERT_NE(about, nullptr);
    auto* name = Find<wxStaticText>(about, ids::kProductName);
    ASSERT_NE(name, nullptr);
    // The toolkit sizes fonts in points; at the screen's resolution they come to pixels.
    const double pixelsPerPoint = wxGetDisplayPPI().y / 72.0;
    const double bodyPixels = about->GetFont().GetFractionalPointSize() * pixelsPerPoint;
    // "Hg" has both an ascender and a descender, so its extent gives the full line height to
    // compare against.
    const int bodyHeight = about->GetTextExtent("Hg").y;
    // Both headers must be about 14 pixels, bold, larger than the body font and at least as tall.
    // Only the page header is underlined; the product name is not.
    for (wxStaticText* header : {about->Header(), name}) {
        SCOPED_TRACE(ToUtf8(header->GetLabel()));
        const wxFont font = header->GetFont();
        const double pixels = font.GetFractionalPointSize() * pixelsPerPoint;
        EXPECT_NEAR(pixels, 14.0, 0.1);
        EXPECT_GT(pixels, bodyPixels);
        EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
        EXPECT_GE(header->GetTextExtent("Hg").y, bodyHeight);
    }
    EXPECT_TRUE(about->Header()->GetFont().GetUnderlined());
    EXPECT_FALSE(name->GetFont().GetUnderlined());
}

TEST_F(StartUp, WithoutTheDatabaseFileTellsOnceAndShowsTheDatabasePage) {
    // Without the file, start-up fails to open the database. It prompts once with caption
    // "MORVAX", an error icon and only an Ok button, then shows page 4 with the path it tried.
    fs::remove(DatabaseFile());
    CMainDlg& main = Start();
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, texts::kStartupOpenError);
    EXPECT_EQ(prompts.prompts[0].caption, "MORVAX");
    EXPECT_EQ(prompts.prompts[0].icon, PromptIcon::Error);
    EXPECT_EQ(prompts.prompts[0].buttons, PromptButtons::Ok);
    EXPECT_EQ(main.GetCurrentPage(), 4);
    ASSERT_NE(PageAs<ui::CDatabasePage>(), nullptr);
    EXPECT_EQ(TextOf(main.PageWindow(), ids::kDatabasePathEdit), DatabaseFile().string());
    EXPECT_FALSE(DatabaseConnection.IsOpen());
}

TEST_F(StartUp, FirstStartRegistersTheFileBesideTheProgram) {
    // Removing the registry folder makes start-up find no registered path. It then takes
    // "MORVAX.mdb" in Folder(), opens it and registers that path.
    fs::remove_all(Folder() / "registry");
    Start();
    EXPECT_EQ(databasePath, (Folder() / "MORVAX.mdb").string());
    EXPECT_EQ(RegisteredPath(), databasePath);
    EXPECT_TRUE(DatabaseConnection.IsOpen());
    EXPECT_TRUE(prompts.prompts.empty());
}

TEST_F(StartUp, TheMainWindowHasTheTemplateSize) {
    CMainDlg& main = Start();
    // The size is 349×228 dialog units converted to pixels by the window's font. The window can be
    // neither resized nor maximized.
    EXPECT_EQ(main.GetClientSize(), main.ConvertDialogToPixels(wxSize(349, 228)));
    EXPECT_FALSE(main.HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(main.HasFlag(wxMAXIMIZE_BOX));
    EXPECT_EQ(main.PageFrame()->GetId(), ids::kPageFrame);
}

// Menu 129, item by item: text and command, "-" for a separator.
TEST_F(StartUp, MenuHasTheCommandsInOrder) {
    CMainDlg& main = Start();
    // Each menu is a label plus its items in order. An item written as id 0 and "-" stands for a
    // separator, whose id is not checked.
    const std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>> expected{
        {"&Bitácora",
         {{32771, "&Importar bitácoras..."},
          {0, "-"},
          {32772, "&Definir dominios locales..."},
          {32773, "&Eliminar mensajes..."},
          {32774, "&Base de datos..."},
          {0, "-"},
          {32775, "&Salir"}}},
        {"&Reportes",
         {{32776, "Mensajes por &usuarios..."},
          {32782, "Mensajes de u&suarios por dominios..."},
          {32783, "Mensajes de usu&arios por paises..."},
          {0, "-"},
          {32777, "Mensajes por &dominios..."},
          {32778, "Mensajes por &paises..."},
          {0, "-"},
          {32779, "&Listado de dominios internacionales"}}},
        {"&Ayuda", {{32780, "&Contenido"}, {0, "-"}, {32781, "Acerca &de..."}}},
    };
    wxMenuBar* bar = main.GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), expected.size());
    for (size_t m = 0; m < expected.size(); ++m) {
        SCOPED_TRACE(expected[m].first);
        EXPECT_EQ(ToUtf8(bar->GetMenuLabel(m)), expected[m].first);
        const wxMenuItemList& items = bar->GetMenu(m)->GetMenuItems();
        ASSERT_EQ(items.size(), expected[m].second.size());
        // i walks the expected items in step with the real ones. The size assertion above keeps it
        // in range.
        size_t i = 0;
        for (const wxMenuItem* item : items) {
            const auto& [id, text] = expected[m].second[i++];
            if (text == "-") {
                EXPECT_TRUE(item->IsSeparator());
            } else {
                // The item's own id goes through CommandOf before it is compared with the resource
                // command number.
                EXPECT_EQ(CommandOf(item->GetId()), id);
                EXPECT_EQ(ToUtf8(item->GetItemLabel()), text);
            }
        }
    }
}

class PageSwitching : public MainWindowTest {};

TEST_F(PageSwitching, EveryCommandShowsItsPageWithItsHeader) {
    CMainDlg& main = Start();
    // Each entry holds a command, the page index it must select and the header text the page must
    // show. The indices follow command numbers, not menu order: 32782 and 32783 get 8 and 9,
    // although they sit above 32777 in the menu.
    const std::vector<std::tuple<int, int, std::string>> pages{
        {32771, 1, "Importar bitácoras..."},
        {32772, 2, "Definir dominios locales ..."},
        {32773, 3, "Eliminar mensajes..."},
        {32774, 4, "Base de datos..."},
        {32776, 5, "Mensajes por usuarios..."},
        {32777, 6, "Mensajes por dominios..."},
        {32778, 7, "Mensajes por paises..."},
        {32782, 8, "Mensajes de usuarios por dominios..."},
        {32783, 9, "Mensajes de usuarios por paises..."},
        {32781, 10, "Acerca de..."},
    };
    for (const auto& [command, index, header] : pages) {
        SCOPED_TRACE(header);
        ChooseMenu(&main, command);
        EXPECT_EQ(main.GetCurrentPage(), index);
        ASSERT_NE(main.PageWindow(), nullptr);
        EXPECT_EQ(VisiblePage(main), main.PageWindow());
        EXPECT_EQ(TextOf(main.PageWindow(), ids::kHeader), header);
        // Only the page shown has a window.
        EXPECT_EQ(main.PageFrame()->GetChildren().size(), 1u);
    }
}

TEST_F(PageSwitching, TheSamePageTwiceIsMadeAfresh) {
    CMainDlg& main = Start();
    ChooseMenu(&main, ids::kCmdDatabase);
    // wxWeakRef turns null once its window is destroyed. The null check below proves that choosing
    // the same command replaced the window with a new one.
    wxWeakRef<wxWindow> first = main.PageWindow();
    EXPECT_EQ(TextOf(main.PageWindow(), ids::kDatabasePathEdit), databasePath);
    ChooseMenu(&main, ids::kCmdDatabase);
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(main.GetCurrentPage(), 4);
    EXPECT_EQ(TextOf(main.PageWindow(), ids::kDatabasePathEdit), databasePath);
    EXPECT_EQ(databasePath, DatabaseFile().string());
}

TEST_F(PageSwitching, CloseLeavesTheFrameEmptyAndTheMenuWorks) {
    CMainDlg& main = Start();
    ChooseMenu(&main, ids::kCmdDatabase);
    // "Cancel" hides the page and leaves the frame empty. The current index stays at 4, and the
    // menu still switches pages afterwards.
    ASSERT_TRUE(Click(main.PageWindow(), ids::kIdCancel));
    EXPECT_EQ(VisiblePage(main), nullptr);
    EXPECT_EQ(main.GetCurrentPage(), 4);
    ChooseMenu(&main, ids::kCmdImport);
    EXPECT_EQ(main.GetCurrentPage(), 1);
    EXPECT_NE(PageAs<ui::CImportPage>(), nullptr);
    EXPECT_EQ(VisiblePage(main), main.PageWindow());
}

class Ending : public MainWindowTest {};

TEST_F(Ending, EnterNeverEndsTheWindowNorPressesAHiddenPage) {
    CMainDlg& main = Start();
    // The about page has no buttons, so Enter has nothing to press and the window keeps running.
    PressEnter(&main);  // about page: no buttons
    EXPECT_FALSE(main.HasEnded());

    // An entry typed on the local-domains page, then the page closed: Enter must not save it.
    ChooseMenu(&main, ids::kCmdLocalDomains);
    ASSERT_TRUE(Click(main.PageWindow(), ids::kAddButton));
    auto* page = PageAs<ui::CLocalDomainsPage>();
    ASSERT_NE(page, nullptr);
    auto* list = Find<wxListCtrl>(page, ids::kLocalDomainList);
    ASSERT_NE(list->GetEditControl(), nullptr);
    list->GetEditControl()->SetValue("sin-guardar.cu");
    // The typed domain is committed to the page's list, then the page is closed. A later Enter
    // must not press that hidden page's "Aceptar", so the table keeps only the placeholder.
    list->EndEditLabel(false);
    Flush();
    ASSERT_TRUE(Click(page, ids::kIdCancel));
    PressEnter(&main);
    Flush();
    EXPECT_FALSE(main.HasEnded());
    EXPECT_EQ(Column("localdomains", "localdomain"), std::vector<std::string>{"morvax.localhost"});
}

TEST_F(Ending, EnterPressesTheDefaultButtonOfTheShownPage) {
    CMainDlg& main = Start();
    ChooseMenu(&main, ids::kCmdLocalDomains);
    ASSERT_TRUE(Click(main.PageWindow(), ids::kAddButton));
    auto* list = Find<wxListCtrl>(main.PageWindow(), ids::kLocalDomainList);
    list->GetEditControl()->SetValue("ejemplo.cu");
    list->EndEditLabel(false);
    Flush();
    // With the local-domains page shown, Enter acts as "Aceptar": the page hides and the entry is
    // stored, but the main window keeps running.
    PressEnter(&main);  // "Aceptar"
    EXPECT_FALSE(main.PageWindow()->IsShown());
    EXPECT_FALSE(main.HasEnded());
    auto stored = Column("localdomains", "localdomain");
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"ejemplo.cu", "morvax.localhost"}));
}

TEST_F(Ending, ExitCommandAndCloseBoxEndTheWindow) {
    // Both ways of ending run in one test. Stop at the end of each pass lets the next Start begin
    // again, and the database must be closed by then.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "&Salir");
        CMainDlg& main = Start();
        int told = 0;
        // The ended handler receives the same result that Result reports. Both ways end with
        // wxID_CANCEL.
        main.SetEndedHandler([&told](int result) { told = result; });
        if (closeBox) {
            main.Close();
        } else {
            ChooseMenu(&main, ids::kCmdExit);
        }
        EXPECT_TRUE(main.HasEnded());
        EXPECT_EQ(main.Result(), wxID_CANCEL);
        EXPECT_EQ(told, wxID_CANCEL);
        EXPECT_FALSE(main.IsShown());
        Stop();
        EXPECT_FALSE(DatabaseConnection.IsOpen());
    }
}

class Help : public MainWindowTest {};

TEST_F(Help, BothHelpCommandsShowTheHelpPage) {
    // The copy provides "morvax.htm" in Folder(), the file that AMissingHelpPageIsTold shows the
    // help command looks for.
    fs::copy_file(MORVAX_HELP_PAGE, Folder() / "morvax.htm");
    CMainDlg& main = Start();
    for (const int command : {ids::kCmdHelpContents, ids::kCmdHelp}) {
        SCOPED_TRACE(command);
        ChooseMenu(&main, command);
        ASSERT_NE(main.Help().Window(), nullptr);
        EXPECT_TRUE(main.Help().Window()->IsShown());
        EXPECT_EQ(main.Help().Window()->GetParent(), &main);
        EXPECT_EQ(main.Help().Window()->GetIcons().GetIconCount(), 3u);
        // Centred on the main window.
        const wxRect helpRect = main.Help().Window()->GetRect();
        const wxRect mainRect = main.GetRect();
        // Centres are computed from each rectangle's corner and size, with 30 pixels of slack. On
        // failure the corners' coordinates are printed.
        const wxPoint helpCentre(helpRect.x + helpRect.width / 2, helpRect.y + helpRect.height / 2);
        const wxPoint mainCentre(mainRect.x + mainRect.width / 2, mainRect.y + mainRect.height / 2);
        EXPECT_LE(std::abs(helpCentre.x - mainCentre.x), 30) << helpRect.x << " " << mainRect.x;
        EXPECT_LE(std::abs(helpCentre.y - mainCentre.y), 30) << helpRect.y << " " << mainRect.y;
        EXPECT_EQ(ToUtf8(main.Help().Window()->GetTitle()), "MORVAX - Ayuda");
        EXPECT_EQ(ToUtf8(main.Help().Page()->GetOpenedPageTitle()),
                  "Ayuda de MORVAX - Bitácoras SENDMAIL");
        // The page is read as UTF-8: its Spanish headings arrive whole.
        const std::string text = ToUtf8(main.Help().Page()->ToText());
        EXPECT_NE(text.find("Importar bitácoras"), std::string::npos);
        EXPECT_NE(text.find("Línea de órdenes: morvax-cli"), std::string::npos);
    }
    // Opening help does not change the current page, which stays at 10.
    EXPECT_EQ(main.GetCurrentPage(), 10);
    EXPECT_TRUE(prompts.prompts.empty());
}

TEST_F(Help, AMissingHelpPageIsTold) {
    CMainDlg& main = Start();
    ChooseMenu(&main, ids::kCmdHelpContents);
    ASSERT_EQ(prompts.prompts.size(), 1u);
    // Without the copied page, the prompt is kHelpMissing followed by the full path that was
    // looked for, and no help window is made.
    EXPECT_EQ(prompts.prompts[0].text,
              std::string(texts::kHelpMissing) + (Folder() / "morvax.htm").string());
    EXPECT_EQ(main.Help().Window(), nullptr);
}

TEST(HelpTopic, TheTopicNamesAFileBesideTheProgram) {
    // When the topic contains "::/", only the part after it is joined to the folder.
    // "MORVAX.chm::/morvax.htm" becomes "/opt/m/morvax.htm", and a bare "solo.htm" is joined as it
    // stands.
    EXPECT_EQ(HelpTopicFile("/opt/m", "MORVAX.chm::/morvax.htm"), fs::path("/opt/m/morvax.htm"));
    EXPECT_EQ(HelpTopicFile("/opt/m", "solo.htm"), fs::path("/opt/m/solo.htm"));
}

// The toolkit's own texts inside the program's dialogs are Spanish too, in any desktop
// language: the open dialog's complaint and the stock buttons.
TEST(ToolkitTexts, AreSpanish) {
    // These checks expect the Spanish texts in the running environment, whatever the desktop
    // language.
    EXPECT_EQ(wxGetTranslation("Please choose an existing file."), "Elija un archivo existente.");
    EXPECT_EQ(wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS), "Cancelar");
    EXPECT_EQ(wxGetStockLabel(wxID_YES, wxSTOCK_NOFLAGS), "Sí");
}

}  // namespace
}  // namespace morvax::test
