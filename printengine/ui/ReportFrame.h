// SPDX-License-Identifier: MIT
// The report window: a top-level frame with the caller's title showing the pages, with
// "Imprimir", "Exportar PDF", "Exportar CSV", zoom, page navigation, an optional list of the
// report's groups and "Cerrar". It holds its own reference to the report, so it outlives the
// job that made it.
#pragma once

#include <wx/frame.h>

#include <memory>

#include "printengine/Engine.h"

class wxButton;
class wxChoice;
class wxListBox;

namespace morvax::printengine {
struct RenderedReport;
class ReportError;
}  // namespace morvax::printengine

namespace morvax::printengine::ui {

class PageCanvas;

class ReportFrame : public wxFrame {
  public:
    // A window for `report` as `request` describes it (title, style bits, options). Not
    // shown yet; maximised when the style asks for it.
    ReportFrame(std::shared_ptr<const RenderedReport> report, const WindowRequest& request);

    [[nodiscard]] const RenderedReport& Report() const { return *report_; }
    [[nodiscard]] PageCanvas* Canvas() const { return canvas_; }
    // True when the style asked for a maximised window.
    [[nodiscard]] bool RequestedMaximized() const { return requestedMaximized_; }
    // "Anterior" and "Siguiente"; null when the window has no page navigation.
    [[nodiscard]] wxButton* PreviousButton() const { return previous_; }
    [[nodiscard]] wxButton* NextButton() const { return next_; }

  private:
    void OnPrint(wxCommandEvent& event);
    void TellExportFailed(const ReportError& error);
    void OnExportPdf(wxCommandEvent& event);
    void OnExportCsv(wxCommandEvent& event);
    void OnZoom(wxCommandEvent& event);
    void OnGroup(wxCommandEvent& event);
    void OnPageChanged(wxCommandEvent& event);
    void ApplyZoomChoice();

    std::shared_ptr<const RenderedReport> report_;
    PageCanvas* canvas_ = nullptr;
    wxButton* previous_ = nullptr;
    wxButton* next_ = nullptr;
    wxChoice* zoom_ = nullptr;
    wxListBox* groups_ = nullptr;
    bool requestedMaximized_ = false;
};

}  // namespace morvax::printengine::ui
