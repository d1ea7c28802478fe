// SPDX-License-Identifier: MIT
// The organisation's own mail domains as the page "Definir dominios locales ..." edits them:
// loaded from the table `localdomains` without its hidden placeholder row, written back whole on
// "Aceptar" together with that row.
#pragma once

#include <string>

#include "store/EditableList.h"
#include "platform/ProgramInfo.h"

namespace morvax {

class UserPrompts;

// Works on the process-wide DatabaseConnection. Messages go through `prompts`.
class LocalDomainsModel {
  public:
    explicit LocalDomainsModel(UserPrompts& prompts,
                               std::string applicationName = ApplicationName());

    // The entries the page shows and edits.
    [[nodiscard]] EditableList& List() { return list_; }
    [[nodiscard]] const EditableList& List() const { return list_; }

    // Replaces the list with the rows of `localdomains` in the engine's order, leaving out the
    // LocalHostPlaceholder row. A database error is told ("Error, Accediendo a la Base de
    // Datos", caption "MORVAX") and the entries read before it stay. Always true.
    bool LoadLocalDomains();

    // Makes `localdomains` hold the entries, in list order, and the LocalHostPlaceholder row.
    // An entry already stored (the same text in any case) is skipped silently. Any other
    // database error is told (caption: the application's name) and gives false; the table then
    // keeps its previous rows, so a failed save never leaves the reports without local domains.
    bool SaveLocalDomains();

  private:
    UserPrompts& prompts_;
    std::string applicationName_;
    EditableList list_;
};

}  // namespace morvax
