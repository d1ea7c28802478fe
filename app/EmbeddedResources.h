// SPDX-License-Identifier: MIT
// The pictures linked into the program: "JPG" 131 (splash), "JPG" 132 (about page) and the
// window icon 128 in three sizes ("ICON", PNG). The bytes come from resources/pictures/.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace morvax {

struct EmbeddedResource {
    int id;
    std::string_view type;
    const unsigned char* bytes;
    std::size_t size;
};

// Every resource of the program, in a fixed order.
[[nodiscard]] std::span<const EmbeddedResource> ProgramResources();

// The first resource `id` of `type` in `table` (types compare without regard to case, as
// resource types do), or nullptr.
[[nodiscard]] const EmbeddedResource* FindEmbeddedResource(std::span<const EmbeddedResource> table,
                                                           int id, std::string_view type);

}  // namespace morvax
