// SPDX-License-Identifier: MIT
// Draws the program's pictures: the splash (JPG 131), the about picture (JPG 132) and the
// window icon 128 in three sizes, and the icon in the larger sizes of the desktop's icon theme.
// Run by hand when they change (tools/artwork/draw.sh); the results are kept in
// resources/pictures/: the window's sizes are linked into the program at build time, and the
// package installs every size for its menu entry.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/brush.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/pen.h>

namespace {

// The palette shared by the pictures: navy to sea for backgrounds, paper and line for the
// envelope, the two ambers for the bars' gradient.
const wxColour kNavy(12, 36, 66);
const wxColour kSea(24, 104, 138);
const wxColour kPaper(250, 251, 253);
const wxColour kLine(176, 196, 214);
const wxColour kAmber(244, 163, 42);
const wxColour kAmberDark(214, 110, 24);

// An envelope: white body with the flap drawn as two lines meeting in the middle.
void DrawEnvelope(wxGraphicsContext& gc, double x, double y, double w, double h, double line) {
    // wxPen takes a whole width, so `line` is rounded. The icon's s/24 floored at 1 gives 1 px at
    // 16 and 32, 2 at 48 and 3 at 64.
    gc.SetPen(wxPen(kLine, static_cast<int>(std::lround(line))));
    gc.SetBrush(wxBrush(kPaper));
    gc.DrawRoundedRectangle(x, y, w, h, h * 0.06);
    wxGraphicsPath flap = gc.CreatePath();
    // The flap starts and ends one line width inside the top corners, so its stroke stays within
    // the border, and dips to 58% of the height.
    flap.MoveToPoint(x + line, y + line);
    flap.AddLineToPoint(x + w / 2, y + h * 0.58);
    flap.AddLineToPoint(x + w - line, y + line);
    gc.SetPen(wxPen(kSea, static_cast<int>(std::lround(line))));
    gc.StrokePath(flap);
}

// Bars rising left to right, with a base line.
void DrawBars(wxGraphicsContext& gc, double x, double baseY, double w, double h, int count) {
    // Seven relative heights, reused in turn through i % 7, so any count of bars finds one.
    static const double kHeights[] = {0.35, 0.55, 0.45, 0.75, 0.62, 0.95, 0.82};
    // Each gap is 28% of an even share of the width. For w 200 and 6 bars: gap ≈ 9.33, bar ≈ (200
    // − 46.67) / 6 ≈ 25.56, so six bars and five gaps fill exactly w.
    const double gap = w / count * 0.28;
    const double barWidth = (w - gap * (count - 1)) / count;
    for (int i = 0; i < count; ++i) {
        const double barHeight = h * kHeights[i % 7];
        const double bx = x + i * (barWidth + gap);
        gc.SetBrush(
            gc.CreateLinearGradientBrush(bx, baseY - barHeight, bx, baseY, kAmber, kAmberDark));
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.DrawRectangle(bx, baseY - barHeight, barWidth, barHeight);
    }
    gc.SetPen(wxPen(wxColour(255, 255, 255, 200), 2));
    // The base line reaches one gap beyond the first and last bar, in half-transparent white.
    gc.StrokeLine(x - gap, baseY, x + w + gap, baseY);
}

// Light curves standing for the flow of messages, left to right.
void DrawFlow(wxGraphicsContext& gc, double x0, double y0, double x1, double y1, int count,
              double spread) {
    for (int i = 0; i < count; ++i) {
        // Offsets are centred on zero: 7 curves with spread 14 give −42 to 42 in steps of 14.
        const double offset = (i - (count - 1) / 2.0) * spread;
        wxGraphicsPath path = gc.CreatePath();
        path.MoveToPoint(x0, y0 + offset * 0.3);
        // The start, both control points and the end scale the offset differently (0.3, 1.6, −0.6,
        // 1.1), so the curves cross and fan out instead of running parallel.
        path.AddCurveToPoint(x0 + (x1 - x0) * 0.35, y0 + offset * 1.6, x0 + (x1 - x0) * 0.65,
                             y1 - offset * 0.6, x1, y1 + offset * 1.1);
        // Later curves are less transparent: alpha runs from 70 to 142 for seven curves.
        gc.SetPen(wxPen(wxColour(160, 220, 240, static_cast<unsigned char>(70 + 12 * i)), 2));
        gc.StrokePath(path);
    }
}

// The same flow, top to bottom, fanning out over the width `spread` * (count - 1).
void DrawFlowDown(wxGraphicsContext& gc, double x, double y0, double y1, int count, double spread) {
    for (int i = 0; i < count; ++i) {
        // Same centring: 5 curves with spread 36 give −72 to 72. Each curve starts near x and ends
        // the full offset away.
        const double offset = (i - (count - 1) / 2.0) * spread;
        wxGraphicsPath path = gc.CreatePath();
        path.MoveToPoint(x + offset * 0.25, y0);
        path.AddCurveToPoint(x + offset * 0.2, y0 + (y1 - y0) * 0.5, x + offset,
                             y1 - (y1 - y0) * 0.4, x + offset, y1);
        gc.SetPen(wxPen(wxColour(160, 220, 240, static_cast<unsigned char>(80 + 15 * i)), 2));
        gc.StrokePath(path);
    }
}

void Background(wxGraphicsContext& gc, double w, double h, bool vertical) {
    gc.SetBrush(vertical ? gc.CreateLinearGradientBrush(0, 0, 0, h, kNavy, kSea)
                         : gc.CreateLinearGradientBrush(0, 0, w, h, kNavy, kSea));
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.DrawRectangle(0, 0, w, h);
}

void Text(wxGraphicsContext& gc, const wxString& text, double x, double y, int pixels, bool bold,
          const wxColour& colour) {
    // wxSize(0, pixels) asks for the font by pixel height, so text size is fixed in the picture's
    // own pixels.
    wxFont font(wxFontInfo(wxSize(0, pixels)).FaceName("DejaVu Sans").Bold(bold));
    gc.SetFont(font, colour);
    gc.DrawText(text, x, y);
}

bool Save(wxImage& image, const char* path, wxBitmapType type) {
    // The JPEG quality option is set on every image; only the JPEG handler reads it.
    image.SetOption(wxIMAGE_OPTION_QUALITY, 92);
    if (!image.SaveFile(path, type)) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    return true;
}

bool DrawSplash(const char* path) {
    const int w = 760, h = 514;
    wxImage image(w, h);
    {
        // Drawing on a wxImage through a graphics context is written back when the context is
        // destroyed, so the block must end before Save.
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        Background(*gc, w, h, false);
        DrawFlow(*gc, 250, 330, 520, 300, 7, 14);
        DrawEnvelope(*gc, 70, 250, 200, 130, 4);
        DrawBars(*gc, 500, 400, 200, 170, 6);
        Text(*gc, "MORVAX", 64, 56, 86, true, *wxWHITE);
        Text(*gc, wxString::FromUTF8("Bitácoras SENDMAIL"), 70, 160, 30, false,
             wxColour(200, 230, 245));
        Text(*gc, wxString::FromUTF8("Análisis del tráfico de correo electrónico"), 70, 440, 22,
             false, wxColour(225, 238, 246));
        Text(*gc, wxString::FromUTF8("Versión 3.2"), 604, 472, 18, false, wxColour(200, 225, 240));
        Text(*gc, "Vornakitema", 70, 472, 18, true, wxColour(244, 163, 42));
    }
    return Save(image, path, wxBITMAP_TYPE_JPEG);
}

bool DrawAbout(const char* path) {
    const int w = 288, h = 481;
    wxImage image(w, h);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        Background(*gc, w, h, true);
        DrawFlowDown(*gc, 144, 176, 228, 5, 36);
        DrawEnvelope(*gc, 54, 60, 180, 116, 4);
        DrawBars(*gc, 54, 360, 180, 130, 5);
        Text(*gc, "MORVAX", 38, 392, 48, true, *wxWHITE);
        Text(*gc, wxString::FromUTF8("Versión 3.2"), 92, 448, 18, false, wxColour(200, 225, 240));
    }
    return Save(image, path, wxBITMAP_TYPE_JPEG);
}

bool DrawIcon(const char* path, int size) {
    wxImage image(size, size);
    // The icon starts fully transparent, so the corners outside the rounded square stay clear in
    // the PNG.
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), size * size, 0);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        const double s = size;
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, s, s, kNavy, kSea));
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->DrawRoundedRectangle(0, 0, s, s, s * 0.18);
        const double line = std::max(1.0, s / 24);
        DrawEnvelope(*gc, s * 0.12, s * 0.2, s * 0.62, s * 0.42, line);
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(kAmber));
        const double base = s * 0.88;
        const double bar = s * 0.09;
        const double heights[] = {0.16, 0.26, 0.38};
        // Three bars 9% of the size wide, 1.35 bar widths apart, from 58% across and standing on
        // 88% down. At 128 px they start at 74.24, are 11.52 wide, and are 20.48, 33.28 and 48.64
        // tall.
        for (int i = 0; i < 3; ++i) {
            gc->DrawRectangle(s * 0.58 + i * bar * 1.35, base - s * heights[i], bar,
                              s * heights[i]);
        }
    }
    return Save(image, path, wxBITMAP_TYPE_PNG);
}

class ArtworkApp : public wxApp {
  public:
    bool OnInit() override {
        // The JPEG and PNG handlers must be registered before any SaveFile.
        wxInitAllImageHandlers();
        return true;
    }
    int OnRun() override {
        // Exit codes: 2 for wrong usage, 1 when a picture could not be written, 0 when all were.
        if (argc != 2) {
            std::fprintf(stderr, "usage: morvax-drawpictures OUTPUT-FOLDER\n");
            return 2;
        }
        const wxString folder = argv[1];
        const auto out = [&folder](const char* name) {
            return std::string((folder + "/" + name).utf8_str());
        };
        // `&&` stops at the first failed write; the pictures after it are not drawn.
        const bool ok =
            DrawSplash(out("splash.jpg").c_str()) && DrawAbout(out("about.jpg").c_str()) &&
            DrawIcon(out("icon-16.png").c_str(), 16) && DrawIcon(out("icon-32.png").c_str(), 32) &&
            DrawIcon(out("icon-48.png").c_str(), 48) && DrawIcon(out("icon-64.png").c_str(), 64) &&
            DrawIcon(out("icon-128.png").c_str(), 128) &&
            DrawIcon(out("icon-256.png").c_str(), 256);
        return ok ? 0 : 1;
    }
};

}  // namespace

// Supplies the program's entry point, which creates ArtworkApp and runs OnInit, then OnRun.
wxIMPLEMENT_APP(ArtworkApp);
