// SPDX-License-Identifier: MIT
// A field value read from the database as the text shown to the user or copied into a list:
// wherever a column value is displayed, it goes through here.
#pragma once

#include <string>

#include "db/Variant.h"

namespace morvax {

// Null → "NULL"; an integer → "%d"; a double → "%f"; a date-time → "%d/%m/%Y %I:%M:%S %p";
// text → itself.
[[nodiscard]] std::string VariantToText(const db::Variant& value);

}  // namespace morvax
