// SPDX-License-Identifier: MIT
// Field values shown as text.
#include "db/VariantToText.h"

#include <gtest/gtest.h>

namespace morvax {
namespace {

TEST(VariantToText, EachKindOfValue) {
    struct Case {
        db::Variant value;
        const char* text;
    } cases[] = {
        {std::monostate{}, "NULL"},
        {std::int32_t{-42}, "-42"},
        {std::int32_t{2147483647}, "2147483647"},
        {2.5, "2.500000"},
        {3000000000.0, "3000000000.000000"},
        {std::string("Francia"), "Francia"},
        {std::string(), ""},
        {DateTime::FromParts(2006, 3, 7, 14, 5, 9), "07/03/2006 02:05:09 PM"},
        {DateTime::FromParts(2006, 3, 7, 0, 5, 9), "07/03/2006 12:05:09 AM"},
        {DateTime::FromParts(2006, 3, 7, 12, 0, 0), "07/03/2006 12:00:00 PM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VariantToText(c.value), c.text);
    }
}

}  // namespace
}  // namespace morvax
