// SPDX-License-Identifier: MIT
// The organisation's own mail domains as the page "Definir dominios locales ..." edits them:
// loaded from the table `localdomains` without its hidden placeholder row, written back whole on
// "Aceptar" together with that row.
#pragma once

#include <string>

#include "platform/ProgramInfo.h"
#include "store/EditableList.h"

namespace morvax {

namespace db {
class Database;
}
class UserPrompts;

// Works on `db`. Messages go through `prompts`.
class LocalDomainsModel {
  public:
    LocalDomainsModel(db::Database& db, UserPrompts& prompts,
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
    db::Database& db_;
    UserPrompts& prompts_;
    std::string applicationName_;
    EditableList list_;
};

}  // namespace morvax
