// SPDX-License-Identifier: MIT
// Telling a server URI from a file path, and hiding its password.
#include "db/server/ServerLocation.h"

#include "db/Connection.h"

namespace morvax::db {

namespace {

constexpr std::string_view kSchemes[] = {"postgresql://", "postgres://"};
constexpr std::string_view kMask = "****";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           detail::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool IsServerLocation(std::string_view location) {
    for (std::string_view scheme : kSchemes) {
        if (StartsWithNoCase(location, scheme)) {
            return true;
        }
    }
    return false;
}

std::string MaskedLocation(std::string_view location) {
    if (!IsServerLocation(location)) {
        return std::string(location);
    }
    std::string out(location);
    // The user information ends at the last '@' before the path or the parameters.
    const std::size_t start = out.find("://") + 3;
    const std::size_t end = out.find_first_of("/?", start);
    const std::size_t at = out.rfind('@', end == std::string::npos ? out.size() : end);
    if (at != std::string::npos && at >= start) {
        const std::size_t colon = out.find(':', start);
        if (colon != std::string::npos && colon < at) {
            out.replace(colon + 1, at - colon - 1, kMask);
        }
    }
    // "password=" among the parameters, up to the next '&'.
    const std::size_t query = out.find('?');
    for (std::size_t pos = query; pos != std::string::npos && pos < out.size();) {
        const std::size_t name = pos + 1;
        const std::size_t next = out.find('&', name);
        const std::size_t stop = next == std::string::npos ? out.size() : next;
        if (StartsWithNoCase(std::string_view(out).substr(name, stop - name), "password=")) {
            const std::size_t value = name + 9;
            out.replace(value, stop - value, kMask);
        }
        pos = out.find('&', name);
    }
    return out;
}

}  // namespace morvax::db
