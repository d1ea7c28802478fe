// SPDX-License-Identifier: MIT
// The help window over wxHtmlWindow.
#include "app/HelpViewer.h"

#include <fstream>
#include <iterator>

#include <wx/utils.h>

#include "platform/UserPrompts.h"
#include "platform/ui/WxUserPrompts.h"
#include "resources/Texts.h"

namespace morvax {

namespace {

// Links leaving the help page open in the desktop's browser; the page's own anchors stay here.
class HelpPageWindow : public wxHtmlWindow {
  public:
    using wxHtmlWindow::wxHtmlWindow;

  private:
    void OnLinkClicked(const wxHtmlLinkInfo& link) override {
        const wxString target = link.GetHref();
        if (target.StartsWith("http:") || target.StartsWith("https:") ||
            target.StartsWith("mailto:")) {
            wxLaunchDefaultBrowser(target);
            return;
        }
        wxHtmlWindow::OnLinkClicked(link);
    }
};

}  // namespace

std::filesystem::path HelpTopicFile(const std::string& folder, std::string_view fileAndTopic) {
    std::string_view topic = fileAndTopic;
    if (const auto split = topic.find("::"); split != std::string_view::npos) {
        topic.remove_prefix(split + 2);
    }
    while (!topic.empty() && (topic.front() == '/' || topic.front() == '\\')) {
        topic.remove_prefix(1);
    }
    return std::filesystem::path(folder) / std::string(topic);
}

HelpViewer::HelpViewer(std::string folder, UserPrompts& prompts)
    : folder_(std::move(folder)), prompts_(prompts) {}

bool HelpViewer::DisplayTopic(wxWindow* owner, std::string_view fileAndTopic) {
    const std::filesystem::path page = HelpTopicFile(folder_, fileAndTopic);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(page, ec)) {
        prompts_.Show(std::string(texts::kHelpMissing) + page.string(), texts::kMorvax,
                      PromptIcon::Error);
        return false;
    }
    if (window_ == nullptr) {
        auto* frame = new wxFrame(owner, wxID_ANY, ui::FromUtf8(texts::kHelpWindowTitle),
                                  wxDefaultPosition, wxDefaultSize);
        frame->SetClientSize(frame->FromDIP(wxSize(760, 620)));
        // Over the main window it belongs to, not in a corner of the screen.
        frame->CentreOnParent();
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(owner)) {
            frame->SetIcons(top->GetIcons());
        }
        page_ = new HelpPageWindow(frame, wxID_ANY);
        window_ = frame;
    }
    // The page is read here as the UTF-8 text it is: left to wx, the file's type would come from
    // the system's MIME table, which may not know ".htm" and show the page as plain text.
    std::ifstream file(page, std::ios::binary);
    const std::string html((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) {
        return false;
    }
    page_->SetPage(ui::FromUtf8(html));
    window_->Show();
    window_->Raise();
    return true;
}

}  // namespace morvax
