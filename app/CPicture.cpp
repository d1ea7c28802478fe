// SPDX-License-Identifier: MIT
// CPicture over wxImage's JPEG handler.
#include "app/CPicture.h"

#include <new>
#include <vector>

#include <wx/dc.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "platform/UserPrompts.h"
#include "resources/Texts.h"

namespace morvax {

// `resources_` is a view, not a copy: the table must outlive the picture.
CPicture::CPicture(UserPrompts& prompts, std::span<const EmbeddedResource> resources)
    : prompts_(prompts), resources_(resources) {}

// Every problem is shown with the same caption and the error icon.
void CPicture::Tell(std::string_view text) {
    prompts_.Show(text, texts::kPictureErrorCaption, PromptIcon::Error);
}

bool CPicture::Load(std::uint16_t resourceId, std::string_view resourceType) {
    // The old picture is dropped even when this load fails.
    Release();
    const EmbeddedResource* resource = FindEmbeddedResource(resources_, resourceId, resourceType);
    if (resource == nullptr) {
        Tell(texts::kPictureNotFound);
        return false;
    }
    // A missing resource is told here. Bytes that decode to nothing are not told, so the caller
    // just gets false.
    return LoadFromMemory(resource->bytes, resource->size) && IsLoaded();
}

bool CPicture::LoadFromMemory(const unsigned char* bytes, std::size_t count) {
    Release();
    std::vector<unsigned char> copy;
    // Only the copy is guarded: a failed allocation is told as lack of memory and leaves no
    // picture.
    try {
        copy.assign(bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        Tell(texts::kPictureNoMemory);
        return false;
    }
    // The JPEG handler exists only after the image handlers have been installed (the application
    // does this in OnInit). Before that, every load fails with the decoder message.
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) {
        Tell(texts::kPictureNoDecoder);
        return false;
    }
    wxMemoryInputStream stream(copy.data(), copy.size());
    // The decoder would otherwise pop up its own complaint about a damaged picture.
    wxLogNull quiet;
    wxImage decoded;
    // The bytes are decoded into a local image, so a failed decode never touches `picture_`.
    if (!decoded.LoadFile(stream, wxBITMAP_TYPE_JPEG)) {
        return false;
    }
    picture_ = decoded;
    return true;
}

bool CPicture::Draw(wxDC* deviceContext, const wxRect& rectangle) {
    if (deviceContext == nullptr || !IsLoaded()) {
        return false;
    }
    // An empty or negative rectangle has nothing to draw and counts as success.
    if (rectangle.width <= 0 || rectangle.height <= 0) {
        return true;
    }
    // The bitmap is rebuilt only when the size differs. For example, two paints at 200 x 150 scale
    // once; a resize to 300 x 150 scales again from the original picture, never from the earlier
    // stretched copy.
    if (!stretched_.IsOk() || stretched_.GetWidth() != rectangle.width ||
        stretched_.GetHeight() != rectangle.height) {
        const wxImage image =
            picture_.Scale(rectangle.width, rectangle.height, wxIMAGE_QUALITY_HIGH);
        // A failed scale gives an invalid bitmap, which is told as lack of memory.
        stretched_ = image.IsOk() ? wxBitmap(image) : wxBitmap();
        if (!stretched_.IsOk()) {
            Tell(texts::kPictureNoMemory);
            return false;
        }
    }
    deviceContext->DrawBitmap(stretched_, rectangle.GetTopLeft());
    return true;
}

void CPicture::Release() {
    picture_.Destroy();
    // The stretched copy is dropped too, so it is never drawn after a new picture is loaded.
    stretched_ = wxBitmap();
}

wxSize CPicture::Size() const {
    return IsLoaded() ? picture_.GetSize() : wxSize(0, 0);
}

}  // namespace morvax
