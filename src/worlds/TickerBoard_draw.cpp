// The atlas picture: ticker rows, chart panels and the bull-run display.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ui/Canvas.h"
#include "worlds/TickerBoard.h"

using engine::Canvas;
using engine::Color;
using engine::Rect2;
using engine::TextStyle;

namespace {

TextStyle style(Color c) {
    TextStyle s;
    s.color = c;
    return s;
}

}  // namespace

// The background fill comes first because everything later is drawn over it. The six rows fill y 0
// to 384 and the panels lie below. All eight panels switch together: a session_left of 0 still
// shows the bull-run display, and a NaN fails the test and leaves the charts up.
void TickerBoard::_draw_all(Canvas& c) const {
    c.draw_rect(Rect2(0, 0, W, H), _rgb(0x05070c));
    for (int r = 0; r < ROWS; ++r) _draw_row(c, r);
    for (int i = 0; i < PANELS; ++i) {
        if (session_left >= 0.0)
            _draw_session(c, i);
        else
            _draw_panel(c, i);
    }
}

// The x positions and the gap come from _row_items, so the layout is settled there and this only
// paints it. The arrow's centre sits 22 pixels left of the text, so the triangle covers the span
// from 34 to 10 pixels before it. y grows downward, so the rising arrow has its tip at the smaller
// y.
void TickerBoard::_draw_row(Canvas& c, int r) const {
    const float y0 = float(ROW_H * r), cy = y0 + ROW_H / 2.0f;
    c.draw_rect(Rect2(0, y0, W, ROW_H), _rgb(ROW_STYLE[size_t(r)].bg));
    c.draw_rect(Rect2(0, y0, W, 3), Color(1, 1, 1, 0.06f));
    float gap = 0.0f;
    for (const RowItem& it : _row_items(r, &gap)) {
        const Color col = _rgb(it.col);
        if (it.arrow) {
            const float ax = it.x - 34.0f + 12.0f;
            if (it.arrow > 0)
                c.draw_polygon({{ax - 12, cy + 9}, {ax + 12, cy + 9}, {ax, cy - 12}}, col);
            else
                c.draw_polygon({{ax - 12, cy - 9}, {ax + 12, cy - 9}, {ax, cy + 12}}, col);
        }
        if (font) c.draw_string(font, {it.x, y0 + 32.0f + 0.36f * 40.0f}, it.text, 40.0f, style(col));
        const float x = it.x + _text_w(it.text, 40.0f);
        c.draw_circle({x + (40.0f + gap) / 2, cy}, 4.0f, Color(1, 1, 1, 0.35f));
    }
}

// Expects _series[i] to hold at least CANDLES candles and _panel_sym and _index to be filled, as
// nothing here checks for empty lists. Panel 0, and a panel whose symbol is not in SYMBOLS, keeps
// the plain title and the price of _index[0].
void TickerBoard::_draw_panel(Canvas& c, int i) const {
    const glm::vec4 pr = panel_rect(i);
    const Rect2 R(pr.x * W, pr.y * H, PANEL_W, PANEL_H);
    c.draw_rect(R, _rgb(0x070d1a));
    c.draw_rect(R.grown(-3), _rgb(0x0b1426));
    const auto& s = _series[size_t(i)];
    // The colour and the percentage compare the oldest candle's open with the newest candle's
    // close, so they describe the whole visible window and not the last step.
    const double first = s.front()[0], last = s.back()[3];
    const Color pc = _rgb(last >= first ? GREEN : RED);
    const std::string& sym = _panel_sym[size_t(i)];
    double price = _index[0];
    std::string title = sym;
    for (size_t k = 0; k < SYMBOLS.size(); ++k)
        if (i != 0 && sym == SYMBOLS[k]) {
            price = _price[k];
            title = "$" + sym;
        }
    const float right = R.pos.x + R.size.x - 16.0f;
    if (font) {
        c.draw_string(font, R.pos + glm::vec2(16, 44), title, 34.0f, style(_rgb(0xe8eefc)));
        const std::string m = _money(price);
        c.draw_string(font, {right - _text_w(m, 34.0f), R.pos.y + 44}, m, 34.0f, style(pc));
        // An open near zero gives 0% instead of a division by zero, and the clamp keeps the text
        // short enough for _fmt. An open of 50 and a close of 52 print +4.00%.
        const double ch = std::abs(first) < 1e-9 ? 0.0 : std::clamp((last / first - 1.0) * 100.0, -1e9, 1e9);
        const std::string cs = _fmt("%+.2f%%", ch);
        c.draw_string(font, {right - _text_w(cs, 24.0f), R.pos.y + 74}, cs, 24.0f, style(pc));
    }
    const Rect2 plot(R.pos + glm::vec2(14, 88), R.size - glm::vec2(28, 102));
    for (int g = 0; g < 5; ++g) {
        const float y = plot.pos.y + plot.size.y * float(g) / 4.0f;
        c.draw_line({plot.pos.x, y}, {plot.pos.x + plot.size.x, y}, Color(1, 1, 1, 0.07f), 2.0f);
    }
    double lo = s[0][2], hi = s[0][1];
    for (const Candle& k : s) {
        lo = std::min(lo, k[2]);
        hi = std::max(hi, k[1]);
    }
    // The floor on the span prevents a division by zero when every candle has the same price.
    const double span = std::max(hi - lo, 0.001);
    const float bottom = plot.pos.y + plot.size.y;
    // Turns a price into a y, flipped because y grows downward. The plot is 218 pixels high, so
    // with lo 100 and hi 110 a price of 105 lands 109 pixels above the bottom.
    auto Y = [&](double v) { return bottom - float((v - lo) / span) * plot.size.y; };
    const float cw = plot.size.x / float(CANDLES);
    std::vector<glm::vec2> avg;
    for (int k = 0; k < CANDLES; ++k) {
        const Candle& cd = s[size_t(k)];
        const float x = plot.pos.x + (float(k) + 0.5f) * cw;
        const Color col = _rgb(cd[3] >= cd[0] ? GREEN : RED);
        c.draw_line({x, Y(cd[1])}, {x, Y(cd[2])}, col, 2.0f);
        const float ya = Y(cd[0]), yb = Y(cd[3]);
        // A candle that closes where it opened would have no height, so the body is at least 2
        // pixels.
        const float top = std::min(ya, yb), h = std::max(std::abs(ya - yb), 2.0f);
        c.draw_rect(Rect2(x - 0.33f * cw, top, 0.66f * cw, h), col);
        // Averages the last five closes, so the line starts at the fifth candle and has 30 points
        // for 34 candles.
        if (k >= 4) {
            double sum = 0.0;
            for (int j = k - 4; j <= k; ++j) sum += s[size_t(j)][3];
            avg.push_back({x, Y(sum / 5.0)});
        }
    }
    c.draw_polyline(avg, _rgb(0xffd84a), 3.0f);
    const float yl = Y(last);
    for (float x = 0.0f; x < plot.size.x; x += 18.0f)
        c.draw_line({plot.pos.x + x, yl}, {plot.pos.x + std::min(x + 10.0f, plot.size.x), yl},
                    engine::with_alpha(pc, 0.6f), 2.0f);
}

std::string TickerBoard::_session_time(double left) {
    // Whole seconds rounded up; a wait too long or not a number still gives a finite text.
    if (!std::isfinite(left)) left = left > 0 ? 1e6 : 0.0;
    // The clamp must come before the cast, since a value out of range for int64_t has no defined
    // result. 61.2 becomes 62 and prints 1:02.
    const int64_t secs = int64_t(std::ceil(std::clamp(left, 0.0, 1e6)));
    return _fmt("%lld:%02d", (long long)(secs / 60), int(secs % 60));
}

void TickerBoard::_draw_session(Canvas& c, int i) const {
    const glm::vec4 pr = panel_rect(i);
    const Rect2 R(pr.x * W, pr.y * H, PANEL_W, PANEL_H);
    const double left = std::isfinite(session_left) ? std::clamp(session_left, 0.0, 1e6) : 0.0;
    // The shade flips with each half second of time left: 10.3 gives 20, even, and 10.7 gives 21,
    // odd.
    c.draw_rect(R, _rgb(int64_t(std::floor(2.0 * left)) % 2 == 0 ? 0x06301a : 0x0a4022));
    c.draw_rect_outline(R.grown(-6), _rgb(0x0b1426), 4.0f);
    if (!font) return;
    const float cx = R.pos.x + R.size.x / 2;
    auto centred = [&](const std::string& t, float base, float size, Color col) {
        c.draw_string(font, {cx - _text_w(t, size) / 2, R.pos.y + base}, t, size, style(col));
    };
    centred("BULL RUN!", 96, 72, _rgb(0xffd84a));
    centred(_session_time(left), 200, 96, Color(1, 1, 1, 1));
    centred(_fmt("STOCKS  %d / %d", session_score, session_target), 280, 40, _rgb(GREEN));
}
