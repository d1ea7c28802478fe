// SPDX-License-Identifier: MIT
// The menu command "&Listado de dominios internacionales": the list of country domains of the
// table `domains`, shown through a report viewer made for the command alone.
#pragma once

#include <string>
#include <string_view>

#include "platform/UserPrompts.h"

namespace morvax {

class CPrintEngine;

// Shows "dominios.rpt" titled "Listado de dominios definidos internacionalmente" with option
// flag 0. Writes nothing to the database; failures are told through `prompts` as the viewer
// tells them.
void ShowInternationalDomains(CPrintEngine& engine, UserPrompts& prompts,
                              const std::string& databasePath, std::string_view connect);

}  // namespace morvax
