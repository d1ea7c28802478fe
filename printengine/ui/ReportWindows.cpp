// SPDX-License-Identifier: MIT
// The wx presenter of report windows.
#include "printengine/ui/ReportWindows.h"

#include <wx/progdlg.h>

#include <atomic>
#include <chrono>
#include <future>

#include "resources/Texts.h"

#include "printengine/ui/ReportFrame.h"

namespace morvax::printengine::ui {

namespace {
// Reports ready within this time open without a progress window.
constexpr auto kQuietWait = std::chrono::milliseconds(40);
// How often the progress window moves and looks at its button.
constexpr auto kPulse = std::chrono::milliseconds(40);
}  // namespace

// Joins each thread of cancelled work. A thread ends only when its work next checks the stop flag,
// so this can block until then.
WxWindowPresenter::~WxWindowPresenter() {
    for (std::thread& worker : stopped_) {
        worker.join();
    }
}

std::shared_ptr<const RenderedReport> WxWindowPresenter::Prepare(const std::string& title,
                                                                 const ReportWork& work) {
    using Result = std::shared_ptr<const RenderedReport>;
    // The stop flag and the task are held by shared pointers, so they outlive this call when the
    // user cancels and the worker goes on running.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto task =
        std::make_shared<std::packaged_task<Result()>>([work, stop] { return work(*stop); });
    std::future<Result> result = task->get_future();
    std::thread worker([task] { (*task)(); });

    // Work that finishes within 40 ms opens with no progress window.
    if (result.wait_for(kQuietWait) != std::future_status::ready) {
        wxProgressDialog progress(
            wxString::FromUTF8(title),
            wxString::FromUTF8(texts::kPreparingReport.data(), texts::kPreparingReport.size()), 100,
            nullptr, wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME);
        while (result.wait_for(kPulse) != std::future_status::ready) {
            // Pulse returns false once the user presses Cancel. The thread is parked in `stopped_`
            // instead of joined, so the interface returns at once; the future, and with it the
            // result, is dropped.
            if (!progress.Pulse()) {
                stop->store(true);
                stopped_.push_back(std::move(worker));
                return nullptr;
            }
        }
    }
    // Reached only once the result is ready. get() rethrows anything the work threw.
    worker.join();
    return result.get();
}

std::uint64_t WxWindowPresenter::Present(std::shared_ptr<const RenderedReport> report,
                                         const WindowRequest& request) {
    try {
        auto* frame = new ReportFrame(std::move(report), request);
        if (!icons_.IsEmpty()) {
            frame->SetIcons(icons_);
        }
        frame->Show();
        frame->Raise();
        // Ids start at 1, so 0, returned on failure, is never a window id.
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
    // A weak reference reads null once wx destroys the frame, so a closed window's id stays in the
    // map but yields nullptr.
    return it == frames_.end() ? nullptr : it->second.get();
}

WxWindowPresenter& InstallReportWindows() {
    // The function-local static is built once. Every call passes the same object to the engine.
    static WxWindowPresenter presenter;
    SetWindowPresenter(&presenter);
    return presenter;
}

}  // namespace morvax::printengine::ui
