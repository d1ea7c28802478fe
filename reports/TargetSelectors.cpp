// SPDX-License-Identifier: MIT
// Check lists and the domain list of the report pages.
#include "reports/TargetSelectors.h"

#include <algorithm>

namespace morvax {

void CheckList::MarkAll() {
    for (CheckItem& item : items) {
        item.checked = true;
    }
}

void CheckList::UnmarkAll() {
    for (CheckItem& item : items) {
        item.checked = false;
    }
}

// std::all_of is true on an empty range, so an empty list counts as all checked, and the
// restriction steps treat it as no restriction.
bool CheckList::AllChecked() const {
    return std::all_of(items.begin(), items.end(), [](const CheckItem& i) { return i.checked; });
}

std::vector<std::string> CheckList::CollectTargets() const {
    std::vector<std::string> targets;
    for (const CheckItem& item : items) {
        if (item.checked) {
            targets.push_back(item.text);
        }
    }
    return targets;
}

// With "Cualquiera" checked, a freshly reset page restricts no domain.
void DomainTargetList::Reset() {
    list.Clear();
    anyDomain = true;
}

}  // namespace morvax
