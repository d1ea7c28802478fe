// SPDX-License-Identifier: MIT
// Shortens a long file path for the import caption: the first component and the last ones
// stay, the middle becomes "...".
#pragma once

#include <string>
#include <string_view>

namespace morvax {

// A path of fewer than 50 characters comes back whole; a longer one keeps its first component
// and as many last components as fit in 50 characters. Both "/" and "\" separate components.
[[nodiscard]] std::string ShortenPath(std::string_view path);

}  // namespace morvax
