/*
 * Opens fonts and answers questions about their glyphs, using FreeType and HarfBuzz over one
 * shared block of bytes. Loading from a file, from memory or with a changed axis ends in _make,
 * which sets up both libraries. The search for a character goes from the font itself to its
 * fallbacks and then to the installed fonts found through fontconfig. Those system lookups share
 * caches that live as long as the program and are guarded by one mutex.
 */
#include "engine/text/Font.h"

#if !defined(__EMSCRIPTEN__)
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include <hb-ot.h>
#include <hb.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/text/TextLayout.h"

namespace engine {

namespace {

// Created once, on first use, and shared by every face; a failed start stays null, which _make
// turns into a null font.
FT_Library ft_library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

std::atomic<uint32_t> g_next_id{1};

hb_tag_t tag_of(std::string_view t) {
    char b[4] = {' ', ' ', ' ', ' '};
    for (size_t i = 0; i < 4 && i < t.size(); ++i) b[i] = t[i];
    return HB_TAG(b[0], b[1], b[2], b[3]);
}

}  // namespace

FontRef Font::_make(std::shared_ptr<const std::string> data, std::string name, std::string path,
                    int face_index, const std::map<std::string, float>& vars) {
    if (!data || data->size() < 12 || !ft_library()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(ft_library(), reinterpret_cast<const FT_Byte*>(data->data()),
                           static_cast<FT_Long>(data->size()), face_index, &face) != 0)
        return nullptr;
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    FontRef f(new Font());
    // FreeType and HarfBuzz read these bytes in place without copying them, so the font must hold
    // them for as long as it lives. Moving the pointer leaves the bytes where they are.
    f->_data = std::move(data);
    f->_name = std::move(name);
    f->_path = std::move(path);
    f->_face_index = face_index;
    f->_ft = face;
    f->_id = g_next_id++;
    f->_upem = face->units_per_EM > 0 ? float(face->units_per_EM) : 1000.0f;

    hb_blob_t* blob = hb_blob_create(f->_data->data(), static_cast<unsigned>(f->_data->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    // The low 16 bits choose the face and the high bits a named instance counted from 1, which
    // HarfBuzz counts from 0: 0x20001 means face 1 and, for HarfBuzz, instance 1.
    hb_face_t* hface = hb_face_create(blob, static_cast<unsigned>(face_index & 0xffff));
    hb_blob_destroy(blob);
    f->_hb = hb_font_create(hface);
    hb_face_destroy(hface);
    // Scaled to units per em, HarfBuzz reports in font units, which metrics turns into pixels by
    // px / _upem.
    hb_font_set_scale(f->_hb, int(f->_upem), int(f->_upem));
    int named = face_index >> 16;
    if (named > 0) hb_font_set_var_named_instance(f->_hb, unsigned(named - 1));

    if (!vars.empty() && FT_HAS_MULTIPLE_MASTERS(face)) {
        FT_MM_Var* mm = nullptr;
        if (FT_Get_MM_Var(face, &mm) == 0 && mm) {
            std::vector<FT_Fixed> coords(mm->num_axis);
            std::vector<hb_variation_t> hbv;
            for (FT_UInt i = 0; i < mm->num_axis; ++i) {
                const FT_Var_Axis& ax = mm->axis[i];
                coords[i] = ax.def;
                for (auto& [tag, value] : vars) {
                    if (tag_of(tag) != hb_tag_t(ax.tag)) continue;
                    // Axis limits are 16.16 fixed point: 900 is stored as 58982400. With that
                    // maximum a request for 1000 becomes 900, and the clamped value goes to both
                    // libraries so that shaping and outlines agree.
                    float lo = float(ax.minimum) / 65536.0f, hi = float(ax.maximum) / 65536.0f;
                    float v = value < lo ? lo : (value > hi ? hi : value);
                    coords[i] = FT_Fixed(v * 65536.0f);
                    hbv.push_back(hb_variation_t{hb_tag_t(ax.tag), v});
                    f->_variations[tag] = v;
                }
            }
            FT_Set_Var_Design_Coordinates(face, mm->num_axis, coords.data());
            if (!hbv.empty()) hb_font_set_variations(f->_hb, hbv.data(), unsigned(hbv.size()));
            FT_Done_MM_Var(ft_library(), mm);
        }
    }
    return f;
}

// Both objects point into _data, a member and so released only after this body has run.
Font::~Font() {
    if (_hb) hb_font_destroy(_hb);
    if (_ft) FT_Done_Face(_ft);
}

FontRef Font::load(const std::string& path) {
    auto bytes = read_file(path, size_t(64) << 20);
    if (!bytes) return nullptr;
    return _make(std::make_shared<const std::string>(std::move(*bytes)), path, path, 0, {});
}

FontRef Font::from_memory(std::string bytes, std::string name, int face_index) {
    return _make(std::make_shared<const std::string>(std::move(bytes)), std::move(name), "", face_index, {});
}

FontRef Font::with_variation(std::string_view axis_tag, float value) const {
    // Axes set before are kept, so calls can be chained; the result is a new font sharing the same
    // bytes.
    auto vars = _variations;
    vars[std::string(axis_tag)] = value;
    return _make(_data, _name, _path, _face_index, vars);
}

bool Font::is_variable() const {
    return _ft && FT_HAS_MULTIPLE_MASTERS(_ft);
}

uint32_t Font::glyph_index(uint32_t cp) const {
    hb_codepoint_t g = 0;
    // Glyph 0 is the missing-glyph shape, so it doubles as the answer for not found, which
    // has_glyph relies on.
    if (!_hb || !hb_font_get_nominal_glyph(_hb, cp, &g)) return 0;
    return g;
}

bool Font::has_glyph(uint32_t cp) const {
    return glyph_index(cp) != 0;
}

FontMetrics Font::metrics(float px) const {
    FontMetrics m;
    hb_font_extents_t e{};
    float k = px / _upem;
    if (_hb && hb_font_get_h_extents(_hb, &e)) {
        m.ascent = float(e.ascender) * k;
        // HarfBuzz gives a descender below the baseline as negative, while descent is positive:
        // -200 of 1000 units at 20 px is 4.
        m.descent = float(-e.descender) * k;
        m.line_gap = float(e.line_gap) * k;
    } else {
        m.ascent = 0.8f * px;
        m.descent = 0.2f * px;
    }
    return m;
}

float Font::measure(std::string_view text, float px) const {
    return line_layout(std::const_pointer_cast<Font>(shared_from_this()), px, text).width;
}

const Font* Font::_resolve_in_chain(uint32_t cp, int depth) const {
    if (has_glyph(cp)) return this;
    // Ends the walk when lists lead back to themselves: fonts are checked down to five levels
    // below the first, and the fallbacks of that last level are not followed.
    if (depth > 4) return nullptr;
    for (auto& fb : fallbacks)
        if (fb)
            if (const Font* f = fb->_resolve_in_chain(cp, depth + 1)) return f;
    return nullptr;
}

const Font* Font::resolve(uint32_t cp) const {
    if (const Font* f = _resolve_in_chain(cp, 0)) return f;
    if (cp < 0x20 || cp == 0x7f) return this;
    FontRef sys = system_for(cp);
    // The raw pointer stays valid after sys is gone because the cache in system_for keeps its own
    // reference.
    return sys ? sys.get() : this;
}

#if defined(__EMSCRIPTEN__)

// A page reaches no installed fonts: the packaged ones are all there is.
FontRef Font::system(const std::vector<std::string>&, int) {
    return nullptr;
}

FontRef Font::system_for(uint32_t) {
    return nullptr;
}

#else

namespace {

// Guards fontconfig and both caches below. It is not recursive, so code run under it must not call
// system or system_for.
std::mutex g_fc_mutex;

bool fc_ready() {
    static bool ok = FcInit() == FcTrue;
    return ok;
}

// (path, index) of the best match; empty path when none.
std::pair<std::string, int> fc_match(FcPattern* pat) {
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    std::pair<std::string, int> out{"", 0};
    if (m) {
        FcChar8* file = nullptr;
        int index = 0;
        // The string belongs to m, so it is copied before m is destroyed.
        if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file)
            out.first = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(m, FC_INDEX, 0, &index) == FcResultMatch) out.second = index;
        FcPatternDestroy(m);
    }
    return out;
}

// One Font object per installed file, shared by every lookup that lands on it.
FontRef open_system_file(const std::string& path, int index) {
    static std::map<std::pair<std::string, int>, FontRef> cache;
    auto key = std::make_pair(path, index);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    FontRef f;
    if (auto bytes = read_file(path, size_t(64) << 20)) f = Font::from_memory(std::move(*bytes), path, index);
    // Failures are stored too, as null, so a file that cannot be opened is not read again.
    cache[key] = f;
    return f;
}

}  // namespace

FontRef Font::system(const std::vector<std::string>& families, int weight) {
    std::lock_guard<std::mutex> lock(g_fc_mutex);
    if (!fc_ready()) return nullptr;
    FcPattern* pat = FcPatternCreate();
    for (auto& fam : families)
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // The match is the closest installed font, so it can be of another family than those asked
    // for.
    auto [path, index] = fc_match(pat);
    FcPatternDestroy(pat);
    if (path.empty()) return nullptr;
    return open_system_file(path, index);
}

FontRef Font::system_for(uint32_t cp) {
    std::lock_guard<std::mutex> lock(g_fc_mutex);
    static std::unordered_map<uint32_t, FontRef> by_cp;
    auto it = by_cp.find(cp);
    if (it != by_cp.end()) return it->second;
    FontRef found;
    if (fc_ready()) {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(700));
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        FcCharSet* cs = FcCharSetCreate();
        FcCharSetAddChar(cs, cp);
        FcPatternAddCharSet(pat, FC_CHARSET, cs);
        FcCharSetDestroy(cs);
        auto [path, index] = fc_match(pat);
        FcPatternDestroy(pat);
        if (!path.empty()) {
            FontRef f = open_system_file(path, index);
            // fontconfig returns the nearest font even when it lacks the character, so the glyph
            // is checked here.
            if (f && f->has_glyph(cp)) found = f;
        }
    }
    by_cp[cp] = found;
    return found;
}

#endif

}  // namespace engine
