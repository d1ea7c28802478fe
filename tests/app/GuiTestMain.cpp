// SPDX-License-Identifier: MIT
// Entry point of the window tests: wx is started once for all tests (under Xvfb), except when
// the test list is only being read at build time, where no display is needed.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/uilocale.h>

#include "platform/ui/Translations.h"

namespace {

class GuiTestApp : public wxApp {
  public:
    bool OnInit() override {
        wxUILocale::UseDefault();
        morvax::ui::UseSpanishToolkitTexts();
        wxInitAllImageHandlers();
        return true;
    }
};

// Under a parallel test run GTK now and then fails to start on the virtual display ("Unable to
// initialize GTK+") although the server is up; starting it again a moment later works. wx then
// finds GTK started. False when it never starts (up to 5 s). GTK comes with wx's libraries;
// its start function is looked up there rather than built against.
bool StartGtk(int& argc, char** argv) {
    using InitCheck = int (*)(int*, char***);
    const auto initCheck = reinterpret_cast<InitCheck>(dlsym(RTLD_DEFAULT, "gtk_init_check"));
    if (initCheck == nullptr) {
        return true;  // not GTK: wx starts its own toolkit
    }
    // As wx does: the locale is the program's business (wxUILocale), not GTK's.
    using DisableSetlocale = void (*)();
    if (const auto disable =
            reinterpret_cast<DisableSetlocale>(dlsym(RTLD_DEFAULT, "gtk_disable_setlocale"))) {
        disable();
    }
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (initCheck(&argc, &argv) != 0) {
            if (attempt > 0) {
                std::fprintf(stderr, "GTK started at attempt %d\n", attempt + 1);
            }
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    const char* display = std::getenv("DISPLAY");
    if (!StartGtk(argc, argv)) {
        std::fprintf(stderr, "the window tests need an X display; none answers at DISPLAY=%s\n",
                     display != nullptr ? display : "(unset)");
        return 1;
    }
    wxApp::SetInstance(new GuiTestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "the window system did not start (DISPLAY=%s)\n",
                     display != nullptr ? display : "(unset)");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
