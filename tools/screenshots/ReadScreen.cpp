// SPDX-License-Identifier: MIT
// Screen pixels through XGetImage on the root window.
#include "tools/screenshots/ReadScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace morvax {

wxImage ReadScreen(const wxRect& rect) {
    // Opens its own connection for each call, to the display that DISPLAY names, and closes it
    // before returning. With no display, the result is an empty image.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return {};
    }
    wxImage image;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y,
                             static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height),
                             AllPlanes, ZPixmap);
    // XGetImage returns null if the rectangle leaves the root window. The image then stays
    // uncreated, so IsOk is false.
    if (shot != nullptr) {
        image.Create(rect.width, rect.height);
        for (int y = 0; y < rect.height; ++y) {
            for (int x = 0; x < rect.width; ++x) {
                const unsigned long pixel = XGetPixel(shot, x, y);
                // The shifts fit the masks 0xff0000, 0xff00 and 0xff: pixel 0x3366cc gives red
                // 0x33, green 0x66 and blue 0xcc.
                image.SetRGB(x, y, static_cast<unsigned char>((pixel & shot->red_mask) >> 16),
                             static_cast<unsigned char>((pixel & shot->green_mask) >> 8),
                             static_cast<unsigned char>(pixel & shot->blue_mask));
            }
        }
        XDestroyImage(shot);
    }
    XCloseDisplay(display);
    return image;
}

}  // namespace morvax
