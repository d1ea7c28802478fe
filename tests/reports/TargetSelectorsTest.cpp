// SPDX-License-Identifier: MIT
// The selectors of the report pages: the domain list's controls under "Cualquiera" and the
// check lists of users and countries.
#include "reports/TargetSelectors.h"

#include <gtest/gtest.h>

namespace morvax {
namespace {

using Texts = std::vector<std::string>;

TEST(DomainTargetList, ControlsFollowCualquiera) {
    DomainTargetList domains;
    EXPECT_TRUE(domains.anyDomain);
    EXPECT_FALSE(domains.ListEnabled());
    EXPECT_FALSE(domains.AddEnabled());
    EXPECT_FALSE(domains.RemoveEnabled());
    domains.anyDomain = false;
    EXPECT_TRUE(domains.ListEnabled());
    EXPECT_TRUE(domains.AddEnabled());
    EXPECT_FALSE(domains.RemoveEnabled());  // the list is empty
    domains.list.Append("gmail.com");
    EXPECT_TRUE(domains.RemoveEnabled());
    domains.anyDomain = true;
    EXPECT_FALSE(domains.RemoveEnabled());
    domains.Reset();
    EXPECT_TRUE(domains.list.Empty());
    EXPECT_TRUE(domains.anyDomain);
}

TEST(CheckList, MarkingAndCollecting) {
    CheckList list;
    EXPECT_TRUE(list.AllChecked());  // an empty list restricts nothing
    list.items = {{"cu", "Cuba", true}, {"fr", "Francia", false}, {"es", "España", true}};
    EXPECT_FALSE(list.AllChecked());
    EXPECT_EQ(list.CollectTargets(), (Texts{"cu", "es"}));
    list.UnmarkAll();
    EXPECT_TRUE(list.CollectTargets().empty());
    list.MarkAll();
    EXPECT_TRUE(list.AllChecked());
    EXPECT_EQ(list.CollectTargets(), (Texts{"cu", "fr", "es"}));
}

}  // namespace
}  // namespace morvax
