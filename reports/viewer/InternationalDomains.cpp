// SPDX-License-Identifier: MIT
// The international domains command: a temporary viewer, one launch.
#include "reports/viewer/InternationalDomains.h"

#include "reports/viewer/CReportViewer.h"
#include "resources/Texts.h"

namespace morvax {

void ShowInternationalDomains(CPrintEngine& engine, UserPrompts& prompts,
                              const std::string& databasePath, std::string_view connect) {
    CReportViewer viewer(engine, prompts, databasePath, connect);
    viewer.ShowReport(texts::kInternationalDomainsReport, texts::kTitleInternationalDomains, 0);
}

}  // namespace morvax
