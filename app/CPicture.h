// SPDX-License-Identifier: MIT
// The picture loader of the splash and the about page: decodes a JPEG picture linked into the
// program (or given as bytes) with wx's JPEG decoder and draws it stretched into a rectangle.
// Problems are told in English, caption "CPicture Error", through the program's prompts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "app/EmbeddedResources.h"

class wxDC;

namespace morvax {

class UserPrompts;

class CPicture {
  public:
    // `prompts` must outlive the picture; `resources` is where Load looks.
    explicit CPicture(UserPrompts& prompts,
                      std::span<const EmbeddedResource> resources = ProgramResources());
    virtual ~CPicture() = default;
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;

    // Releases the picture held, then decodes resource `resourceId` of `resourceType`. True
    // when a picture is held afterwards; an unknown resource is told ("FindResource() Failed").
    bool Load(std::uint16_t resourceId, std::string_view resourceType);
    // Releases the picture held, then decodes `count` bytes of an encoded image. False when
    // the bytes cannot be copied (told), when no JPEG decoder is installed (told) or when they
    // are not a picture (not told: the windows then show their empty frames).
    bool LoadFromMemory(const unsigned char* bytes, std::size_t count);
    // Draws the whole picture stretched to `rectangle` (device pixels); its proportions are
    // not kept. False without a device context or a picture (nothing told), and when the
    // stretched picture cannot be made (told).
    bool Draw(wxDC* deviceContext, const wxRect& rectangle);
    // Drops the picture.
    void Release();

    [[nodiscard]] bool IsLoaded() const { return picture_.IsOk(); }
    // The picture's own size in pixels; 0 x 0 without a picture.
    [[nodiscard]] wxSize Size() const;

  private:
    void Tell(std::string_view text);

    UserPrompts& prompts_;
    std::span<const EmbeddedResource> resources_;
    wxImage picture_;
    // The picture stretched to the last rectangle drawn into; paints of the same size reuse it.
    wxBitmap stretched_;
};

}  // namespace morvax
