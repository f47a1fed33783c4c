/*
 * Turns UTF-8 text into lines of positioned glyphs. Text is split at newlines; each paragraph is
 * cut into runs of one face, shaped by HarfBuzz along a single pen, then broken into lines by
 * width if wrapping is on. Line limit and ellipsis come next, and baselines and total size last,
 * since they depend on the final lines. Glyphs carry byte offsets into the whole text as clusters,
 * which later steps use to look up the source character.
 */
#include "engine/text/TextLayout.h"

#include <hb.h>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace engine {

// Needs i < s.size() and moves i on by at least one byte, so loops over it end. Malformed input
// yields U+FFFD and skips a single byte, letting decoding pick up at the next valid character. The
// bytes E2 82 AC give 2, then 0x82, then 0x20AC.
uint32_t utf8_next(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int n = 0;
    uint32_t cp = 0;
    if ((c & 0xe0) == 0xc0) {
        n = 1;
        cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
        n = 2;
        cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
        n = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xfffd;
    }
    for (int k = 1; k <= n; ++k) {
        if (i + k >= s.size() || (b(i + k) & 0xc0) != 0x80) {
            ++i;
            return 0xfffd;
        }
        cp = (cp << 6) | (b(i + k) & 0x3f);
    }
    // Smallest code point that needs each length; anything lower is an overlong form, such as C0
    // 80 for 0. Surrogates and values past 0x10FFFF are refused too.
    static const uint32_t min_for[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < min_for[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
        ++i;
        return 0xfffd;
    }
    i += size_t(n) + 1;
    return cp;
}

namespace {

bool is_blank(uint32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x3000 || cp == 0xa0;
}

// Characters that never start a run of their own: they take the face of what they follow.
bool joins_previous(uint32_t cp) {
    // Blanks, combining marks, the zero-width joiner and variation selectors; a face change before
    // one of them would split the sequence and stop it from being shaped together.
    return is_blank(cp) || (cp >= 0x300 && cp <= 0x36f) || cp == 0x200d || (cp >= 0xfe00 && cp <= 0xfe0f);
}

struct Shaped {
    PlacedGlyph g;
    bool blank = false;
};

// Glyphs hold raw font pointers, so the layout keeps a shared reference to each face used,
// fallbacks included. The font must be owned by a shared_ptr.
int font_slot(TextLayout& out, const Font* f) {
    for (size_t i = 0; i < out.fonts.size(); ++i)
        if (out.fonts[i].get() == f) return int(i);
    out.fonts.push_back(std::const_pointer_cast<Font>(f->shared_from_this()));
    return int(out.fonts.size() - 1);
}

// Shapes text[begin, end) into glyphs with pen positions from 0.
std::vector<Shaped> shape_paragraph(std::string_view text, size_t begin, size_t end, const Font& base,
                                    float px, TextLayout& out) {
    std::vector<Shaped> glyphs;
    struct Run {
        size_t a, b;
        const Font* font;
    };
    std::vector<Run> runs;
    size_t i = begin;
    while (i < end) {
        size_t at = i;
        uint32_t cp = utf8_next(text, i);
        if (i > end) i = end;
        const Font* f = (!runs.empty() && joins_previous(cp)) ? runs.back().font : base.resolve(cp);
        if (!runs.empty() && runs.back().font == f)
            runs.back().b = i;
        else
            runs.push_back(Run{at, i, f});
    }
    float pen = 0;
    hb_buffer_t* buf = hb_buffer_create();
    for (auto& r : runs) {
        font_slot(out, r.font);
        hb_buffer_clear_contents(buf);
        // Passing the whole text with an offset gives HarfBuzz the context around the run and
        // makes clusters byte offsets into text, not into the run.
        hb_buffer_add_utf8(buf, text.data(), int(text.size()), unsigned(r.a), int(r.b - r.a));
        hb_buffer_guess_segment_properties(buf);
        hb_shape(r.font->hb(), buf, nullptr, 0);
        unsigned n = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        // Font units to pixels: at 32 px with 1000 units per em, an advance of 500 becomes 16.
        float k = px / r.font->units_per_em();
        for (unsigned g = 0; g < n; ++g) {
            Shaped s;
            s.g.font = r.font;
            s.g.glyph = info[g].codepoint;
            s.g.cluster = info[g].cluster;
            s.g.x = pen + float(pos[g].x_offset) * k;
            s.g.advance = float(pos[g].x_advance) * k;
            size_t ci = info[g].cluster;
            uint32_t src = ci < text.size() ? utf8_next(text, ci) : 0;
            s.blank = is_blank(src);
            // Tabs fall in here as well: they get no width but still count as a place to break.
            if (src < 0x20 || src == 0x7f) {
                // Control characters from untrusted text take no room and draw nothing.
                s.g.font = nullptr;
                s.g.advance = 0;
                s.blank = true;
            }
            pen += s.g.advance;
            glyphs.push_back(s);
        }
    }
    hb_buffer_destroy(buf);
    return glyphs;
}

// Takes the maximum, not the last glyph's end, because offsets can put a later glyph further left.
float right_edge(const std::vector<PlacedGlyph>& gs) {
    float w = 0;
    for (auto& g : gs) w = std::max(w, g.x + g.advance);
    return w;
}

// Makes a line of glyphs a to b (b excluded), shifted to start at 0. Trailing blanks stay in the
// glyph list but don't count towards the width, so centring ignores them.
TextLine make_line(const std::vector<Shaped>& gs, size_t a, size_t b) {
    TextLine line;
    if (a >= b) return line;
    float x0 = gs[a].g.x;
    size_t last = b;
    while (last > a && gs[last - 1].blank) --last;
    for (size_t k = a; k < b; ++k) {
        PlacedGlyph g = gs[k].g;
        g.x -= x0;
        line.glyphs.push_back(g);
        if (k < last) line.width = std::max(line.width, g.x + g.advance);
    }
    return line;
}

// Cuts the line so that it and the ellipsis fit in max_w, then appends the ellipsis.
void add_ellipsis(TextLine& line, const std::vector<Shaped>& ell, float ell_w, float max_w,
                  std::string_view text) {
    auto& gs = line.glyphs;
    auto blank_at = [&](const PlacedGlyph& g) {
        size_t ci = g.cluster;
        return ci < text.size() && is_blank(utf8_next(text, ci));
    };
    // Blanks at the cut go too, so the ellipsis follows the last word directly. With max_w 100 and
    // an ellipsis of 12, glyphs are dropped until the rest ends at 88 or less; if none fits, the
    // ellipsis stands alone.
    while (!gs.empty() && ((max_w > 0 && right_edge(gs) + ell_w > max_w) || blank_at(gs.back())))
        gs.pop_back();
    float x = right_edge(gs);
    for (auto& e : ell) {
        PlacedGlyph g = e.g;
        g.x += x;
        // An offset past the end marks the glyph as not from the text; blank_at relies on this.
        g.cluster = uint32_t(text.size());
        gs.push_back(g);
    }
    line.width = right_edge(gs);
}

}  // namespace

// Without a font or a positive size the result has no lines; otherwise it has at least one, so
// empty text still has a height. A final newline adds an empty line.
TextLayout layout_text(std::string_view text, const TextParams& p) {
    TextLayout out;
    out.size = p.size;
    if (!p.font || !(p.size > 0)) return out;
    FontMetrics m = p.font->metrics(p.size);
    out.ascent = m.ascent;
    out.descent = m.descent;
    out.line_height = m.ascent + m.descent;
    font_slot(out, p.font.get());

    const float max_w = p.max_width > 0 ? p.max_width : 0;
    bool wrap = p.wrap && max_w > 0;
    size_t limit = p.max_lines > 0 ? size_t(p.max_lines) : SIZE_MAX;

    size_t start = 0;
    bool more = true;
    // Collects past the limit on purpose: an extra line is how the truncation below is noticed.
    while (more && out.lines.size() <= limit) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        more = nl != std::string_view::npos;
        size_t pend = end;
        // Lets CRLF line ends work like plain newlines.
        if (pend > start && text[pend - 1] == '\r') --pend;
        auto gs = shape_paragraph(text, start, pend, *p.font, p.size, out);
        start = end + 1;
        if (!wrap) {
            out.lines.push_back(make_line(gs, 0, gs.size()));
            continue;
        }
        size_t a = 0;
        if (gs.empty()) out.lines.push_back(TextLine{});
        while (a < gs.size()) {
            float x0 = gs[a].g.x;
            size_t last_break = SIZE_MAX, b = gs.size(), next = gs.size();
            for (size_t i = a; i < gs.size(); ++i) {
                // A blank never overflows a line; it only marks the latest place to break.
                if (gs[i].blank) {
                    last_break = i;
                    continue;
                }
                // The first glyph is accepted whatever its width, so each line takes at least one
                // and the loop ends. The 0.01 absorbs float rounding where text just fits.
                if (i > a && gs[i].g.x + gs[i].g.advance - x0 > max_w + 0.01f) {
                    // The blank stays at the end of this line. With glyphs 10 wide and max_w 45,
                    // "ab cdef" overflows at d, breaks after the blank and starts the next line at
                    // c.
                    if (last_break != SIZE_MAX) {
                        b = last_break + 1;
                    } else {
                        // Keep combining glyphs with their base: break at a cluster change.
                        size_t k = i;
                        while (k > a + 1 && gs[k].g.cluster == gs[k - 1].g.cluster) --k;
                        b = k;
                    }
                    next = b;
                    break;
                }
            }
            out.lines.push_back(make_line(gs, a, b));
            a = next;
            while (a < gs.size() && gs[a].blank) ++a;
        }
    }

    std::vector<Shaped> ell;
    float ell_w = 0;
    // Shapes the ellipsis once, on first need. resolve returns a face even when none has the
    // character, so has_glyph decides between it and three dots.
    auto need_ellipsis = [&] {
        if (!ell.empty()) return;
        const char* e = p.font->resolve(0x2026)->has_glyph(0x2026) ? "\xE2\x80\xA6" : "...";
        ell = shape_paragraph(e, 0, std::string_view(e).size(), *p.font, p.size, out);
        for (auto& g : ell) ell_w = std::max(ell_w, g.g.x + g.g.advance);
    };
    if (out.lines.size() > limit) {
        out.lines.resize(limit);
        out.truncated = true;
        if (p.ellipsis) {
            need_ellipsis();
            add_ellipsis(out.lines.back(), ell, ell_w, max_w, text);
        }
    }
    // Catches lines still too wide: unwrapped ones, or a single glyph wider than max_w. They count
    // as truncated even when no ellipsis is wanted.
    if (max_w > 0) {
        for (auto& line : out.lines) {
            if (line.width <= max_w + 0.01f) continue;
            out.truncated = true;
            if (p.ellipsis) {
                need_ellipsis();
                add_ellipsis(line, ell, ell_w, max_w, text);
            }
        }
    }
    if (out.lines.empty()) out.lines.push_back(TextLine{});
    // Spacing goes between lines only. With ascent 24, descent 8 and spacing 4, two lines have
    // baselines 24 and 60 and a height of 68.
    float y = out.ascent;
    for (auto& line : out.lines) {
        line.baseline = y;
        y += out.line_height + p.line_spacing;
        out.width = std::max(out.width, line.width);
    }
    out.height = float(out.lines.size()) * out.line_height + float(out.lines.size() - 1) * p.line_spacing;
    return out;
}

// Needs a non-null font. The reference holds only until a later call empties the cache, so copy
// the layout to keep it. Cache and key are static and unlocked, so calls must not overlap between
// threads.
const TextLayout& line_layout(const FontRef& font, float size, std::string_view text) {
    static std::unordered_map<std::string, TextLayout> cache;
    // One key buffer: a look-up of a string met before allocates nothing. The cache is dropped whole when
    // it grows past its bound.
    static std::string key;
    key.clear();
    uint32_t id = font->id();
    // Id and size have fixed lengths and come first, so two different requests can't form the same
    // key.
    key.append(reinterpret_cast<const char*>(&id), sizeof id);
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key.append(text);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    if (cache.size() >= 1024) cache.clear();
    TextParams p;
    p.font = font;
    p.size = size;
    return cache.emplace(key, layout_text(text, p)).first->second;
}

}  // namespace engine
