// SPDX-License-Identifier: MIT
// The selectors of the report pages as plain state: the check lists (users, countries) and the
// editable domain list with "Cualquiera". A page's controls mirror them.
#pragma once

#include <string>
#include <vector>

#include "store/EditableList.h"

namespace morvax {

struct CheckItem {
    std::string text;    // column 0: the user name or the country's domain code
    std::string detail;  // column 1 of the country list: the country's name
    bool checked = true;
};

class CheckList {
  public:
    std::vector<CheckItem> items;

    void Clear() { items.clear(); }
    // "Marcar todos" / "Desmarcar todos".
    void MarkAll();
    void UnmarkAll();
    // True when every item is checked, also when there is none.
    [[nodiscard]] bool AllChecked() const;
    // The texts of the checked items, in list order.
    [[nodiscard]] std::vector<std::string> CollectTargets() const;
};

// The domain list of the domain pages: free host names typed by the user, every one of them a
// target unless "Cualquiera" is checked.
class DomainTargetList {
  public:
    EditableList list;
    bool anyDomain = true;  // "Cualquiera"

    // The window's enable states follow "Cualquiera" and the list's content.
    [[nodiscard]] bool ListEnabled() const { return !anyDomain; }
    [[nodiscard]] bool AddEnabled() const { return !anyDomain; }
    [[nodiscard]] bool RemoveEnabled() const { return !anyDomain && list.RemoveEnabled(); }

    // Page initialisation: empty list, "Cualquiera" checked.
    void Reset();
};

}  // namespace morvax
