// SPDX-License-Identifier: MIT
// The program's message box on a real display: its icon drawn, its text and caption as given,
// its buttons and the answers of the keys a user presses.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "platform/ui/WxUserPrompts.h"
#include "tests/app/GuiTestSupport.h"
#include "tools/screenshots/OnModalShown.h"
#include "tools/screenshots/ReadScreen.h"

namespace morvax::test {
namespace {

// Collects only the direct children of `parent` whose dynamic type is `T`, in the order the window
// lists them. A control placed inside a nested panel would not be found, so the counts asserted
// below assume the box puts its icon, text and buttons straight on the dialog.
template <typename T>
std::vector<T*> ChildrenOf(wxWindow* parent) {
    std::vector<T*> found;
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* control = dynamic_cast<T*>(child)) {
            found.push_back(control);
        }
    }
    return found;
}

// How many colours the screen shows inside `window`: one for an empty area.
size_t ColoursShown(wxWindow* window) {
    // If the screen cannot be read, the image is not OK, the loops never run, and the result is 0.
    // Anything covering the window on screen is counted instead of the window.
    const wxImage image = ReadScreen(window->GetScreenRect());
    std::set<unsigned long> colours;
    for (int y = 0; image.IsOk() && y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            // Each pixel is packed into one 24-bit key, so red 255,0,0 becomes 0xFF0000. Two
            // pixels count as one colour only when all three channels match.
            colours.insert((image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) |
                           image.GetBlue(x, y));
        }
    }
    return colours.size();
}

// Every box is shown over a real, visible top-level frame, which the tests use as its parent.
// Destroy in the destructor lets wx delete that frame once no events for it are pending.
class MessageBox : public ::testing::Test {
  protected:
    MessageBox() : owner_(new wxFrame(nullptr, wxID_ANY, "MORVAX")) { owner_->Show(); }
    ~MessageBox() override { owner_->Destroy(); }

    // The box is modal, so `Show` returns only after `act` ends it, by closing it, pressing a
    // button or ending the modal loop. The hook runs `act` once the box is on screen. Flush first
    // lets the box lay out and paint, so the screen reads see the drawn icon. `act` is captured by
    // reference, which works because the hook does not outlive this call.
    PromptAnswer Show(PromptIcon icon, PromptButtons buttons, std::function<void(wxDialog*)> act) {
        OnModalShown hook([&act](wxDialog* box) {
            Flush();
            act(box);
        });
        // The leading spaces and the embedded newline are part of the text on purpose: the label
        // check below expects them to come through unchanged.
        return ui::WxUserPrompts(owner_).Show(" Error, Abriendo Base de Datos.\n Revise", "MORVAX",
                                              icon, buttons);
    }

    wxFrame* owner_;
};

TEST_F(MessageBox, ShowsItsIconTextAndCaptionWithOneOkButton) {
    for (const PromptIcon icon :
         {PromptIcon::Error, PromptIcon::Question, PromptIcon::Warning, PromptIcon::Information}) {
        SCOPED_TRACE(static_cast<int>(icon));
        const PromptAnswer answer = Show(icon, PromptButtons::Ok, [](wxDialog* box) {
            EXPECT_EQ(box->GetTitle(), "MORVAX");
            const auto bitmaps = ChildrenOf<wxStaticBitmap>(box);
            ASSERT_EQ(bitmaps.size(), 1u);
            EXPECT_GE(bitmaps[0]->GetSize().GetWidth(), 32);
            // A blank or undrawn area shows one colour, so more than four distinct colours means
            // an image was actually painted.
            EXPECT_GT(ColoursShown(bitmaps[0]), 4u) << "the icon is not drawn";
            const auto texts = ChildrenOf<wxStaticText>(box);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0]->GetLabel(), " Error, Abriendo Base de Datos.\n Revise");
            const auto buttons = ChildrenOf<wxButton>(box);
            ASSERT_EQ(buttons.size(), 1u);
            EXPECT_EQ(buttons[0]->GetId(), wxID_OK);
            EXPECT_EQ(box->GetDefaultItem(), buttons[0]);
            // The box must hang off a top-level window, which here is the owner frame, not float
            // without a parent.
            EXPECT_TRUE(box->GetParent() != nullptr && box->GetParent()->IsTopLevel());
            box->Close();  // the close box answers like OK
        });
        EXPECT_EQ(answer, PromptAnswer::Ok);
    }
    // A box without an icon has none.
    Show(PromptIcon::None, PromptButtons::Ok, [](wxDialog* box) {
        EXPECT_TRUE(ChildrenOf<wxStaticBitmap>(box).empty());
        // Ending the loop directly is enough here; this case checks only the children, not the
        // answer.
        box->EndModal(wxID_OK);
    });
}

TEST_F(MessageBox, QuestionAnswersYesOnlyWhenYesIsPressed) {
    // Yes and No, Yes the default button.
    EXPECT_EQ(Show(PromptIcon::Question, PromptButtons::YesNo,
                   [](wxDialog* box) {
                       const auto buttons = ChildrenOf<wxButton>(box);
                       ASSERT_EQ(buttons.size(), 2u);
                       // FindWindow finds the child by id, and the cast confirms that this child
                       // is a button.
                       auto* yes = dynamic_cast<wxButton*>(box->FindWindow(wxID_YES));
                       ASSERT_NE(yes, nullptr);
                       ASSERT_NE(box->FindWindow(wxID_NO), nullptr);
                       EXPECT_EQ(box->GetDefaultItem(), yes);
                       EXPECT_TRUE(Click(box, wxID_YES));
                   }),
              PromptAnswer::Yes);
    EXPECT_EQ(Show(PromptIcon::Question, PromptButtons::YesNo,
                   [](wxDialog* box) { EXPECT_TRUE(Click(box, wxID_NO)); }),
              PromptAnswer::No);
    // Escape and the close box answer No.
    EXPECT_EQ(Show(PromptIcon::Question, PromptButtons::YesNo,
                   [](wxDialog* box) {
                       // Escape is delivered as a char-hook event sent straight to the box, the
                       // event a dialog handles to cancel. Nothing goes through the display's
                       // keyboard.
                       wxKeyEvent escape(wxEVT_CHAR_HOOK);
                       escape.m_keyCode = WXK_ESCAPE;
                       escape.SetEventObject(box);
                       box->ProcessWindowEvent(escape);
                   }),
              PromptAnswer::No);
    EXPECT_EQ(Show(PromptIcon::Question, PromptButtons::YesNo, [](wxDialog* box) { box->Close(); }),
              PromptAnswer::No);
}

}  // namespace
}  // namespace morvax::test
