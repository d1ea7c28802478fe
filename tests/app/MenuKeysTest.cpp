// SPDX-License-Identifier: MIT
// Alt and a menu's letter open that menu from anywhere on a page, pressed on the virtual
// display's keyboard (XTest) as a user presses them: the date and time pickers, which keep
// such keys for themselves under GTK, must not take the key.
#include <gtest/gtest.h>

#include <chrono>

#include <wx/uiaction.h>
#include <wx/utils.h>

#include "resources/Ids.h"
#include "tests/app/GuiTestSupport.h"

namespace morvax::test {
namespace {

class MenuKeys : public MainWindowTest {
  protected:
    // Lets the display deliver the keys and the window answer them, until `done` or 2 s.
    template <typename Done>
    static void WaitFor(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Flush();
            wxMilliSleep(10);
        }
    }
};

TEST_F(MenuKeys, AltAndALetterOpenTheMenuFromEveryPicker) {
    CMainDlg& main = Start();
    int opened = 0;
    main.Bind(wxEVT_MENU_OPEN, [&opened](wxMenuEvent& event) {
        ++opened;
        event.Skip();
    });
    wxUIActionSimulator keyboard;
    const struct {
        int command;
        std::vector<int> pickers;
    } pages[] = {
        {ids::kCmdDeleteMessages,
         {ids::kInitialDate, ids::kInitialTime, ids::kFinalDate, ids::kFinalTime}},
        {ids::kCmdDomainReport, {std::begin(ids::kDomainPickers), std::end(ids::kDomainPickers)}},
    };
    for (const auto& page : pages) {
        ChooseMenu(&main, page.command);
        main.Raise();
        // Without a window manager the keyboard goes to the window under the pointer.
        keyboard.MouseMove(main.GetScreenRect().GetPosition() + wxPoint(300, 250));
        Flush();
        for (const int id : page.pickers) {
            SCOPED_TRACE(id);
            wxWindow* picker = main.PageWindow()->FindWindow(id);
            ASSERT_NE(picker, nullptr);
            picker->SetFocus();
            Flush();
            const wxString before = ShownText(picker);
            const int was = opened;
            keyboard.Char(id % 2 == 0 ? 'r' : 'b', wxMOD_ALT);  // "&Reportes", "&Bitácora"
            WaitFor([&] { return opened > was; });
            EXPECT_EQ(opened, was + 1) << "the menu did not open";
            EXPECT_EQ(ShownText(picker), before);
            keyboard.Char(WXK_ESCAPE);
            Flush();
        }
    }
}

}  // namespace
}  // namespace morvax::test
