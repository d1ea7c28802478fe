// SPDX-License-Identifier: MIT
// Entry point of the window tests: wx is started once for all tests (under Xvfb), except when
// the test list is only being read at build time, where no display is needed.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/uilocale.h>

namespace {

class GuiTestApp : public wxApp {
  public:
    bool OnInit() override {
        wxUILocale::UseDefault();
        wxInitAllImageHandlers();
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    wxApp::SetInstance(new GuiTestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
