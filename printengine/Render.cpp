// SPDX-License-Identifier: MIT
// cairo + pango drawing of laid-out pages. Text is measured at 72 units per inch with metric
// hinting off, so a page looks the same in a PDF, in a PNG and on the screen at any zoom.
#include "printengine/Render.h"

#include <functional>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "printengine/GlyphRun.h"
#include "printengine/ReportDefinition.h"

namespace morvax::printengine {

namespace {

// Only Center and Right have their own mapping; any other value, including ones added to Align
// later, is drawn left-aligned.
PangoAlignment PangoAlign(Align align) {
    switch (align) {
        case Align::Center:
            return PANGO_ALIGN_CENTER;
        case Align::Right:
            return PANGO_ALIGN_RIGHT;
        default:
            return PANGO_ALIGN_LEFT;
    }
}

// Converts points to pango units, rounding half up for non-negative values: 100.2 points * 1024 =
// 102604.8, which becomes 102605.
int PangoUnits(double points) {
    return static_cast<int>(points * PANGO_SCALE + 0.5);
}

}  // namespace

// Holds one pango layout of each kind and one glyph cache per font role, plus scratch vectors that
// every draw clears and refills. Because this state is shared by all draws, one renderer must draw
// on one thread at a time.
struct PageRenderer::Impl {
    explicit Impl(const Document& d) : document(d) {}

    // Entries stay null when Bind never ran, which is why each one is checked before it is
    // released.
    ~Impl() {
        for (PangoLayout* layout : single) {
            if (layout != nullptr) {
                g_object_unref(layout);
            }
        }
        for (PangoLayout* layout : column) {
            if (layout != nullptr) {
                g_object_unref(layout);
            }
        }
    }

    // The context is set up before pango_layout_context_changed, so the layout takes on those
    // settings. The font description can be freed right away because the layout keeps its own
    // copy. End ellipsizing only cuts text once a width is set on the layout.
    PangoLayout* NewLayout(cairo_t* cr, FontRole role) const {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        SetUpTextContext(pango_layout_get_context(layout));
        pango_layout_context_changed(layout);

        PangoFontDescription* font = NewFontDescription(document.fontFamily, document.Font(role));
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        return layout;
    }

    // Layouts are made only on the first call, from the first cairo context given. Later calls,
    // with this or any other context, reuse those layouts.
    void Bind(cairo_t* cr) {
        if (bound != nullptr) {
            return;
        }
        bound = cr;
        for (std::size_t i = 0; i < kFontRoleCount; ++i) {
            single[i] = NewLayout(cr, static_cast<FontRole>(i));
            // Single-paragraph mode shows line breaks inside the text as separators, so one
            // TextItem always stays one line.
            pango_layout_set_single_paragraph_mode(single[i], TRUE);
            // These layouts are never drawn with; Glyphs uses them only for their context and font
            // description when it loads a font.
            column[i] = NewLayout(cr, static_cast<FontRole>(i));
        }
    }

    // One line through the glyph cache when it can show it, else through pango.
    void Draw(cairo_t* cr, const TextItem& item) {
        GlyphCache& cache = Glyphs(item.font);
        indices.clear();
        xs.clear();
        ys.clear();
        // Centres the font's height in the item's box, then moves down by the ascent to reach the
        // baseline. With y=100, height=14, font height 12 and ascent 9, the baseline is 100 + 1 +
        // 9 = 110.
        double baseline = item.y + (item.height - cache.Height()) / 2 + cache.Ascent();
        if (cache.AppendLine(item.text, item.x, baseline, item.width, item.align, indices, xs,
                             ys)) {
            cairo_set_source_rgb(cr, item.color.r, item.color.g, item.color.b);
            cache.Show(cr, indices, xs, ys);
            return;
        }
        // Text the cache refuses goes through pango shaping in the same box.
        DrawShaped(cr, item);
    }

    // The layout width limits the text to item.width, ellipsized at the end and aligned within
    // that width. The text is then centred vertically using its logical height, so shaped and
    // cached text sit at about the same place.
    void DrawShaped(cairo_t* cr, const TextItem& item) {
        PangoLayout* layout = single[static_cast<std::size_t>(item.font)];
        pango_layout_set_text(layout, item.text.data(), static_cast<int>(item.text.size()));
        pango_layout_set_width(layout, PangoUnits(item.width));
        pango_layout_set_alignment(layout, PangoAlign(item.align));
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        // Pango extents are in pango units, so dividing by PANGO_SCALE gives points again.
        double textHeight = static_cast<double>(logical.height) / PANGO_SCALE;
        cairo_set_source_rgb(cr, item.color.r, item.color.g, item.color.b);
        cairo_move_to(cr, item.x, item.y + (item.height - textHeight) / 2);
        pango_cairo_show_layout(cr, layout);
    }

    // Each cache is made lazily, the first time its role is drawn. Its font is loaded from that
    // role's column layout. The reference returned by pango_context_load_font is dropped once the
    // cache has been built.
    GlyphCache& Glyphs(FontRole role) {
        std::unique_ptr<GlyphCache>& cache = glyphs[static_cast<std::size_t>(role)];
        if (!cache) {
            PangoLayout* layout = column[static_cast<std::size_t>(role)];
            PangoFont* font = pango_context_load_font(pango_layout_get_context(layout),
                                                      pango_layout_get_font_description(layout));
            cache = std::make_unique<GlyphCache>(font);
            g_object_unref(font);
        }
        return *cache;
    }

    // A lone column is drawn as a row of one, through the same code as a run of columns.
    void Draw(cairo_t* cr, const TextColumn& item) {
        row.assign(1, &item);
        DrawRows(cr);
    }

    // Columns side by side in one font and colour (a table's detail lines) go to cairo as
    // one glyph run, row by row: glyphs on one baseline become one PDF text string with small
    // offsets, where column by column every cell needed a text position of its own.
    void DrawRows(cairo_t* cr) {
        // Expects a non-empty row whose columns all pass SameRows with the first. That is what
        // makes it valid to use the first column's font, colour, y, lineHeight and line count for
        // all of them. Rows form the outer loop and columns the inner one, so glyphs on one
        // baseline are appended one after another.
        const TextColumn* first = row.front();
        GlyphCache& cache = Glyphs(first->font);
        indices.clear();
        xs.clear();
        ys.clear();
        cairo_set_source_rgb(cr, first->color.r, first->color.g, first->color.b);
        double offset = (first->lineHeight - cache.Height()) / 2 + cache.Ascent();
        for (std::size_t i = 0; i < first->lines.size(); ++i) {
            double top = first->y + static_cast<double>(i) * first->lineHeight;
            for (const TextColumn* item : row) {
                const std::string& line = item->lines[i];
                // Empty cells add no glyphs.
                if (line.empty()) {
                    continue;
                }
                if (!cache.AppendLine(line, item->x, top + offset, item->width, item->align,
                                      indices, xs, ys)) {
                    // A cell the cache refuses is shaped and drawn at once, before the collected
                    // run is shown. The source is then set back to the run's colour.
                    DrawShaped(cr, TextItem{item->x, top, item->width, item->lineHeight, item->font,
                                            item->align, item->color, line});
                    cairo_set_source_rgb(cr, first->color.r, first->color.g, first->color.b);
                }
            }
        }
        // The glyphs of every line and column go out in a single Show call.
        cache.Show(cr, indices, xs, ys);
    }

    // True when `next` can be drawn in one run with `first`.
    static bool SameRows(const TextColumn& first, const TextColumn& next) {
        // Compares y and lineHeight with exact equality, so columns join a run only when the
        // layout gave them identical values.
        return next.font == first.font && next.color == first.color && next.y == first.y &&
               next.lineHeight == first.lineHeight && next.lines.size() == first.lines.size();
    }

    static void Draw(cairo_t* cr, const BoxItem& item) {
        cairo_set_source_rgb(cr, item.fill.r, item.fill.g, item.fill.b);
        cairo_rectangle(cr, item.x, item.y, item.width, item.height);
        cairo_fill(cr);
    }

    // A rule with zero or negative width draws nothing at all.
    static void Draw(cairo_t* cr, const RuleItem& item) {
        if (item.lineWidth <= 0) {
            return;
        }
        cairo_set_source_rgb(cr, item.color.r, item.color.g, item.color.b);
        cairo_set_line_width(cr, item.lineWidth);
        cairo_move_to(cr, item.x1, item.y1);
        cairo_line_to(cr, item.x2, item.y2);
        cairo_stroke(cr);
    }

    // Only a reference is kept, so the document must outlive the renderer.
    const Document& document;
    cairo_t* bound = nullptr;
    std::array<PangoLayout*, kFontRoleCount> single{};
    std::array<PangoLayout*, kFontRoleCount> column{};
    std::array<std::unique_ptr<GlyphCache>, kFontRoleCount> glyphs;
    std::vector<std::uint64_t> indices;
    std::vector<double> xs, ys;
    std::vector<const TextColumn*> row;  // the columns DrawRows draws
};

// Touches no cairo object; the pango layouts are made on the first DrawPage.
PageRenderer::PageRenderer(const Document& document) : impl_(std::make_unique<Impl>(document)) {}

PageRenderer::~PageRenderer() = default;

// Uses at(), so an index past the document's pages throws std::out_of_range; a Frame() of a
// ReportLayout has no pages, so every index throws for it and its pages must be passed in
// directly.
void PageRenderer::DrawPage(cairo_t* cr, std::size_t index) {
    DrawPage(cr, impl_->document.pages.at(index));
}

void PageRenderer::DrawPage(cairo_t* cr, const Page& page) {
    impl_->Bind(cr);
    // Paints the whole page white first, in document units. cairo_save and cairo_restore leave the
    // caller's cairo state as it was.
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, impl_->document.width, impl_->document.height);
    cairo_fill(cr);
    for (std::size_t i = 0; i < page.items.size(); ++i) {
        // Runs of boxes in one colour (the stripes of a table) are drawn as one path.
        if (const auto* box = std::get_if<BoxItem>(&page.items[i])) {
            std::size_t end = i + 1;
            bool alike = true;  // one left edge, width and height: stripes
            // The run ends at the first item that is not a box or has a different fill. The boxes
            // in it may differ in x, width and height; alike only records whether all of them
            // match the first.
            while (end < page.items.size()) {
                const auto* next = std::get_if<BoxItem>(&page.items[end]);
                if (next == nullptr || !(next->fill == box->fill)) {
                    break;
                }
                alike = alike && next->x == box->x && next->width == box->width &&
                        next->height == box->height;
                ++end;
            }
            cairo_set_source_rgb(cr, box->fill.r, box->fill.g, box->fill.b);
            if (alike && end - i > 1) {
                // Stripes as lines as thick as a stripe with square ends: the same pixels,
                // half the coordinates for the PDF writer to print.
                cairo_save(cr);
                cairo_set_line_width(cr, box->height);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                for (std::size_t k = i; k < end; ++k) {
                    const BoxItem& stripe = std::get<BoxItem>(page.items[k]);
                    const double middle = stripe.y + stripe.height / 2;
                    cairo_move_to(cr, stripe.x, middle);
                    cairo_line_to(cr, stripe.x + stripe.width, middle);
                }
                cairo_stroke(cr);
                cairo_restore(cr);
            } else {
                for (std::size_t k = i; k < end; ++k) {
                    const BoxItem& part = std::get<BoxItem>(page.items[k]);
                    cairo_rectangle(cr, part.x, part.y, part.width, part.height);
                }
                cairo_fill(cr);
            }
            // The loop's ++i then lands on the first item after the run.
            i = end - 1;
            continue;
        }
        if (const auto* column = std::get_if<TextColumn>(&page.items[i])) {
            // The columns of a run of detail lines come one after the other.
            std::size_t end = i + 1;
            while (end < page.items.size()) {
                const auto* next = std::get_if<TextColumn>(&page.items[end]);
                // Only columns next to each other in the page's items can share a run.
                if (next == nullptr || !Impl::SameRows(*column, *next)) {
                    break;
                }
                ++end;
            }
            impl_->row.clear();
            for (std::size_t k = i; k < end; ++k) {
                impl_->row.push_back(&std::get<TextColumn>(page.items[k]));
            }
            impl_->DrawRows(cr);
            i = end - 1;
            continue;
        }
        // Items not handled above, such as text items and rules, go to the matching Draw overload.
        // std::visit needs an overload for every alternative, even those the branches above always
        // catch.
        std::visit([this, cr](const auto& element) { impl_->Draw(cr, element); }, page.items[i]);
    }
    cairo_restore(cr);
}

namespace {

// cairo reports failures through the surface's status rather than at creation, so the status is
// checked after creating the surface and again later.
void CheckSurface(cairo_surface_t* surface, const std::filesystem::path& path) {
    cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        throw ReportError("no se puede escribir " + path.string() + ": " +
                          cairo_status_to_string(status));
    }
}

}  // namespace

namespace {

// Pages handed over one at a time, each dropped once drawn.
using PageSource = std::function<void(const std::function<void(std::size_t, Page&&)>&)>;
using PageSink = std::function<void(std::size_t, Page&&)>;

// Hands the pages of `pages` to `draw` in order, laying them out on a thread of their own: the
// next pages are made (their lines read and placed) while cairo draws this one. At most
// kPagesAhead pages wait, so memory stays that of a few pages. An exception of either side
// ends both and reaches the caller.
void DrawPagesAhead(const PageSource& pages, const PageSink& draw) {
    // Caps how many laid-out pages may wait to be drawn; the maker blocks once it is this far
    // ahead.
    constexpr std::size_t kPagesAhead = 8;
    // Thrown inside the page source only to unwind it when the drawing side has given up, and then
    // swallowed.
    struct Abandoned {};
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<std::size_t, Page>> ready;
    bool finished = false;
    bool abandoned = false;
    std::exception_ptr failure;
    // Captures the locals by reference. This holds only because every path out of the function
    // joins the thread first.
    std::thread maker([&] {
        try {
            pages([&](std::size_t index, Page&& page) {
                std::unique_lock lock(mutex);
                // Waits for room in the queue, or for the drawing side to give up.
                changed.wait(lock, [&] { return abandoned || ready.size() < kPagesAhead; });
                if (abandoned) {
                    throw Abandoned{};
                }
                ready.emplace_back(index, std::move(page));
                changed.notify_all();
            });
        } catch (const Abandoned&) {
        } catch (...) {
            const std::lock_guard lock(mutex);
            failure = std::current_exception();
        }
        // finished is set on every way out, so the drawing loop can never wait forever.
        const std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    });
    try {
        for (;;) {
            std::unique_lock lock(mutex);
            // Leaves the loop only when the maker is finished and nothing is queued. Pages queued
            // before a maker failure are therefore still drawn before that failure is rethrown.
            changed.wait(lock, [&] { return !ready.empty() || finished; });
            if (ready.empty()) {
                break;
            }
            std::pair<std::size_t, Page> next = std::move(ready.front());
            ready.pop_front();
            // Wakes a maker that is waiting on a full queue.
            changed.notify_all();
            // Unlocked before drawing, so the next pages keep being made while cairo works.
            lock.unlock();
            draw(next.first, std::move(next.second));
        }
    } catch (...) {
        {
            const std::lock_guard lock(mutex);
            // A maker waiting for room wakes and throws Abandoned. One still busy laying out a
            // page stops at its next handoff, and the join waits for that.
            abandoned = true;
            changed.notify_all();
        }
        maker.join();
        throw;
    }
    maker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The surface is checked right after creation, since a bad path shows only in its status.
void WritePdfPages(const Document& frame, const PageSource& pages,
                   const std::filesystem::path& path, const std::string& title) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), frame.width, frame.height);
    cairo_t* cr = nullptr;
    try {
        CheckSurface(surface, path);
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "MORVAX");
        cr = cairo_create(surface);
        {
            // The renderer lives in this inner block, so its pango layouts, made on cr, are
            // released before cr is destroyed.
            PageRenderer renderer(frame);
            DrawPagesAhead(pages, [&](std::size_t, Page&& page) {
                renderer.DrawPage(cr, page);
                cairo_show_page(cr);
                // A full disk shows here, not only when the file is finished.
                CheckSurface(surface, path);
            });
        }
        cairo_destroy(cr);
        cr = nullptr;
        // Finishing writes out the rest of the file, so write errors can still appear here; hence
        // the check after it.
        cairo_surface_finish(surface);
        CheckSurface(surface, path);
    } catch (...) {
        if (cr != nullptr) {
            cairo_destroy(cr);
        }
        cairo_surface_destroy(surface);
        throw;
    }
    cairo_surface_destroy(surface);
}

std::vector<std::filesystem::path> WritePngPages(const Document& frame, std::size_t pageCount,
                                                 const PageSource& pages,
                                                 const std::filesystem::path& path, double dpi) {
    // Document units are points, 72 per inch. For example, A4 (595.28 x 841.89) at 150 dpi gives
    // scale 2.0833 and an image of 1240 x 1754 pixels.
    double scale = dpi / 72.0;
    int width = static_cast<int>(frame.width * scale + 0.5);
    int height = static_cast<int>(frame.height * scale + 0.5);
    // One image surface serves every page. Each page paints itself white before drawing, so
    // nothing of the previous page is left.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // File names are fixed from pageCount before drawing starts. paths.at(i) throws if the source
    // hands over more pages than that.
    std::vector<std::filesystem::path> paths = PngPaths(path, pageCount);
    try {
        CheckSurface(surface, path);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        try {
            PageRenderer renderer(frame);
            DrawPagesAhead(pages, [&](std::size_t i, Page&& page) {
                renderer.DrawPage(cr, page);
                // Flushes pending drawing into the image before it is written.
                cairo_surface_flush(surface);
                cairo_status_t status = cairo_surface_write_to_png(surface, paths.at(i).c_str());
                if (status != CAIRO_STATUS_SUCCESS) {
                    throw ReportError("no se puede escribir " + paths[i].string() + ": " +
                                      cairo_status_to_string(status));
                }
            });
        } catch (...) {
            cairo_destroy(cr);
            throw;
        }
        cairo_destroy(cr);
    } catch (...) {
        cairo_surface_destroy(surface);
        throw;
    }
    cairo_surface_destroy(surface);
    return paths;
}

// Copies each page, because the sink takes the page by rvalue and drops it. The document must
// outlive the returned source.
PageSource PagesOf(const Document& document) {
    return [&document](const std::function<void(std::size_t, Page &&)>& sink) {
        for (std::size_t i = 0; i < document.pages.size(); ++i) {
            Page copy = document.pages[i];
            sink(i, std::move(copy));
        }
    };
}

// The pages are laid out on DrawPagesAhead's maker thread, through ForEachPage; the layout must
// outlive the source.
PageSource PagesOf(const ReportLayout& layout) {
    return [&layout](const std::function<void(std::size_t, Page &&)>& sink) {
        layout.ForEachPage(sink);
    };
}

}  // namespace

void WritePdf(const Document& document, const std::filesystem::path& path,
              const std::string& title) {
    WritePdfPages(document, PagesOf(document), path, title);
}

void WritePdf(const ReportLayout& layout, const std::filesystem::path& path,
              const std::string& title) {
    WritePdfPages(layout.Frame(), PagesOf(layout), path, title);
}

// For "out/report.png" and 3 pages, gives report.png, report-2.png and report-3.png; for zero
// pages the list is empty.
std::vector<std::filesystem::path> PngPaths(const std::filesystem::path& path,
                                            std::size_t pageCount) {
    std::vector<std::filesystem::path> paths;
    for (std::size_t i = 0; i < pageCount; ++i) {
        if (i == 0) {
            paths.push_back(path);
        } else {
            std::filesystem::path page = path;
            page.replace_filename(path.stem().string() + "-" + std::to_string(i + 1) +
                                  path.extension().string());
            paths.push_back(page);
        }
    }
    return paths;
}

std::vector<std::filesystem::path> WritePngs(const Document& document,
                                             const std::filesystem::path& path, double dpi) {
    return WritePngPages(document, document.pages.size(), PagesOf(document), path, dpi);
}

std::vector<std::filesystem::path> WritePngs(const ReportLayout& layout,
                                             const std::filesystem::path& path, double dpi) {
    return WritePngPages(layout.Frame(), layout.PageCount(), PagesOf(layout), path, dpi);
}

}  // namespace morvax::printengine
