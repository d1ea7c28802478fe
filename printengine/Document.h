// SPDX-License-Identifier: MIT
// The laid-out report: pages of positioned texts, rules and filled boxes in points (1/72
// inch), with the page's origin at its top-left corner. Every output (PDF, PNG, the screen,
// the printer) draws this one model.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "printengine/ReportDefinition.h"

namespace morvax::printengine {

enum class FontRole {
    Title,        // the report's title at the top of every page
    Description,  // the sentence under the title
    Header,       // period and other small header texts
    Heading,      // column headings
    Body,         // table cells
    Strong,       // subtotal and total lines, group headers
    Note,         // the empty-report text, chart values
    Section,      // a sub-report's title
    Footer,       // printing date and page number
};
inline constexpr std::size_t kFontRoleCount = 9;

struct FontSpec {
    double size = 10;  // points
    bool bold = false;
    bool italic = false;
};

struct Color {
    double r = 0, g = 0, b = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

// One line of text in a box: cut with an ellipsis when wider than `width`, centred
// vertically in `height`.
struct TextItem {
    double x = 0, y = 0, width = 0, height = 0;
    FontRole font = FontRole::Body;
    Align align = Align::Left;
    Color color;
    std::string text;
    friend bool operator==(const TextItem&, const TextItem&) = default;
};

// A column of table cells, one per line, each line `lineHeight` high; empty strings leave
// their line blank. Drawn as one block, which keeps long tables fast to render.
struct TextColumn {
    double x = 0, y = 0, width = 0, lineHeight = 0;
    FontRole font = FontRole::Body;
    Align align = Align::Left;
    Color color;
    std::vector<std::string> lines;
    friend bool operator==(const TextColumn&, const TextColumn&) = default;
};

struct BoxItem {
    double x = 0, y = 0, width = 0, height = 0;
    Color fill;
    friend bool operator==(const BoxItem&, const BoxItem&) = default;
};

struct RuleItem {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double lineWidth = 0.5;
    Color color;
    friend bool operator==(const RuleItem&, const RuleItem&) = default;
};

using PageItem = std::variant<TextItem, TextColumn, BoxItem, RuleItem>;

struct Page {
    std::vector<PageItem> items;
    friend bool operator==(const Page&, const Page&) = default;
};

// A place a reader may jump to: a group (local user) or a sub-report.
struct Bookmark {
    std::string label;
    std::size_t page = 0;
};

struct Document {
    double width = 0, height = 0;  // page size in points
    std::string fontFamily = "DejaVu Sans";
    std::array<FontSpec, kFontRoleCount> fonts{};
    std::vector<Page> pages;
    std::vector<Bookmark> bookmarks;

    [[nodiscard]] const FontSpec& Font(FontRole role) const {
        return fonts[static_cast<std::size_t>(role)];
    }
};

}  // namespace morvax::printengine
