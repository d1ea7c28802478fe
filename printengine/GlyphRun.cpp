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
    // Reads each byte as unsigned, so the mask tests below see values of 0x80 and up instead of
    // negative chars.
    auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char lead = byte(i);
    int extra = 0;
    // The high bits of the lead byte give the number of continuation bytes: none, one, two or
    // three. Any other pattern, such as a stray continuation byte, is refused.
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
    // The last continuation byte sits at i + extra and must lie inside the text. A sequence cut
    // off by the end of the text is refused rather than read past it.
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char next = byte(i + static_cast<std::size_t>(k));
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        // Each continuation byte adds six bits. For the bytes C3 A9, the lead gives 0x03, then
        // (0x03 << 6) | 0x29 = 0xE9.
        codepoint = (codepoint << 6) | (next & 0x3Fu);
    }
    // i moves only on success, past the lead and its continuation bytes, so the caller's loop
    // always advances by whole characters.
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

}  // namespace

// Reads ascent and descent once from the scaled font. It also looks up the ellipsis glyph up
// front, so AppendLine knows at once whether it can cut a text.
GlyphCache::GlyphCache(PangoFont* font)
    : font_(font), scaled_(pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font))) {
    // The cache keeps a reference of its own and drops it in the destructor, so the caller may
    // release the one it holds.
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
    // Code points below kDirect use the array, where directKnown_ tells a cached miss (index 0)
    // from an entry never looked up; all others use the map. A cached miss answers false again
    // without asking cairo.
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
    // Cairo maps the one character to glyphs. Only a result of exactly one glyph with a non-zero
    // index is kept, so a character that needs several glyphs, or has none in this font, is cached
    // as a miss and its text falls back to pango.
    if (cairo_scaled_font_text_to_glyphs(scaled_, 0, 0, utf8, length, &found, &count, nullptr,
                                         nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1 && found[0].index != 0) {
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(scaled_, found, 1, &extents);
        result = Glyph{found[0].index, extents.x_advance};
    }
    // The glyph array is freed whatever the outcome. A miss leaves result at index 0 with advance
    // 0.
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

bool GlyphCache::Collect(std::string_view text, double& total) {
    // line_ is reused between calls so its storage is kept. After a false return it holds only the
    // glyphs read before the refused character.
    line_.clear();
    total = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t codepoint = 0;
        Glyph glyph;
        // Control characters and combining marks need pango's shaping.
        if (!NextCodepoint(text, i, codepoint) || codepoint < 0x20 ||
            (codepoint >= 0x0300 && codepoint < 0x0370) || !Lookup(codepoint, glyph)) {
            return false;
        }
        line_.push_back(glyph);
        // The total is the plain sum of the font's own advances, with no adjustment between
        // neighbouring glyphs.
        total += glyph.advance;
    }
    return true;
}

bool GlyphCache::Measure(std::string_view text, double& width) {
    // Measure and AppendLine share Collect, so a text is refused by both or by neither.
    return Collect(text, width);
}

bool GlyphCache::AppendLine(std::string_view text, double x, double y, double width, Align align,
                            std::vector<std::uint64_t>& indices, std::vector<double>& xs,
                            std::vector<double>& ys) {
    double total = 0;
    if (!Collect(text, total)) {
        return false;
    }
    // The 0.01 tolerance keeps a text that fills the box exactly, up to rounding in the sum, from
    // being cut.
    bool cut = total > width + 0.01;
    if (cut) {
        // Without an ellipsis glyph a text that is too wide cannot be cut here, so the whole line
        // goes back to the caller for pango.
        if (!hasEllipsis_) {
            return false;
        }
        // Glyphs are dropped from the end until the ellipsis fits. Take seven glyphs of 10 in a
        // width of 50 with an ellipsis of 8: 70, 60 and 50 each fail the test, 40 + 8 = 48 fits,
        // and four glyphs plus the ellipsis remain.
        while (!line_.empty() && total + ellipsis_.advance > width) {
            total -= line_.back().advance;
            line_.pop_back();
        }
        line_.push_back(ellipsis_);
        total += ellipsis_.advance;
    }
    double pen = x;
    // A cut line always starts at x, since it already fills the box. Right alignment of a 30-point
    // text in a 50-point box at x = 10 starts the pen at 30.
    if (!cut && align == Align::Right) {
        pen = x + width - total;
    } else if (!cut && align == Align::Center) {
        pen = x + (width - total) / 2;
    }
    // Positions go into three parallel vectors, so a caller can gather a whole column of cells and
    // draw it with one Show call.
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
    // An empty run draws nothing. xs and ys must hold at least as many entries as indices.
    if (indices.empty()) {
        return;
    }
    std::vector<cairo_glyph_t> glyphs(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        glyphs[i] = cairo_glyph_t{indices[i], xs[i], ys[i]};
    }
    // The face, matrix and options of the cached scaled font are set inside save and restore. The
    // glyph indices then resolve in this font, and the context's own font state comes back
    // unchanged afterwards.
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

void SetUpTextContext(PangoContext* context) {
    // At 72 units per inch one point of font size is one unit, so pango sizes and cairo
    // coordinates agree.
    pango_cairo_context_set_resolution(context, 72.0);
    // Unrounded positions: the same spacing at every zoom and no per-glyph corrections in
    // the PDF text.
    pango_context_set_round_glyph_positions(context, FALSE);
    // With metric hinting off, advances are not snapped to the device grid, so widths do not
    // change with the output's resolution.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
}

PangoFontDescription* NewFontDescription(const std::string& family, const FontSpec& spec) {
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family.c_str());
    // Pango sizes are in 1/PANGO_SCALE points, and adding 0.5 rounds to the nearest unit: 8.5
    // points gives 8704.
    pango_font_description_set_size(font, static_cast<int>(spec.size * PANGO_SCALE + 0.5));
    pango_font_description_set_weight(font, spec.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(font, spec.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return font;
}

// The measurer has its own context, set up like every output, so its widths match the renderer's.
TextMeasurer::TextMeasurer(const std::string& family, const FontSpec& spec)
    : context_(pango_font_map_create_context(pango_cairo_font_map_get_default())) {
    SetUpTextContext(context_);
    layout_ = pango_layout_new(context_);
    PangoFontDescription* font = NewFontDescription(family, spec);
    pango_layout_set_font_description(layout_, font);
    // Single-paragraph mode keeps newlines on the same line, so the fallback also measures one
    // line, as the glyph path does.
    pango_layout_set_single_paragraph_mode(layout_, TRUE);
    PangoFont* loaded = pango_context_load_font(context_, font);
    pango_font_description_free(font);
    // If pango cannot load the font, cache_ stays empty and every width comes from the layout.
    // GlyphCache takes its own reference, so the one from pango_context_load_font is dropped here.
    if (loaded != nullptr) {
        cache_ = std::make_unique<GlyphCache>(loaded);
        g_object_unref(loaded);
    }
}

TextMeasurer::~TextMeasurer() {
    // The cache and its font reference are released before the layout and the context.
    cache_.reset();
    g_object_unref(layout_);
    g_object_unref(context_);
}

double TextMeasurer::Width(std::string_view text) {
    double width = 0;
    // The glyph cache answers first. A text it refuses is shaped by the pango layout instead:
    // control characters, combining marks, characters without a single glyph, or malformed UTF-8.
    if (cache_ && cache_->Measure(text, width)) {
        return width;
    }
    pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    // Logical extents are in pango units, so dividing by PANGO_SCALE gives points.
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

}  // namespace morvax::printengine
