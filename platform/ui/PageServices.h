// SPDX-License-Identifier: MIT
// What the main window hands to every page it creates: the prompts, the file dialogs, the
// registry store and the application's name for prompts raised outside a window.
#pragma once

#include <string>

#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "platform/ui/FileDialogs.h"

namespace morvax::ui {

struct PageServices {
    UserPrompts& prompts;
    FileDialogs& fileDialogs;
    RegistryStore& registry;
    std::string applicationName;
};

}  // namespace morvax::ui
