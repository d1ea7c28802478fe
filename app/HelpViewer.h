// SPDX-License-Identifier: MIT
// The help viewer: a topic named as "MORVAX.chm::/morvax.htm" is the page morvax.htm beside
// the program, shown in one help window with wx's HTML viewer (reused while it is open).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/weakref.h>

namespace morvax {

class UserPrompts;

// The page file of `fileAndTopic` ("help file::/topic") in `folder`: the part after "::"
// without its leading separators, or the whole text when it names no topic.
[[nodiscard]] std::filesystem::path HelpTopicFile(const std::string& folder,
                                                  std::string_view fileAndTopic);

class HelpViewer {
  public:
    // Pages are looked up in `folder`; a missing page is told through `prompts`.
    HelpViewer(std::string folder, UserPrompts& prompts);

    // Shows the topic in the help window, made as a child of `owner` the first time and
    // brought to the front afterwards. False when the page cannot be shown.
    bool DisplayTopic(wxWindow* owner, std::string_view fileAndTopic);

    // The help window, or nullptr when it is not open.
    [[nodiscard]] wxFrame* Window() const { return window_.get(); }
    // The HTML view inside it, or nullptr.
    [[nodiscard]] wxHtmlWindow* Page() const { return page_.get(); }

  private:
    std::string folder_;
    UserPrompts& prompts_;
    wxWeakRef<wxFrame> window_;
    wxWeakRef<wxHtmlWindow> page_;
};

}  // namespace morvax
