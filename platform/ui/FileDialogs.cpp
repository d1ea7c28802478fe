// SPDX-License-Identifier: MIT
// The native file dialogs behind FileDialogs.
#include "platform/ui/FileDialogs.h"

#include <filesystem>

#include <wx/filedlg.h>

#include "platform/ui/WxUserPrompts.h"
#include "resources/Texts.h"

namespace morvax::ui {

std::string DialogWildcard(const std::string& filter) {
    std::string wildcard = filter;
    while (!wildcard.empty() && wildcard.back() == '|') {
        wildcard.pop_back();
    }
    return wildcard;
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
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
    const std::filesystem::path initial(request.initialPath);
    wxFileDialog dialog(owner, FromUtf8(save ? texts::kSaveFileTitle : texts::kOpenFileTitle),
                        FromUtf8(initial.parent_path().string()),
                        FromUtf8(initial.filename().string()),
                        FromUtf8(DialogWildcard(request.filter)), style);
    if (dialog.ShowModal() != wxID_OK) {
        return std::nullopt;
    }
    std::string chosen = ToUtf8(dialog.GetPath());
    return save ? WithDefaultExtension(chosen, request.defaultExtension) : chosen;
}

}  // namespace morvax::ui
