// SPDX-License-Identifier: MIT
// Glyph lookup through cairo on pango's font, and one-line placement with alignment and
// ellipsis.
#include "printengine/GlyphRun.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace morvax::printengine {

namespace {

// Decodes one UTF-8 sequence at `text[i]`; false for a malformed one.
bool NextCodepoint(std::string_view text, std::size_t& i, std::uint32_t& codepoint) {
    auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char lead = byte(i);
    int extra = 0;
    if (lead < 0x80) {
        codepoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        codepoint = lead & 0x1Fu;
        extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        codepoint = lead & 0x0Fu;
        extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
        codepoint = lead & 0x07u;
        extra = 3;
    } else {
        return false;
    }
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char next = byte(i + static_cast<std::size_t>(k));
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        codepoint = (codepoint << 6) | (next & 0x3Fu);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

}  // namespace

GlyphCache::GlyphCache(PangoFont* font)
    : font_(font), scaled_(pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font))) {
    g_object_ref(font_);
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(scaled_, &extents);
    ascent_ = extents.ascent;
    descent_ = extents.descent;
    hasEllipsis_ = Lookup(0x2026, ellipsis_);
}

GlyphCache::~GlyphCache() {
    g_object_unref(font_);
}

bool GlyphCache::Lookup(std::uint32_t codepoint, Glyph& glyph) {
    if (codepoint < kDirect && directKnown_[codepoint]) {
        glyph = direct_[codepoint];
        return glyph.index != 0;
    }
    auto it = glyphs_.find(codepoint);
    if (it != glyphs_.end()) {
        glyph = it->second;
        return glyph.index != 0;
    }
    char utf8[8];
    int length = g_unichar_to_utf8(codepoint, utf8);
    cairo_glyph_t* found = nullptr;
    int count = 0;
    Glyph result;
    if (cairo_scaled_font_text_to_glyphs(scaled_, 0, 0, utf8, length, &found, &count, nullptr,
                                         nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1 && found[0].index != 0) {
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(scaled_, found, 1, &extents);
        result = Glyph{found[0].index, extents.x_advance};
    }
    cairo_glyph_free(found);
    if (codepoint < kDirect) {
        direct_[codepoint] = result;
        directKnown_[codepoint] = true;
    } else {
        glyphs_.emplace(codepoint, result);
    }
    glyph = result;
    return glyph.index != 0;
}

bool GlyphCache::AppendLine(std::string_view text, double x, double y, double width, Align align,
                            std::vector<std::uint64_t>& indices, std::vector<double>& xs,
                            std::vector<double>& ys) {
    line_.clear();
    double total = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t codepoint = 0;
        Glyph glyph;
        // Control characters and combining marks need pango's shaping.
        if (!NextCodepoint(text, i, codepoint) || codepoint < 0x20 ||
            (codepoint >= 0x0300 && codepoint < 0x0370) || !Lookup(codepoint, glyph)) {
            return false;
        }
        line_.push_back(glyph);
        total += glyph.advance;
    }
    bool cut = total > width + 0.01;
    if (cut) {
        if (!hasEllipsis_) {
            return false;
        }
        while (!line_.empty() && total + ellipsis_.advance > width) {
            total -= line_.back().advance;
            line_.pop_back();
        }
        line_.push_back(ellipsis_);
        total += ellipsis_.advance;
    }
    double pen = x;
    if (!cut && align == Align::Right) {
        pen = x + width - total;
    } else if (!cut && align == Align::Center) {
        pen = x + (width - total) / 2;
    }
    for (const Glyph& glyph : line_) {
        indices.push_back(glyph.index);
        xs.push_back(pen);
        ys.push_back(y);
        pen += glyph.advance;
    }
    return true;
}

void GlyphCache::Show(cairo_t* cr, const std::vector<std::uint64_t>& indices,
                      const std::vector<double>& xs, const std::vector<double>& ys) const {
    if (indices.empty()) {
        return;
    }
    std::vector<cairo_glyph_t> glyphs(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        glyphs[i] = cairo_glyph_t{indices[i], xs[i], ys[i]};
    }
    cairo_save(cr);
    cairo_set_font_face(cr, cairo_scaled_font_get_font_face(scaled_));
    cairo_matrix_t matrix;
    cairo_scaled_font_get_font_matrix(scaled_, &matrix);
    cairo_set_font_matrix(cr, &matrix);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_get_font_options(scaled_, options);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_restore(cr);
}

}  // namespace morvax::printengine
