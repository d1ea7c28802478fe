// SPDX-License-Identifier: MIT
// The wx presenter of report windows.
#include "printengine/ui/ReportWindows.h"

#include "printengine/ui/ReportFrame.h"

namespace morvax::printengine::ui {

std::uint64_t WxWindowPresenter::Present(std::shared_ptr<const RenderedReport> report,
                                         const WindowRequest& request) {
    try {
        auto* frame = new ReportFrame(std::move(report), request);
        if (!icons_.IsEmpty()) {
            frame->SetIcons(icons_);
        }
        frame->Show();
        frame->Raise();
        std::uint64_t id = next_++;
        frames_[id] = frame;
        return id;
    } catch (...) {
        return 0;
    }
}

void WxWindowPresenter::Raise(std::uint64_t window, bool activate) {
    if (ReportFrame* frame = Frame(window)) {
        frame->Raise();
        if (activate) {
            frame->SetFocus();
        }
    }
}

ReportFrame* WxWindowPresenter::Frame(std::uint64_t window) const {
    auto it = frames_.find(window);
    return it == frames_.end() ? nullptr : it->second.get();
}

WxWindowPresenter& InstallReportWindows() {
    static WxWindowPresenter presenter;
    SetWindowPresenter(&presenter);
    return presenter;
}

}  // namespace morvax::printengine::ui
