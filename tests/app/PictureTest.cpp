// SPDX-License-Identifier: MIT
// The picture loader and the splash: linked-in pictures, stretching into any rectangle, the
// English messages, and the splash's timer.
#include <gtest/gtest.h>

#include <chrono>

#include <wx/dcmemory.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include "app/CPicture.h"
#include "app/CSplashDlg.h"
#include "platform/UserPrompts.h"
#include "tests/app/GuiTestSupport.h"

namespace morvax::test {
namespace {

// A JPEG of four flat quadrants: red, green (top), blue, yellow (bottom).
std::vector<unsigned char> QuadrantJpeg() {
    // Each quadrant index is (y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0). For example, x 40, y 10 gives
    // 1 (green), and x 10, y 40 gives 2 (blue).
    wxImage image(64, 64);
    const wxColour colours[] = {*wxRED, *wxGREEN, *wxBLUE, *wxYELLOW};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const wxColour& c = colours[(y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0)];
            image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
        }
    }
    wxMemoryOutputStream out;
    // Full quality keeps the flat colours close to their values, but JPEG still shifts them a
    // little, which is why `Near` is used for the checks.
    image.SetOption(wxIMAGE_OPTION_QUALITY, 100);
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_JPEG));
    std::vector<unsigned char> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Near `expected`, allowing for JPEG's rounding.
::testing::AssertionResult Near(const wxColour& got, const wxColour& expected) {
    // The distance is the sum of the three absolute channel differences. For example, (250,10,5)
    // against red (255,0,0) gives 5 + 10 + 5 = 20, within the 60 allowed.
    const int d = std::abs(got.Red() - expected.Red()) + std::abs(got.Green() - expected.Green()) +
                  std::abs(got.Blue() - expected.Blue());
    if (d <= 60) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got " << got.GetAsString(wxC2S_HTML_SYNTAX) << ", expected "
           << expected.GetAsString(wxC2S_HTML_SYNTAX);
}

TEST(Picture, LinkedPicturesLoadAndASecondReplacesTheFirst) {
    ScriptedPrompts prompts;
    CPicture picture(prompts);
    // Pictures are found by a numeric resource id and a type name, and each id has its own known
    // size.
    ASSERT_TRUE(picture.Load(131, "JPG"));
    EXPECT_EQ(picture.Size(), wxSize(760, 514));
    // Resource types compare without regard to case.
    ASSERT_TRUE(picture.Load(132, "jpg"));
    EXPECT_EQ(picture.Size(), wxSize(288, 481));
    // Release leaves nothing loaded, and a successful load raises no prompt.
    picture.Release();
    EXPECT_FALSE(picture.IsLoaded());
    EXPECT_TRUE(prompts.prompts.empty());
}

TEST(Picture, AnUnknownResourceIsToldAndReleasesThePictureHeld) {
    ScriptedPrompts prompts;
    CPicture picture(prompts);
    ASSERT_TRUE(picture.Load(131, "JPG"));
    // There are two failures: an id that does not exist, and an existing id asked for under
    // another type. Each one must also drop the picture loaded before it.
    for (const auto& [id, type] : {std::pair<int, const char*>{999, "JPG"}, {131, "PNG"}}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(picture.Load(static_cast<std::uint16_t>(id), type));
        EXPECT_FALSE(picture.IsLoaded());
    }
    // Each failed lookup raises its own prompt, so there are two. Only the first prompt's texts
    // are checked.
    ASSERT_EQ(prompts.prompts.size(), 2u);
    EXPECT_EQ(prompts.prompts[0].text, "FindResource() Failed\t");
    EXPECT_EQ(prompts.prompts[0].caption, "CPicture Error");
    EXPECT_EQ(prompts.prompts[0].icon, PromptIcon::Error);
}

TEST(Picture, DamagedBytesLoadNothingAndTellNothing) {
    ScriptedPrompts prompts;
    CPicture picture(prompts);
    ASSERT_TRUE(picture.Load(131, "JPG"));
    const unsigned char text[] = "not a picture at all";
    // `sizeof text` includes the terminating NUL. Unlike a missing resource, bytes that cannot be
    // decoded fail without any prompt.
    EXPECT_FALSE(picture.LoadFromMemory(text, sizeof text));
    EXPECT_FALSE(picture.IsLoaded());
    EXPECT_TRUE(prompts.prompts.empty());
}

TEST(Picture, WithoutAJpegDecoderItSaysSo) {
    ScriptedPrompts prompts;
    CPicture picture(prompts);
    const std::vector<unsigned char> bytes = QuadrantJpeg();
    // The JPEG handler is removed by name so that decoding has nothing to use. The load result is
    // saved, and the handler is added back before any assertion runs. That way a failing check
    // here cannot leave later tests without a JPEG decoder.
    wxImageHandler* handler = wxImage::FindHandler(wxBITMAP_TYPE_JPEG);
    ASSERT_NE(handler, nullptr);
    const wxString name = handler->GetName();
    ASSERT_TRUE(wxImage::RemoveHandler(name));
    const bool loaded = picture.LoadFromMemory(bytes.data(), bytes.size());
    wxImage::AddHandler(new wxJPEGHandler);
    EXPECT_FALSE(loaded);
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, "IPicture interface is not supported\t");
    EXPECT_EQ(prompts.prompts[0].caption, "CPicture Error");
}

TEST(Picture, DrawStretchesToTheWholeRectangle) {
    ScriptedPrompts prompts;
    CPicture picture(prompts);
    const std::vector<unsigned char> bytes = QuadrantJpeg();
    ASSERT_TRUE(picture.LoadFromMemory(bytes.data(), bytes.size()));

    // A 24-bit canvas cleared to white, so anything the draw touches outside the target would show
    // as non-white.
    wxBitmap canvas(260, 80, 24);
    wxMemoryDC dc(canvas);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // The target covers x 10 to 249 and y 10 to 69. A full stretch splits it at x 130 and y 40. So
    // (120,25) lands in the red quarter, (140,55) in the yellow quarter, and the four points 2 to
    // 3 pixels inside the corners land in the four corner quadrants.
    const wxRect target(10, 10, 240, 60);  // another shape than the square picture
    ASSERT_TRUE(picture.Draw(&dc, target));
    // The bitmap is deselected so that ConvertToImage reads the finished drawing.
    dc.SelectObject(wxNullBitmap);
    const wxImage drawn = canvas.ConvertToImage();
    const auto at = [&drawn](int x, int y) {
        return wxColour(drawn.GetRed(x, y), drawn.GetGreen(x, y), drawn.GetBlue(x, y));
    };
    // The four quadrants fill the four quarters of the rectangle, corners included.
    EXPECT_TRUE(Near(at(12, 12), *wxRED));
    EXPECT_TRUE(Near(at(247, 12), *wxGREEN));
    EXPECT_TRUE(Near(at(12, 67), *wxBLUE));
    EXPECT_TRUE(Near(at(247, 67), *wxYELLOW));
    EXPECT_TRUE(Near(at(120, 25), *wxRED));
    EXPECT_TRUE(Near(at(140, 55), *wxYELLOW));
    // Nothing outside it.
    EXPECT_TRUE(Near(at(5, 5), *wxWHITE));
    EXPECT_TRUE(Near(at(255, 75), *wxWHITE));
    EXPECT_TRUE(prompts.prompts.empty());
}

TEST(Picture, DrawWithoutPictureOrDeviceDrawsNothingSilently) {
    ScriptedPrompts prompts;
    CPicture picture(prompts);
    wxBitmap canvas(20, 20, 24);
    wxMemoryDC dc(canvas);
    // Draw reports false with nothing loaded, and again with a null device even once a picture is
    // loaded. Neither case raises a prompt.
    EXPECT_FALSE(picture.Draw(&dc, wxRect(0, 0, 20, 20)));
    ASSERT_TRUE(picture.Load(132, "JPG"));
    EXPECT_FALSE(picture.Draw(nullptr, wxRect(0, 0, 20, 20)));
    EXPECT_TRUE(prompts.prompts.empty());
}

TEST(Splash, ShowsPicture131AndEndsByItsTimer) {
    ScriptedPrompts prompts;
    // The 150 is the time the splash stays up, in milliseconds, checked below as the lower bound
    // of how long the modal loop runs.
    CSplashDlg splash(nullptr, prompts, 150);
    EXPECT_TRUE(splash.Picture().IsLoaded());
    EXPECT_EQ(splash.Picture().Size(), wxSize(760, 514));
    // The client area is sized in dialog units, 253 by 161, converted to pixels for the current
    // font.
    EXPECT_EQ(splash.GetClientSize(), splash.ConvertDialogToPixels(wxSize(253, 161)));
    EXPECT_FALSE(splash.HasFlag(wxCAPTION));
    const auto start = std::chrono::steady_clock::now();
    // No one presses anything, so the only thing that can end this modal loop with wxID_OK is the
    // splash's own timer.
    EXPECT_EQ(splash.ShowModal(), wxID_OK);
    const auto shown = std::chrono::steady_clock::now() - start;
    EXPECT_GE(shown, std::chrono::milliseconds(150));
    // The ten-second ceiling only catches a timer that never fires; it is not a precise bound.
    EXPECT_LT(shown, std::chrono::seconds(10));
    EXPECT_TRUE(prompts.prompts.empty());
}

}  // namespace
}  // namespace morvax::test
