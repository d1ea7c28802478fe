// SPDX-License-Identifier: MIT
// The native file dialogs behind FileDialogs.
#include "platform/ui/FileDialogs.h"

#include <filesystem>

#include <wx/filedlg.h>

#include "platform/ui/WxUserPrompts.h"
#include "resources/Texts.h"

namespace morvax::ui {

std::string DialogWildcard(const std::string& filter) {
    std::string trimmed = filter;
    // Every trailing bar goes, so the closing "||" is removed; an empty filter gives an empty
    // wildcard.
    while (!trimmed.empty() && trimmed.back() == '|') {
        trimmed.pop_back();
    }
    // Captions and patterns alternate. On Windows "*.*" matches every name; GTK takes it
    // literally and hides names without a dot, such as "maillog", so it becomes "*".
    std::string wildcard;
    std::size_t field = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = trimmed.find('|', start);
        // With no bar left, the length is npos and substr takes the rest of the string.
        const std::string part =
            trimmed.substr(start, bar == std::string::npos ? bar : bar - start);
        wildcard += field % 2 == 1 && part == "*.*" ? std::string("*") : part;
        if (bar == std::string::npos) {
            break;
        }
        wildcard += '|';
        start = bar + 1;
        ++field;
    }
    return wildcard;
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
    // has_extension looks at the file name only. With "csv", "/tmp/report" becomes
    // "/tmp/report.csv" and "/tmp/report.txt" is kept.
    if (extension.empty() || std::filesystem::path(path).has_extension()) {
        return path;
    }
    return path + "." + extension;
}

std::optional<std::string> WxFileDialogs::Ask(wxWindow* owner, const FileDialogRequest& request) {
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    long style = save ? wxFD_SAVE : wxFD_OPEN;
    if (!save && request.fileMustExist) {
        style |= wxFD_FILE_MUST_EXIST;
    }
    // The initial path is split into a directory and a file name; a bare name passes an empty
    // directory.
    const std::filesystem::path initial(request.initialPath);
    wxFileDialog dialog(owner, FromUtf8(save ? texts::kSaveFileTitle : texts::kOpenFileTitle),
                        FromUtf8(initial.parent_path().string()),
                        FromUtf8(initial.filename().string()),
                        FromUtf8(DialogWildcard(request.filter)), style);
    if (dialog.ShowModal() != wxID_OK) {
        return std::nullopt;
    }
    std::string chosen = ToUtf8(dialog.GetPath());
    // The extension is added only to a saved path, and after the dialog, so the user never sees it
    // added.
    return save ? WithDefaultExtension(chosen, request.defaultExtension) : chosen;
}

}  // namespace morvax::ui
