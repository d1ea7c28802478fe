// SPDX-License-Identifier: MIT
// The report window's controls, printing through the platform's print dialog, and the PDF and
// CSV exports of the report it holds.
#include "printengine/ui/ReportFrame.h"

#include <algorithm>
#include <vector>

#include <cairo.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcprint.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/graphics.h>
#include <wx/listbox.h>
#include <wx/print.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "platform/ui/WxUserPrompts.h"
#include "printengine/CsvExport.h"
#include "printengine/Layout.h"
#include "printengine/Render.h"
#include "printengine/ReportBuilder.h"
#include "printengine/ui/PageCanvas.h"
#include "resources/Texts.h"

namespace morvax::printengine::ui {

using morvax::ui::FromUtf8;

namespace {

// The group list is as wide as its longest entry, at least 220 pixels and at most a third of
// the screen (past that it scrolls sideways). Only the longest entries by characters are
// measured: a report may have tens of thousands of groups.
int GroupListWidth(wxWindow* list, const wxArrayString& labels) {
    // At most this many labels are measured, which bounds the number of text-extent calls. With
    // 50,000 groups, the partial sort below moves the 64 labels with the most characters to the
    // front, and only those are measured. A shorter label drawn wider is not counted.
    constexpr std::size_t kMeasured = 64;
    // Holds pointers into `labels`, so nothing is copied. The pointers stay valid because `labels`
    // is not changed during the call.
    std::vector<const wxString*> longest;
    longest.reserve(labels.size());
    for (const wxString& label : labels) {
        longest.push_back(&label);
    }
    // `cut` is begin + min(64, n). With fewer than 64 labels every label is measured. With none,
    // `cut` equals begin and `widest` stays 0.
    const auto cut =
        longest.begin() + static_cast<std::ptrdiff_t>(std::min(kMeasured, longest.size()));
    std::partial_sort(
        longest.begin(), cut, longest.end(),
        [](const wxString* a, const wxString* b) { return a->length() > b->length(); });
    int widest = 0;
    for (auto it = longest.begin(); it != cut; ++it) {
        widest = std::max(widest, list->GetTextExtent(**it).x);
    }
    // Room for the row's padding and a vertical scroll bar.
    const int wanted =
        widest + list->FromDIP(16) + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list);
    // The upper bound is raised to at least 220, so clamp's low bound never exceeds its high
    // bound, even on a display narrower than 660 pixels. Example: a widest label of 300, 16 DIP of
    // padding at 100% scaling and a 17-pixel scroll bar give 333, which is kept as it is on a
    // display wider than 999.
    return std::clamp(wanted, 220, std::max(220, wxGetDisplaySize().x / 3));
}

// Zoom choices: percentages of the real size, then the two fits.
constexpr int kZoomPercents[] = {50, 75, 100, 125, 150, 200};
// These are indices into the zoom choice. The six percentages sit at 0 to 5, so fit width and fit
// page are 6 and 7, in the order the constructor appends them.
constexpr int kFitWidthChoice = 6;
constexpr int kFitPageChoice = 7;

// Prints by laying out each asked page from the report's layout and drawing it with the same
// PageRenderer through a cairo context. It holds the report by reference, so it must not outlive
// it. OnPrint keeps it on the stack during the modal print, while the frame's shared pointer keeps
// the report alive.
class ReportPrintout : public wxPrintout {
  public:
    ReportPrintout(const RenderedReport& report)
        : wxPrintout(wxString::FromUTF8(report.title)), report_(report) {}

    // wx numbers pages from 1 and the layout from 0, so page n here is layout page n - 1.
    bool HasPage(int page) override {
        return page >= 1 && page <= static_cast<int>(report_.PageCount());
    }
    // Offers the whole report and selects all of it by default.
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override {
        *minPage = 1;
        *maxPage = static_cast<int>(report_.PageCount());
        *from = 1;
        *to = *maxPage;
    }
    bool OnPrintPage(int page) override {
        wxDC* dc = GetDC();
        wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
        if (dc == nullptr || renderer == nullptr) {
            return false;
        }
        std::unique_ptr<wxGraphicsContext> gc;
        // The renderer makes contexts from concrete DC types, so the DC is tried as each type in
        // turn. A DC of any other kind leaves `gc` empty, and the page is reported as failed.
        if (auto* printer = wxDynamicCast(dc, wxPrinterDC)) {
            gc.reset(renderer->CreateContext(*printer));
        } else if (auto* memory = wxDynamicCast(dc, wxMemoryDC)) {
            gc.reset(renderer->CreateContext(*memory));
        } else if (auto* window = wxDynamicCast(dc, wxWindowDC)) {
            gc.reset(renderer->CreateContext(*window));
        }
        if (!gc) {
            return false;
        }
        // The cairo renderer's native context is the cairo_t that PageRenderer draws on.
        auto* cr = static_cast<cairo_t*>(gc->GetNativeContext());
        int width = 0;
        int height = 0;
        dc->GetSize(&width, &height);
        const Document& document = report_.Frame();
        // Taking the smaller ratio fits the whole page without distortion. Example: a 1190 by 1700
        // DC and a 595 by 842 page give min(2, 2.02) = 2, leaving a margin at the bottom.
        double scale = std::min(width / document.width, height / document.height);
        // The save and restore keep the scale from lasting past this page on the context.
        cairo_save(cr);
        cairo_scale(cr, scale, scale);
        PageRenderer renderer2(document);
        // Each printed page is laid out afresh rather than taken from the canvas's cached pages.
        renderer2.DrawPage(cr, report_.layout->LayPage(static_cast<std::size_t>(page - 1)));
        cairo_restore(cr);
        return true;
    }

  private:
    const RenderedReport& report_;
};

// Always clips children. The system-menu bit also brings the close box, and a request with no bits
// gives a frame without caption or border.
long FrameStyle(std::uint32_t bits) {
    long style = wxCLIP_CHILDREN;
    if (bits & MPE_STYLE_CAPTION) {
        style |= wxCAPTION;
    }
    if (bits & MPE_STYLE_SYSTEM_MENU) {
        style |= wxSYSTEM_MENU | wxCLOSE_BOX;
    }
    if (bits & MPE_STYLE_MINIMIZE_BOX) {
        style |= wxMINIMIZE_BOX;
    }
    if (bits & MPE_STYLE_MAXIMIZE_BOX) {
        style |= wxMAXIMIZE_BOX;
    }
    if (bits & MPE_STYLE_SIZING_BORDER) {
        style |= wxRESIZE_BORDER;
    }
    return style;
}

}  // namespace

ReportFrame::ReportFrame(std::shared_ptr<const RenderedReport> report, const WindowRequest& request)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(request.title),
              wxPoint(request.left, request.top), wxSize(request.width, request.height),
              FrameStyle(request.style)),
      report_(std::move(report)),
      requestedMaximized_(request.Maximized()) {
    const MpeWindowOptions& options = request.options;
    // Uses the aliasing constructor: the pointer shares ownership of the whole report but points
    // at its layout. As long as the canvas holds the layout, the report cannot be freed.
    auto layout = std::shared_ptr<const ReportLayout>(report_, report_->layout.get());

    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    // Makes a toolbar button, binds its click to one of this frame's handlers and adds it to the
    // bar.
    auto button = [this, bar](std::string_view label,
                              void (ReportFrame::*handler)(wxCommandEvent&)) {
        auto* b = new wxButton(this, wxID_ANY, FromUtf8(label));
        b->Bind(wxEVT_BUTTON, handler, this);
        bar->Add(b, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
        return b;
    };
    if (options.printButton) {
        button(texts::kReportPrint, &ReportFrame::OnPrint);
    }
    if (options.exportButtons) {
        button(texts::kReportExportPdf, &ReportFrame::OnExportPdf);
        button(texts::kReportExportCsv, &ReportFrame::OnExportCsv);
    }
    if (options.pageNavigation) {
        bar->AddSpacer(12);
        previous_ = new wxButton(this, wxID_ANY, FromUtf8(texts::kReportPreviousPage));
        previous_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            std::size_t page = canvas_->CurrentPage();
            // Stays on the first page rather than wrapping below zero.
            canvas_->ShowPage(page == 0 ? 0 : page - 1);
        });
        next_ = new wxButton(this, wxID_ANY, FromUtf8(texts::kReportNextPage));
        next_->Bind(wxEVT_BUTTON,
                    [this](wxCommandEvent&) { canvas_->ShowPage(canvas_->CurrentPage() + 1); });
        bar->Add(previous_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
        bar->Add(next_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    }
    if (options.zoomControl) {
        bar->AddSpacer(12);
        bar->Add(new wxStaticText(this, wxID_ANY, FromUtf8(texts::kReportZoom)), 0,
                 wxALL | wxALIGN_CENTER_VERTICAL, 4);
        zoom_ = new wxChoice(this, wxID_ANY);
        for (int percent : kZoomPercents) {
            zoom_->Append(wxString::Format("%d %%", percent));
        }
        zoom_->Append(FromUtf8(texts::kReportFitWidth));
        zoom_->Append(FromUtf8(texts::kReportFitPage));
        // Entry 2 is 100%, the real size; otherwise the view starts at fit width.
        zoom_->SetSelection(options.actualSize ? 2 : kFitWidthChoice);
        zoom_->Bind(wxEVT_CHOICE, &ReportFrame::OnZoom, this);
        bar->Add(zoom_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    }
    bar->AddStretchSpacer();
    if (options.closeButton) {
        auto* close = new wxButton(this, wxID_CLOSE, FromUtf8(texts::kReportClose));
        close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
        bar->Add(close, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    }

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    // The list rows are added in bookmark order, so OnGroup can use a selection index directly as
    // a bookmark index.
    if (options.groupList && !report_->Frame().bookmarks.empty()) {
        groups_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(220, -1), 0, nullptr,
                                wxLB_SINGLE | wxLB_HSCROLL);
        wxArrayString labels;
        labels.reserve(report_->Frame().bookmarks.size());
        for (const Bookmark& mark : report_->Frame().bookmarks) {
            labels.push_back(wxString::FromUTF8(mark.label));
        }
        groups_->Append(labels);
        // The list is created 220 wide, then widened to fit its labels.
        groups_->SetMinSize(wxSize(GroupListWidth(groups_, labels), -1));
        groups_->Bind(wxEVT_LISTBOX, &ReportFrame::OnGroup, this);
        body->Add(groups_, 0, wxEXPAND);
    }
    canvas_ = new PageCanvas(this, layout);
    body->Add(canvas_, 1, wxEXPAND);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(bar, 0, wxEXPAND);
    top->Add(body, 1, wxEXPAND);
    SetSizer(top);
    if (options.statusBar) {
        CreateStatusBar();
    }
    Bind(EVT_REPORT_PAGE_CHANGED, &ReportFrame::OnPageChanged, this);
    // Skip lets the default handler re-lay out the sizers. The zoom is then reapplied after the
    // event, so the fit zooms read the canvas's new size. A fixed percentage is simply set again.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        CallAfter([this] { ApplyZoomChoice(); });
    });
    if (requestedMaximized_) {
        // The work area first, for desktops without a window manager to maximise it.
        SetSize(wxGetClientDisplayRect());
        Maximize(true);
    }
    if (options.printAtOnce) {
        // Deferred to the event loop, so the print dialog opens only after Present has shown the
        // frame.
        CallAfter([this] {
            wxCommandEvent event;
            OnPrint(event);
        });
    }
    // No page-change event has been sent yet, so this call sets the buttons and the status text
    // for the starting page.
    wxCommandEvent changed;
    OnPageChanged(changed);
}

// Without a zoom control the view always fits the width. With no selection (-1) the zoom is left
// as it is. A percentage becomes pixels per point: 150% gives 1.5 × 96 / 72 = 2.0.
void ReportFrame::ApplyZoomChoice() {
    if (zoom_ == nullptr) {
        canvas_->SetZoom(canvas_->FitWidthZoom());
        return;
    }
    int choice = zoom_->GetSelection();
    if (choice == kFitWidthChoice) {
        canvas_->SetZoom(canvas_->FitWidthZoom());
    } else if (choice == kFitPageChoice) {
        canvas_->SetZoom(canvas_->FitPageZoom());
    } else if (choice >= 0) {
        canvas_->SetZoom(kZoomPercents[choice] / 100.0 * 96.0 / 72.0);
    }
}

void ReportFrame::OnZoom(wxCommandEvent&) {
    ApplyZoomChoice();
}

void ReportFrame::OnGroup(wxCommandEvent& event) {
    int selection = event.GetSelection();
    // Ignores deselection and any index past the bookmarks.
    if (selection >= 0 && static_cast<std::size_t>(selection) < report_->Frame().bookmarks.size()) {
        canvas_->ShowPage(report_->Frame().bookmarks[static_cast<std::size_t>(selection)].page);
    }
}

void ReportFrame::OnPageChanged(wxCommandEvent&) {
    const std::size_t pages = report_->PageCount();
    const std::size_t current = canvas_->CurrentPage();
    // The two buttons are created together, so checking one is enough.
    if (previous_ != nullptr) {
        // Nothing before the first page, nothing after the last; one page has neither.
        previous_->Enable(current > 0);
        // Example: with 3 pages and the canvas on page index 2, Previous is enabled and Next is
        // disabled (3 < 3 is false). The status then shows page 3 of 3.
        next_->Enable(current + 1 < pages);
    }
    if (GetStatusBar() != nullptr) {
        SetStatusText(
            wxString::FromUTF8(PageNumberText(canvas_->CurrentPage() + 1, report_->PageCount())));
    }
}

void ReportFrame::OnPrint(wxCommandEvent&) {
    // The dialog offers pages 1 to the page count with all selected. The `true` passed to Print
    // shows it before printing.
    wxPrintDialogData data;
    data.SetMinPage(1);
    data.SetMaxPage(static_cast<int>(report_->PageCount()));
    data.SetAllPages(true);
    wxPrinter printer(&data);
    ReportPrintout printout(*report_);
    printer.Print(this, &printout, true);
}

void ReportFrame::TellExportFailed(const ReportError& error) {
    // Shows the fixed failure text, a line break, then the error's own message.
    morvax::ui::WxUserPrompts(this).Show(
        std::string(texts::kReportExportFailed) + "\n" + error.what(), texts::kMorvax,
        PromptIcon::Error, PromptButtons::Ok);
}

void ReportFrame::OnExportPdf(wxCommandEvent&) {
    // The suggested name is the definition's title plus ".pdf". Cancelling writes nothing, and
    // only ReportError is caught and shown.
    wxFileDialog dialog(this, FromUtf8(texts::kReportExportPdf), wxEmptyString,
                        wxString::FromUTF8(report_->definition.title) + ".pdf",
                        FromUtf8(texts::kReportPdfFiles), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    try {
        WritePdf(*report_->layout, std::string(dialog.GetPath().utf8_str()), report_->title);
    } catch (const ReportError& e) {
        TellExportFailed(e);
    }
}

void ReportFrame::OnExportCsv(wxCommandEvent&) {
    wxFileDialog dialog(this, FromUtf8(texts::kReportExportCsv), wxEmptyString,
                        wxString::FromUTF8(report_->definition.title) + ".csv",
                        FromUtf8(texts::kReportCsvFiles), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    try {
        // The CSV comes from the report's table and definition, not from the laid-out pages.
        WriteCsvFile(report_->table, report_->definition, std::string(dialog.GetPath().utf8_str()));
    } catch (const ReportError& e) {
        TellExportFailed(e);
    }
}

}  // namespace morvax::printengine::ui
