// SPDX-License-Identifier: MIT
// Drawing a Document with cairo and pango: one page into any cairo context (the screen and
// the printer use this), and the PDF and PNG files built on it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "printengine/Document.h"
#include "printengine/Layout.h"

typedef struct _cairo cairo_t;

namespace morvax::printengine {

// Draws pages of one document. Bound to the first cairo context it draws into (its text
// layouts belong to that context's font setup), so use one renderer per context; the
// document must outlive it.
class PageRenderer {
  public:
    explicit PageRenderer(const Document& document);
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // Draws page `index` with its top-left corner at the context's origin, one unit per
    // point: scale the context first for other resolutions. Paints the page white first.
    void DrawPage(cairo_t* cr, std::size_t index);
    // Draws `page`, a page laid out with the same document's fonts and size.
    void DrawPage(cairo_t* cr, const Page& page);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes every page to a PDF file. `title` goes into the file's metadata. Throws ReportError
// when the file cannot be written.
void WritePdf(const Document& document, const std::filesystem::path& path,
              const std::string& title);
// The same for a report laid out page by page: each page is laid out, drawn and dropped.
void WritePdf(const ReportLayout& layout, const std::filesystem::path& path,
              const std::string& title);

// The files WritePngs writes for a document of `pageCount` pages: page 1 at `path`, page n
// at "<stem>-n.png" beside it.
[[nodiscard]] std::vector<std::filesystem::path> PngPaths(const std::filesystem::path& path,
                                                          std::size_t pageCount);
// Writes one PNG per page at `dpi` dots per inch; returns the files written. Throws
// ReportError when a file cannot be written.
std::vector<std::filesystem::path> WritePngs(const Document& document,
                                             const std::filesystem::path& path, double dpi = 110);
std::vector<std::filesystem::path> WritePngs(const ReportLayout& layout,
                                             const std::filesystem::path& path, double dpi = 110);

}  // namespace morvax::printengine
