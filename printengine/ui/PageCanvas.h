// SPDX-License-Identifier: MIT
// The scrolled view of a report's pages: pages stacked on a grey desk, drawn through cairo by
// the same renderer as the PDF, at any zoom; only the pages in view are laid out and drawn.
#pragma once

#include <wx/scrolwin.h>

#include <cstddef>
#include <map>
#include <memory>

#include "printengine/Document.h"
#include "printengine/Layout.h"

namespace morvax::printengine::ui {

class PageCanvas : public wxScrolledCanvas {
  public:
    // Pages are laid out from `layout` as they come into view; the last few are kept.
    PageCanvas(wxWindow* parent, std::shared_ptr<const ReportLayout> layout);

    // Pixels per point; 96/72 shows the page at its real size on a usual screen.
    void SetZoom(double pixelsPerPoint);
    [[nodiscard]] double Zoom() const { return zoom_; }
    // The zoom at which a page fills the width, or the whole height, of the view.
    [[nodiscard]] double FitWidthZoom() const;
    [[nodiscard]] double FitPageZoom() const;

    // Scrolls so that page `index` (0-based) starts at the top of the view.
    void ShowPage(std::size_t index);
    // The page at the top of the view.
    [[nodiscard]] std::size_t CurrentPage() const;

  private:
    void OnPaint(wxPaintEvent& event);
    void UpdateVirtualSize();
    [[nodiscard]] double PageTop(std::size_t index) const;

    [[nodiscard]] std::size_t PageCount() const { return layout_->PageCount(); }
    [[nodiscard]] const Page& PageAt(std::size_t index);

    std::shared_ptr<const ReportLayout> layout_;
    const Document* document_;  // the layout's frame: page size and fonts
    std::map<std::size_t, Page> pages_;
    double zoom_ = 96.0 / 72.0;
};

// Sent to the parent when the page at the top of the view changes.
wxDECLARE_EVENT(EVT_REPORT_PAGE_CHANGED, wxCommandEvent);

}  // namespace morvax::printengine::ui
