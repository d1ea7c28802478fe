// SPDX-License-Identifier: MIT
// The fast path for table cells: a listing of 100,000 messages has half a million cells, too
// many to shape one by one. Cells are short single-line texts, so each character maps to one
// glyph of pango's own font, measured once and cached; a whole column is sent to cairo as one
// glyph run. Texts the font cannot show this way fall back to pango.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "printengine/Document.h"
#include "printengine/ReportDefinition.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;
typedef struct _PangoFont PangoFont;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoLayout PangoLayout;

namespace morvax::printengine {

class GlyphCache {
  public:
    // Takes a reference on `font` (a pango-cairo font loaded at 72 units per inch).
    explicit GlyphCache(PangoFont* font);
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    struct Glyph {
        unsigned long index = 0;
        double advance = 0;
    };

    // Appends the glyphs of `text` laid on one line in a box `width` wide starting at `x`,
    // aligned as asked and cut with "…" when too wide, at baseline `y`. False, appending
    // nothing, when a character has no glyph of its own or the text is not UTF-8.
    bool AppendLine(std::string_view text, double x, double y, double width, Align align,
                    std::vector<std::uint64_t>& indices, std::vector<double>& xs,
                    std::vector<double>& ys);

    // The advance width of `text` on one line, uncut. False when AppendLine would refuse it.
    bool Measure(std::string_view text, double& width);

    // Draws glyphs collected by AppendLine with this font in the current source colour.
    void Show(cairo_t* cr, const std::vector<std::uint64_t>& indices, const std::vector<double>& xs,
              const std::vector<double>& ys) const;

    [[nodiscard]] double Ascent() const { return ascent_; }
    // Ascent plus descent: the height pango gives a line of this font.
    [[nodiscard]] double Height() const { return ascent_ + descent_; }

  private:
    // Fills line_ with the glyphs of `text` and returns their advance in `total`.
    bool Collect(std::string_view text, double& total);
    bool Lookup(std::uint32_t codepoint, Glyph& glyph);

    PangoFont* font_;
    cairo_scaled_font_t* scaled_;
    // Latin letters in an array (looked up for every character of every cell), the rest in
    // a map; index 0 in a known entry means the font has no glyph.
    static constexpr std::uint32_t kDirect = 0x180;
    Glyph direct_[kDirect] = {};
    bool directKnown_[kDirect] = {};
    std::unordered_map<std::uint32_t, Glyph> glyphs_;
    Glyph ellipsis_;
    bool hasEllipsis_ = false;
    double ascent_ = 0, descent_ = 0;
    std::vector<Glyph> line_;
};

// The text setup every output shares: 72 units per inch, no metric hinting, unrounded glyph
// positions, so that widths are the same in a PDF, a PNG, on the screen and when the layout
// measures.
void SetUpTextContext(PangoContext* context);
// A new font description for `spec` in `family`; free it with pango_font_description_free.
[[nodiscard]] PangoFontDescription* NewFontDescription(const std::string& family,
                                                       const FontSpec& spec);

// Widths of one-line texts as the renderer draws them, for the layout to size its columns.
class TextMeasurer {
  public:
    TextMeasurer(const std::string& family, const FontSpec& spec);
    ~TextMeasurer();
    TextMeasurer(const TextMeasurer&) = delete;
    TextMeasurer& operator=(const TextMeasurer&) = delete;

    // Width in points of `text` on one line, never cut.
    [[nodiscard]] double Width(std::string_view text);

  private:
    PangoContext* context_ = nullptr;
    PangoLayout* layout_ = nullptr;  // for texts the glyph cache cannot measure
    std::unique_ptr<GlyphCache> cache_;
};

}  // namespace morvax::printengine
