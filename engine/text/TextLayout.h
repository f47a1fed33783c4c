#pragma once
// Shaping and line layout: text is plain UTF-8 (never markup), shaped with HarfBuzz run by run, each run
// in the first face of the fallback chain that has its characters; lines break at '\n', wrap at word
// boundaries (an over-long word breaks between characters), stop at max_lines and end in an ellipsis
// when cut.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/Font.h"

namespace engine {

enum class HAlign { LEFT, CENTER, RIGHT };

struct TextParams {
    FontRef font;
    float size = 16;
    float max_width = 0;    // 0: unlimited
    bool wrap = false;      // wrap at word boundaries to max_width
    int max_lines = 0;      // 0: unlimited
    bool ellipsis = false;  // a line cut by max_width (no wrap) or by max_lines ends in "…"
    HAlign align = HAlign::LEFT;
    float line_spacing = 0;  // extra px between lines
};

struct PlacedGlyph {
    const Font* font = nullptr;  // kept alive by TextLayout::fonts; null: draws nothing
    uint32_t glyph = 0;
    float x = 0;  // pen position on the line, from the layout's left edge
    float advance = 0;
    uint32_t cluster = 0;  // byte offset of its character in the source text
};

struct TextLine {
    std::vector<PlacedGlyph> glyphs;
    float width = 0;     // without trailing blanks
    float baseline = 0;  // from the layout's top
};

struct TextLayout {
    std::vector<TextLine> lines;
    std::vector<FontRef> fonts;  // every face a glyph points at
    float width = 0;             // widest line
    float height = 0;            // lines * line height (+ spacing)
    float ascent = 0, descent = 0, line_height = 0;
    bool truncated = false;  // lines were dropped or a line was cut
    float size = 0;
};

TextLayout layout_text(std::string_view text, const TextParams& p);

// One line of text at a size, laid out once and kept: custom controls draw and measure the same strings
// frame after frame (labels on a wheel, names over heads, badges). The reference holds until the next call.
const TextLayout& line_layout(const FontRef& font, float size, std::string_view text);

// Decodes one code point at i (advancing i); an invalid byte decodes as U+FFFD and advances by one.
uint32_t utf8_next(std::string_view s, size_t& i);

}  // namespace engine
