#pragma once
// Scalable fonts: a font file (optionally with variation-axis values), or a system font found through
// fontconfig. Each font carries its own fallback list; a code point missing from the whole chain is
// looked up once among the installed fonts, so every character finds some face or draws as nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct hb_font_t;
struct FT_FaceRec_;

namespace engine {

class Font;
using FontRef = std::shared_ptr<Font>;

struct FontMetrics {
    float ascent = 0;   // above the baseline, positive
    float descent = 0;  // below the baseline, positive
    float line_gap = 0;
    float line_height() const { return ascent + descent + line_gap; }
};

class Font : public std::enable_shared_from_this<Font> {
public:
    // nullptr when the file is missing or is not a font.
    static FontRef load(const std::string& path);
    static FontRef from_memory(std::string bytes, std::string name, int face_index = 0);
    // The installed font that best matches the families (in order of preference) at a CSS weight
    // (400 regular, 700 bold). nullptr only when fontconfig finds no scalable font at all.
    static FontRef system(const std::vector<std::string>& families, int weight);
    // A font that has cp, among the installed fonts (bold sans-serif preferred), cached per code point;
    // nullptr when none has it.
    static FontRef system_for(uint32_t cp);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The same file with one axis set ("wght" 600); axes the file lacks are ignored. The copy starts
    // with no fallbacks of its own.
    FontRef with_variation(std::string_view axis_tag, float value) const;

    // Tried in order for a code point this face lacks.
    std::vector<FontRef> fallbacks;

    bool has_glyph(uint32_t cp) const;
    uint32_t glyph_index(uint32_t cp) const;  // 0 when missing
    FontMetrics metrics(float px) const;
    // Width of one line of text at px, shaped with fallbacks.
    float measure(std::string_view text, float px) const;

    const std::string& name() const { return _name; }
    const std::string& path() const { return _path; }
    uint32_t id() const { return _id; }
    bool is_variable() const;
    // Axis tag -> the value set on this font.
    const std::map<std::string, float>& variations() const { return _variations; }
    // The face to use for cp: this one, a fallback (depth first), or a system font; this one when
    // nobody has it (it then draws its missing-glyph box or nothing).
    const Font* resolve(uint32_t cp) const;

    // Internals for shaping and rasterisation.
    hb_font_t* hb() const { return _hb; }
    FT_FaceRec_* ft() const { return _ft; }
    float units_per_em() const { return _upem; }

private:
    Font() = default;
    static FontRef _make(std::shared_ptr<const std::string> data, std::string name, std::string path,
                         int face_index, const std::map<std::string, float>& vars);
    const Font* _resolve_in_chain(uint32_t cp, int depth) const;

    std::shared_ptr<const std::string> _data;
    std::string _name, _path;
    int _face_index = 0;
    std::map<std::string, float> _variations;
    hb_font_t* _hb = nullptr;
    FT_FaceRec_* _ft = nullptr;
    float _upem = 1000;
    uint32_t _id = 0;
};

}  // namespace engine
