// SPDX-License-Identifier: MIT
// The two fixed host texts that the importer puts where a log address lacks a host.
#pragma once

#include <string_view>

namespace morvax {

// Host stored for an address logged without one (a local delivery). Not a real domain: the
// ".localhost" top-level name is reserved. It is also a hidden row of the local domains, so
// that such rows count as local in the reports; its domain column stays empty.
inline constexpr std::string_view LocalHostPlaceholder = "morvax.localhost";

// Appended to a bracketed address without "@" (a bare local name in angle brackets, or the
// empty sender "<>" of a bounce): "@" and a two-label domain whose last label is a country code.
inline constexpr std::string_view ExternalDomainPlaceholder = "@externo.cu";

}  // namespace morvax
