// SPDX-License-Identifier: MIT
// The rows of the table `domains` in the supplied database: top-level domains as the importer
// stores them (lower case) with the Spanish name of the country or of the domain's purpose.
#pragma once

#include <span>
#include <string_view>

namespace morvax::store {

struct DomainName {
    std::string_view domain;
    std::string_view name;  // UTF-8
};

// Every ISO 3166-1 country code, the country-code domains outside ISO 3166-1 that are in use
// ("uk", "ac", "eu", "su") and the generic top-level domains, sorted by domain.
[[nodiscard]] std::span<const DomainName> DomainNames();

}  // namespace morvax::store
