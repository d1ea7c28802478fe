// SPDX-License-Identifier: MIT
// The open and save file dialogs the pages ask through: the native dialogs in the program,
// answers given in advance in tests, so that no test waits on a modal window.
#pragma once

#include <optional>
#include <string>

class wxWindow;

namespace morvax::ui {

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    // "Description (*.ext)|*.ext||": pairs of description and pattern, ended by "||".
    std::string filter;
    // The file shown first, a name or a full path; empty for none.
    std::string initialPath;
    // Added to a saved file's name that has no extension of its own; empty for none.
    std::string defaultExtension;
    // Open: only an existing file can be chosen.
    bool fileMustExist = false;
};

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // The chosen file's full path, or nullopt when the user cancelled.
    [[nodiscard]] virtual std::optional<std::string> Ask(wxWindow* owner,
                                                         const FileDialogRequest& request) = 0;
};

// The platform's standard dialogs. A save never asks before replacing a file.
class WxFileDialogs : public FileDialogs {
  public:
    [[nodiscard]] std::optional<std::string> Ask(wxWindow* owner,
                                                 const FileDialogRequest& request) override;
};

// The filter in the form the platform's dialog takes: without the closing "||", and with the
// pattern "*.*" (every file, on Windows) as "*", which is every file for GTK too.
[[nodiscard]] std::string DialogWildcard(const std::string& filter);

// `path` with "." + `extension` added when its file name has no extension (and `extension` is
// not empty).
[[nodiscard]] std::string WithDefaultExtension(const std::string& path,
                                               const std::string& extension);

}  // namespace morvax::ui
