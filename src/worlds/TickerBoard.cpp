/*
 * Runs an invented market and shows it on screens in the world. The constructor fills prices,
 * indexes and candle series from a seeded generator and sets up one atlas texture; ready hands
 * that texture to the shared material. The add_ methods gather quads whose texture coordinates
 * point at a panel or a text row of the atlas, and instance turns what has been gathered into a
 * mesh, so it has to come after them. From then on process advances the market at intervals and
 * asks for one new atlas drawing, which changes the screens without touching the mesh.
 */
#include "worlds/TickerBoard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/PortableMath.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTarget.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRenderer.h"

using engine::Canvas;
using engine::Color;
using engine::Rect2;

// _price and _open run parallel to this list by index. The count 30 is also written out in the
// constructor's panel choice and in _row_items, so a change of length has to reach both.
const std::array<const char*, 30> TickerBoard::SYMBOLS = {
    "BONK",    "WIF",      "POPCAT", "MEW",      "BOME",  "SLERF",  "MYRO",  "PNUT", "GOAT", "FWOG",
    "MOODENG", "CHILLGUY", "PENGU",  "FARTCOIN", "GIGA",  "MICHI",  "PONKE", "WEN",  "SAMO", "MOTHER",
    "ZEREBRO", "AI16Z",    "HODL",   "SC",       "SIGMA", "LOCKIN", "GME",   "JUP",  "RAY",  "PYTH"};
const std::array<const char*, 13> TickerBoard::HEADLINES = {"BONK TO THE MOON",
                                                            "WIF STILL HAS HAT",
                                                            "POPCAT POPS AGAIN",
                                                            "PENGU MARCH CONTINUES",
                                                            "FARTCOIN UP ONLY",
                                                            "GM GM GM",
                                                            "WAGMI",
                                                            "DIAMOND HANDS ONLY",
                                                            "SEND IT",
                                                            "NEW ATH ON SOLANA",
                                                            "MOODENG BITES BEARS",
                                                            "CHILL GUY STAYS CHILL",
                                                            "OPENING BELL RINGS AT NOON"};
// The first entry is special: it starts at a fixed value and names panel 0.
const std::array<const char*, 5> TickerBoard::INDEXES = {"SOL", "MEME INDEX", "BONK/SOL", "PUMP 500",
                                                         "DEGEN COMPOSITE"};
// The last value picks a row's content: 0 for symbols with prices, 1 for headlines, 2 for indexes.
// The array index is the row number that add_strip and add_ring take.
const std::array<TickerBoard::RowStyle, TickerBoard::ROWS> TickerBoard::ROW_STYLE = {{{0x05070c, 0, 0},
                                                                                      {0x05070c, 0, 0},
                                                                                      {0x0a1022, 0, 0},
                                                                                      {0x05070c, 0, 0},
                                                                                      {0x0c2a6b, 0xffd84a, 1},
                                                                                      {0x02160c, 0, 2}}};

namespace {

// Prices and index values stay inside this band whatever the run length: a long run of rises or falls
// would otherwise reach infinity or zero, and the change texts would turn into inf or nan.
constexpr double PRICE_MIN = 1e-9, PRICE_MAX = 1e12;

// The finite test has to come first, because std::clamp hands a NaN back unchanged. Positive
// infinity becomes hi; NaN and negative infinity become lo.
double keep_finite(double v, double lo, double hi) {
    if (!std::isfinite(v)) return v > 0 ? hi : lo;
    return std::clamp(v, lo, hi);
}

// Percent change of v against base, 0 when the base is too close to zero to give a meaningful figure.
double pct(double v, double base) {
    // A v of 1.03 against a base of 1.0 gives 3. The clamp below bounds the length of the text
    // made from the result.
    if (!std::isfinite(v) || !std::isfinite(base) || std::abs(base) < 1e-9) return 0.0;
    return std::clamp((v / base - 1.0) * 100.0, -1e9, 1e9);
}

}  // namespace

// Reads h as 0xRRGGBB and ignores higher bits: 0xffd84a gives 1.0, 0.847, 0.290. The channels are
// only divided by 255, with no colour space conversion.
glm::vec4 TickerBoard::_rgb(uint32_t h, float a) {
    return {float((h >> 16) & 255) / 255.0f, float((h >> 8) & 255) / 255.0f, float(h & 255) / 255.0f, a};
}

// The corners must go round the outline in order, as both triangles share the diagonal from 0 to
// 2. All six vertices carry the same u2, so it reaches the shader as a constant for the quad: row
// and speed, or -1 for a still panel.
void TickerBoard::_ScreenMesh::quad(const glm::vec3 p[4], const glm::vec2 t[4], glm::vec2 u2) {
    for (int k : {0, 1, 2, 0, 2, 3}) {
        pos.push_back(p[k]);
        uv.push_back(t[k]);
        uv2.push_back(u2);
    }
}

std::shared_ptr<engine::Mesh> TickerBoard::_ScreenMesh::commit(
    const std::shared_ptr<engine::Material>& mat) const {
    // Nothing gathered gives no mesh. Otherwise the arrays are copied, so more quads can be added
    // and committed again later. The normals are mere filler, since the material is unshaded.
    if (pos.empty()) return nullptr;
    engine::MeshData d;
    d.positions = pos;
    d.normals.assign(pos.size(), glm::vec3(0, 1, 0));
    d.uv = uv;
    d.uv2 = uv2;
    auto m = engine::Mesh::make();
    m->add_surface(std::move(d), mat);
    return m;
}

TickerBoard::TickerBoard() : mesh(std::make_unique<_ScreenMesh>()) {
    auto rt = std::make_unique<engine::RenderTarget>(glm::ivec2(W, H));
    rt->name = "Atlas";
    rt->clear_color = _rgb(0x05070c);
    rt->update = engine::UpdateMode::ONCE;
    // This runs when the target renders, not here, and so sees the prices of that moment. The UI
    // renderer is created on the first run; if it is not usable the atlas keeps its clear colour.
    rt->overlays.push_back([this](engine::RenderTarget&) {
        if (!_ui) _ui = std::make_unique<engine::UiRenderer>();
        if (!_ui->ok()) return;
        Canvas c;
        c.begin(glm::vec2(W, H), 1.0f);
        _draw_all(c);
        _ui->submit(c, glm::vec2(W, H), glm::ivec2(W, H));
    });
    // The raw pointer has to be taken before the move, which leaves rt empty.
    _atlas = rt.get();
    add_child(std::move(rt));

    // The fixed seed gives the same opening market on each run. Everything below draws in
    // sequence, so a new symbol or index shifts all values after it.
    _rng.seed(69420);
    for (size_t k = 0; k < SYMBOLS.size(); ++k) {
        // Drawing the exponent spreads prices evenly over the orders of magnitude, from about
        // 0.0000032 to 4.
        const double p = pm::pow(10.0, _rng.randf_range(-5.5, 0.6));
        _price.push_back(p);
        // An opening price of 0.93 to 1.06 times the current one starts the changes between about
        // -5.7 and +7.5 percent.
        _open.push_back(p * _rng.randf_range(0.93, 1.06));
    }
    for (size_t k = 0; k < INDEXES.size(); ++k) {
        const double v = k == 0 ? 187.42 : _rng.randf_range(900.0, 48000.0);
        _index.push_back(v);
        _index_open.push_back(v * _rng.randf_range(0.97, 1.0));
    }
    // Panel 0 shows the first index and the others every fourth symbol: 4, 8, 12 and so on. The
    // candles have draws of their own and do not follow _price.
    for (int i = 0; i < PANELS; ++i) {
        _panel_sym.push_back(i == 0 ? std::string(INDEXES[0]) : std::string(SYMBOLS[(4 * i) % 30]));
        std::vector<Candle> s;
        double o = 100.0;
        for (int k = 0; k < CANDLES; ++k) {
            s.push_back(_candle(o, i == 0 ? 0.62 : 0.56));
            // Element 3 is the close, so each candle opens where the one before it closed.
            o = s.back()[3];
        }
        _series.push_back(std::move(s));
    }
    font = engine::Font::system({"Arial Rounded MT Bold", "Nunito", "Varela Round", "Arial Black",
                                 "Helvetica Neue", "Roboto", "sans-serif"},
                                800);
    material = engine::Material::with_shader("ticker");
    material->unshaded = true;
    material->receive_shadows = false;
    // Six rows of 1/16 fill the top 0.375 of the atlas; two rows of panels at 0.3125 each take the
    // rest. These numbers have to agree with ROWS and with panel_rect.
    material->set_param("rows", 6.0f);
    material->set_param("row_h", 0.0625f);
}

TickerBoard::~TickerBoard() = default;

void TickerBoard::ready() {
    if (_atlas) material->set_param("atlas", _atlas->texture());
}

// q is the chance of a rise. With a mean body of 1.8, a q of 0.56 drifts upward by about 0.22 per
// candle and 0.62 by about 0.43. The wicks are measured from the outer ends of the body, so high
// and low always enclose it.
TickerBoard::Candle TickerBoard::_candle(double o, double q) {
    const bool up = _rng.randf() < q;
    const double body = _rng.randf_range(0.4, 3.2);
    const double close = up ? o + body : o - body;
    const double high = std::max(o, close) + _rng.randf_range(0.1, 1.6);
    const double low = std::min(o, close) - _rng.randf_range(0.1, 1.6);
    return {o, high, low, close};
}

void TickerBoard::_tick() {
    // The ranges lean upward: prices gain about 0.3 percent per tick on average, indexes about
    // 0.1.
    for (double& p : _price)
        p = keep_finite(p * (1.0 + _rng.randf_range(-0.03, 0.036)), PRICE_MIN, PRICE_MAX);
    for (double& v : _index)
        v = keep_finite(v * (1.0 + _rng.randf_range(-0.004, 0.006)), PRICE_MIN, PRICE_MAX);
    for (int i = 0; i < PANELS; ++i) {
        auto& s = _series[size_t(i)];
        Candle c = _candle(s.back()[3], i == 0 ? 0.62 : 0.56);
        // The chart drifts upward without bound; shifting the whole series keeps its shape and its
        // values small enough that every candle stays exact.
        if (std::abs(c[3]) > 1e6) {
            // Moves the new candle's open to 100. An open of 999999.5 with a close of 1000002
            // gives a shift of 999899.5 and becomes 100 and 102.5. The stored candles take the
            // same shift, so the chain of opens and closes stays unbroken.
            const double shift = c[0] - 100.0;
            for (auto& k : s)
                for (double& x : k) x -= shift;
            for (double& x : c) x -= shift;
        }
        // One out and one in keeps the series at CANDLES entries.
        s.erase(s.begin());
        s.push_back(c);
    }
}

// Time does not accumulate while the board is off, so the market stands still. Switching on with
// more than a second already counted makes the next process call refresh at once, instead of
// showing old figures for the rest of the interval.
void TickerBoard::set_active(bool v) {
    _active = v;
    if (v && _since > 1.0) _since = REDRAW;
}

void TickerBoard::process(double dt) {
    // Spinners turn even while the board is inactive, one round in about 18 seconds. The pointers
    // are not checked, so a node must leave the list before it is destroyed.
    for (engine::Node3D* n : spinners) n->rotation.y += float(0.35 * dt);
    if (!_active) return;
    // With a session running, time counts five times: 4 dt here and 1 dt on the next line.
    if (session_left >= 0.0) _since += 4.0 * dt;
    _since += dt;
    if (_since < REDRAW) return;
    // The excess is dropped, so a long frame causes one tick and not a burst of them.
    _since = 0.0;
    _tick();
    _redraw();
}

void TickerBoard::_redraw() {
    ++_redraws;
    // Only marks the target for one more rendering; the drawing itself happens in the overlay set
    // up by the constructor.
    if (_atlas) _atlas->update = engine::UpdateMode::ONCE;
}

glm::vec4 TickerBoard::panel_rect(int i) {
    // The second modulo brings negative numbers into range, so -1 means the last panel. Four
    // panels make a row: 5 is column 1 of the second row. The result is x, y, width and height as
    // fractions of the atlas.
    i = ((i % PANELS) + PANELS) % PANELS;
    const float x = float(PANEL_W * (i % 4)), y = float(PANEL_Y + PANEL_H * (i / 4));
    return {x / W, y / H, 0.25f, 0.3125f};
}

// n is the horizontal facing as (x, z) and should have unit length, as the 5 mm offset that keeps
// the panel off its wall scales with it. For n = (0, 1) right is +x, the viewer's right, so the
// picture is not mirrored.
void TickerBoard::add_panel(glm::vec3 c, glm::vec2 n, float w, float h, int panel) {
    const glm::vec3 right = glm::normalize(glm::vec3(n.y, 0.0f, -n.x));
    const glm::vec3 off = 0.005f * glm::vec3(n.x, 0.0f, n.y);
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const glm::vec3 p[4] = {
        c - right * (w / 2) + up * (h / 2) + off, c + right * (w / 2) + up * (h / 2) + off,
        c + right * (w / 2) - up * (h / 2) + off, c - right * (w / 2) - up * (h / 2) + off};
    const glm::vec4 r = panel_rect(panel);
    const glm::vec2 t[4] = {{r.x, r.y}, {r.x + r.z, r.y}, {r.x + r.z, r.y + r.w}, {r.x, r.y + r.w}};
    mesh->quad(p, t, glm::vec2(-1.0f, 0.0f));
}

// For tilted screens. right and up are used as given, so they must be unit vectors at right
// angles, and there is no offset: the caller keeps c clear of the surface behind.
void TickerBoard::add_panel_t(glm::vec3 c, glm::vec3 right, glm::vec3 up, float w, float h, int panel) {
    const glm::vec3 p[4] = {c - right * (w / 2) + up * (h / 2), c + right * (w / 2) + up * (h / 2),
                            c + right * (w / 2) - up * (h / 2), c - right * (w / 2) - up * (h / 2)};
    const glm::vec4 r = panel_rect(panel);
    const glm::vec2 t[4] = {{r.x, r.y}, {r.x + r.z, r.y}, {r.x + r.z, r.y + r.w}, {r.x, r.y + r.w}};
    mesh->quad(p, t, glm::vec2(-1.0f, 0.0f));
}

// a and b are the lower ends, left to right for the viewer. A row counts as 32 times as wide as
// high, so the text keeps its proportions: a strip 16 m long and 0.5 m high shows exactly one row
// length. h must not be zero.
void TickerBoard::add_strip(glm::vec3 a, glm::vec3 b, float h, int row, float speed) {
    const glm::vec3 up(0.0f, h, 0.0f);
    const float u1 = glm::length(b - a) / (32.0f * h);
    const glm::vec3 p[4] = {a + up, b + up, b, a};
    const glm::vec2 t[4] = {{0, 0}, {u1, 0}, {u1, 1}, {0, 1}};
    mesh->quad(p, t, glm::vec2(float(row), speed));
}

void TickerBoard::add_ring(glm::vec3 c, float r, float h, int row, float speed, int seg) {
    seg = std::max(seg, 3);
    // A whole number of copies lets the text meet itself where the ring closes. For r = 10 and h =
    // 0.5 the exact figure is 3.93, so 4 copies are squeezed in slightly. Small rings still get
    // one.
    const float reps = std::max(1.0f, std::round(2.0f * float(M_PI) * r / (32.0f * h)));
    const glm::vec3 up(0.0f, h, 0.0f);
    for (int k = 0; k < seg; ++k) {
        const float a0 = 2.0f * float(M_PI) * float(k) / float(seg);
        const float a1 = 2.0f * float(M_PI) * float(k + 1) / float(seg);
        // Sine on x and cosine on z run from +z toward +x, which is left to right seen from
        // outside, so the text reads correctly there.
        const glm::vec3 p0 = c + r * glm::vec3(pm::sin(a0), 0.0f, pm::cos(a0));
        const glm::vec3 p1 = c + r * glm::vec3(pm::sin(a1), 0.0f, pm::cos(a1));
        const float u0 = reps * float(k) / float(seg), u1 = reps * float(k + 1) / float(seg);
        const glm::vec3 p[4] = {p0 + up, p1 + up, p1, p0};
        const glm::vec2 t[4] = {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}};
        mesh->quad(p, t, glm::vec2(float(row), speed));
    }
}

engine::MeshInstance3D* TickerBoard::instance(engine::Node* parent) {
    auto* mi = parent->add<engine::MeshInstance3D>();
    mi->name = "TickerScreens";
    // The mesh is a snapshot: quads added later do not appear in this instance, and with none
    // added it is null.
    mi->mesh = mesh->commit(material);
    mi->cast_shadow = false;
    return mi;
}

std::string TickerBoard::_money(double v) {
    if (!std::isfinite(v)) v = v > 0 ? PRICE_MAX : 0.0;
    if (v < 0.01) {
        // Decimals grow with the leading zeros to keep about four significant digits: 0.00001234
        // has a floor of -5, so 3 + 5 = 8 decimals. Zero and negative values get two, which also
        // keeps them away from the logarithm.
        const int dec = v > 0.0 ? std::clamp(3 - int(std::floor(pm::log10(v))), 2, 10) : 2;
        return _fmt("%.*f", dec, v);
    }
    if (v < 1.0) return _fmt("%.4f", v);
    if (v >= 10000.0) {
        const double whole = std::floor(std::min(v, 1e15));
        // Cents are cut off, not rounded, so 12345.999 reads 12,345.99 and can never show 100
        // cents.
        const int cents = std::clamp(int(std::floor((v - whole) * 100.0)), 0, 99);
        std::string digits = _fmt("%.0f", whole), out;
        for (size_t k = 0; k < digits.size(); ++k) {
            // A comma goes in where the digits still to come are a multiple of three: 12345 breaks
            // before its last three.
            if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
            out += digits[k];
        }
        return out + _fmt(".%02d", cents);
    }
    return _fmt("%.2f", v);
}

float TickerBoard::_text_w(const std::string& s, float size) const {
    // Without any font the layout still needs widths: an average bold glyph is about 0.62 em.
    return font ? font->measure(s, size) : 0.62f * size * float(s.size());
}

std::vector<TickerBoard::RowItem> TickerBoard::_row_items(int r, float* gap_out) const {
    std::vector<RowItem> all;
    const RowStyle& st = ROW_STYLE[size_t(r)];
    if (st.content == 0) {
        for (int k = 0; k < 30; ++k) {
            // Each row starts seven symbols further on, so rows 0 to 3 begin at 0, 7, 14 and 21
            // and show different parts of the list.
            const size_t s = size_t((k + 7 * r) % 30);
            const double c = pct(_price[s], _open[s]);
            all.push_back({_fmt("$%s %s %+.2f%%", SYMBOLS[s], _money(_price[s]).c_str(), c),
                           c >= 0 ? GREEN : RED, c >= 0 ? 1 : -1, 0.0f});
        }
    } else if (st.content == 1) {
        for (const char* h : HEADLINES) all.push_back({h, st.text, 0, 0.0f});
    } else {
        for (size_t k = 0; k < INDEXES.size(); ++k) {
            const double c = pct(_index[k], _index_open[k]);
            all.push_back({_fmt("%s  %s  %+.2f%%", INDEXES[k], _money(_index[k]).c_str(), c),
                           c >= 0 ? GREEN : RED, c >= 0 ? 1 : -1, 0.0f});
        }
    }
    std::vector<RowItem> taken;
    std::vector<float> widths;
    float total = 0.0f;
    for (auto& it : all) {
        const float tw = _text_w(it.text, 40.0f);
        const float w = tw + (it.arrow ? 34.0f : 0.0f) + 40.0f;
        // The first item that does not fit ends the row, even if a later one is shorter, which
        // keeps the order of the list.
        if (total + w > float(W)) break;
        total += w;
        taken.push_back(it);
        widths.push_back(tw);
    }
    // The leftover width is shared equally: 100 pixels over 4 items give a gap of 25, with 12.5 at
    // each end. The two halves add up to one full gap where the row repeats. The max avoids
    // dividing by zero when nothing fits.
    const float gap = (float(W) - total) / float(std::max<size_t>(taken.size(), 1));
    float x = gap / 2;
    for (size_t k = 0; k < taken.size(); ++k) {
        // x marks where the text starts; the 34 pixels before it are left for the arrow. The
        // widths were measured at size 40, so the positions hold only for text drawn at that size.
        if (taken[k].arrow) x += 34.0f;
        taken[k].x = x;
        x += widths[k] + 40.0f + gap;
    }
    if (gap_out) *gap_out = gap;
    return taken;
}
