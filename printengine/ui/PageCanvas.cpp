// SPDX-License-Identifier: MIT
// Painting the pages in view with cairo from the window's graphics context.
#include "printengine/ui/PageCanvas.h"

#include <cairo.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "printengine/Render.h"

namespace morvax::printengine::ui {

// Posted to the parent whenever the page in view may have changed.
wxDEFINE_EVENT(EVT_REPORT_PAGE_CHANGED, wxCommandEvent);

namespace {
constexpr int kGap = 16;         // pixels between and around pages
constexpr int kScrollStep = 20;  // pixels per scroll unit
// Pages kept laid out: those in view at the smallest zoom, and a few around them.
constexpr std::size_t kKeptPages = 24;
}  // namespace

PageCanvas::PageCanvas(wxWindow* parent, std::shared_ptr<const ReportLayout> layout)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxVSCROLL | wxHSCROLL | wxFULL_REPAINT_ON_RESIZE),
      layout_(std::move(layout)),
      document_(&layout_->Frame()) {
    // With the paint background style, OnPaint clears the window itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetScrollRate(kScrollStep, kScrollStep);
    Bind(wxEVT_PAINT, &PageCanvas::OnPaint, this);
    // Skip lets the default scrolling happen; CallAfter posts the event once the new scroll
    // position has been applied.
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, [this](wxScrollWinEvent& e) {
        e.Skip();
        CallAfter([this] { wxPostEvent(GetParent(), wxCommandEvent(EVT_REPORT_PAGE_CHANGED)); });
    });
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, [this](wxScrollWinEvent& e) {
        e.Skip();
        CallAfter([this] { wxPostEvent(GetParent(), wxCommandEvent(EVT_REPORT_PAGE_CHANGED)); });
    });
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
        e.Skip();
        CallAfter([this] { wxPostEvent(GetParent(), wxCommandEvent(EVT_REPORT_PAGE_CHANGED)); });
    });
    UpdateVirtualSize();
}

void PageCanvas::SetZoom(double pixelsPerPoint) {
    // The page in view is taken before the zoom changes, so the same page stays in view
    // afterwards.
    std::size_t page = CurrentPage();
    // The zoom is in pixels per point, kept between 0.2 and 6.
    zoom_ = std::clamp(pixelsPerPoint, 0.2, 6.0);
    UpdateVirtualSize();
    ShowPage(page);
    Refresh();
}

double PageCanvas::FitWidthZoom() const {
    int width = GetClientSize().GetWidth() - 2 * kGap;
    // When the window is narrower than its two gaps, the current zoom is kept.
    return width > 0 ? width / document_->width : zoom_;
}

double PageCanvas::FitPageZoom() const {
    wxSize client = GetClientSize();
    double byWidth = (client.GetWidth() - 2 * kGap) / document_->width;
    double byHeight = (client.GetHeight() - 2 * kGap) / document_->height;
    double zoom = std::min(byWidth, byHeight);
    // The smaller of the two fits the whole page; a window too small for either keeps the current
    // zoom.
    return zoom > 0 ? zoom : zoom_;
}

double PageCanvas::PageTop(std::size_t index) const {
    // Pages are stacked with a fixed pitch. Example: height 842 points at zoom 1 gives a pitch of
    // 858, so page 2 starts at 16 + 2 * 858 = 1732.
    return kGap + static_cast<double>(index) * (document_->height * zoom_ + kGap);
}

void PageCanvas::UpdateVirtualSize() {
    int width = static_cast<int>(document_->width * zoom_) + 2 * kGap;
    // The top of the page after the last one is the last page's bottom plus a gap, so the virtual
    // height includes the trailing gap.
    int height = static_cast<int>(PageTop(PageCount()));
    SetVirtualSize(width, height);
}

void PageCanvas::ShowPage(std::size_t index) {
    if (PageCount() == 0) {
        return;
    }
    index = std::min(index, PageCount() - 1);
    // The view scrolls to half a gap above the page, in whole scroll units of kScrollStep pixels.
    int y = static_cast<int>(PageTop(index)) - kGap / 2;
    Scroll(-1, std::max(0, y / kScrollStep));
    wxPostEvent(GetParent(), wxCommandEvent(EVT_REPORT_PAGE_CHANGED));
}

std::size_t PageCanvas::CurrentPage() const {
    int x = 0;
    int y = 0;
    // The current page is the one a third of the way down the view, not the one at its top edge.
    CalcUnscrolledPosition(0, GetClientSize().GetHeight() / 3, &x, &y);
    double pitch = document_->height * zoom_ + kGap;
    // Subtracting half a gap puts each boundary mid-gap, and the result is clamped to the last
    // page.
    auto page = static_cast<std::size_t>(std::max(0.0, (y - kGap / 2.0) / pitch));
    return PageCount() == 0 ? 0 : std::min(page, PageCount() - 1);
}

void PageCanvas::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(wxColour(128, 132, 138)));
    dc.Clear();
    // Without the cairo renderer only the grey background is painted.
    wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
    if (renderer == nullptr) {
        return;
    }
    std::unique_ptr<wxGraphicsContext> gc(renderer->CreateContext(dc));
    if (!gc) {
        return;
    }
    auto* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    int viewX = 0;
    int viewY = 0;
    CalcUnscrolledPosition(0, 0, &viewX, &viewY);
    wxSize client = GetClientSize();
    double pageWidth = document_->width * zoom_;
    double pageHeight = document_->height * zoom_;
    // Pages are centred when narrower than the window, and start at the gap once the virtual width
    // exceeds the client width.
    double left = std::max<double>(kGap, (client.GetWidth() - pageWidth) / 2);
    if (GetVirtualSize().GetWidth() > client.GetWidth()) {
        left = kGap;
    }
    PageRenderer pages(*document_);
    // Only the pages in view: a report may have tens of thousands.
    const double pitch = pageHeight + kGap;
    // The first page that can be in view follows from the view's top, so painting does not walk
    // every page.
    const auto first = static_cast<std::size_t>(std::max(0.0, (viewY - kGap) / pitch));
    for (std::size_t i = first; i < PageCount(); ++i) {
        double top = PageTop(i) - viewY;
        if (top > client.GetHeight()) {
            break;
        }
        if (top > client.GetHeight() || top + pageHeight < 0) {
            continue;
        }
        double x = left - viewX;
        cairo_save(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
        // A translucent rectangle offset by 3 pixels is the page's shadow.
        cairo_rectangle(cr, x + 3, top + 3, pageWidth, pageHeight);
        cairo_fill(cr);
        cairo_translate(cr, x, top);
        // After the translate and scale the page draws in points, and the clip keeps its drawing
        // inside the page.
        cairo_scale(cr, zoom_, zoom_);
        cairo_rectangle(cr, 0, 0, document_->width, document_->height);
        cairo_clip(cr);
        pages.DrawPage(cr, PageAt(i));
        cairo_restore(cr);
    }
}

// Keeps at most kKeptPages laid-out pages, indexed by page number.
const Page& PageCanvas::PageAt(std::size_t index) {
    auto found = pages_.find(index);
    if (found != pages_.end()) {
        return found->second;
    }
    if (pages_.size() >= kKeptPages) {
        // Drop the kept page farthest from the one asked for.
        auto farthest = std::abs(static_cast<long long>(pages_.begin()->first) -
                                 static_cast<long long>(index)) >
                                std::abs(static_cast<long long>(pages_.rbegin()->first) -
                                         static_cast<long long>(index))
                            ? pages_.begin()
                            : std::prev(pages_.end());
        pages_.erase(farthest);
    }
    return pages_.emplace(index, layout_->LayPage(index)).first->second;
}

}  // namespace morvax::printengine::ui
