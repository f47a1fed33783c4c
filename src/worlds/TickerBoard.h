#pragma once
// Every screen of the stock-market district: one 2048 x 1024 atlas (six ticker rows and eight chart
// panels) drawn on the GPU into a render target from a small seeded market simulation, and one screen
// mesh of quads that map pieces of the atlas onto panels, strips and rings. Redraws about once a second,
// only while active; the ticker program scrolls the strips between redraws.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/render/Node3D.h"
#include "engine/text/Font.h"

namespace engine {
class Canvas;
class Mesh;
class RenderTarget;
class UiRenderer;
struct Material;
}  // namespace engine

class TickerBoard : public engine::Node3D {
public:
    static constexpr int W = 2048, H = 1024;
    static constexpr int ROWS = 6, ROW_H = 64;
    static constexpr int PANELS = 8, PANEL_W = 512, PANEL_H = 320, PANEL_Y = ROWS * ROW_H;
    static constexpr int CANDLES = 34;
    static constexpr double REDRAW = 2.2;
    static constexpr uint32_t GREEN = 0x2fe07a, RED = 0xff4a5a;
    static const std::array<const char*, 30> SYMBOLS;
    static const std::array<const char*, 13> HEADLINES;
    static const std::array<const char*, 5> INDEXES;
    struct RowStyle {
        uint32_t bg, text;
        int content;  // 0 prices, 1 headlines, 2 indexes
    };
    static const std::array<RowStyle, ROWS> ROW_STYLE;

    // Three parallel per-vertex lists; commit() gives one triangle mesh (normals straight up).
    class _ScreenMesh {
    public:
        std::vector<glm::vec3> pos;
        std::vector<glm::vec2> uv, uv2;
        void quad(const glm::vec3 p[4], const glm::vec2 t[4], glm::vec2 u2);
        // nullptr when nothing was added.
        std::shared_ptr<engine::Mesh> commit(const std::shared_ptr<engine::Material>& mat) const;
        bool empty() const { return pos.empty(); }
    };
    using Candle = std::array<double, 4>;  // open, high, low, close

    TickerBoard();
    ~TickerBoard() override;

    // Assigned by the game scene every frame; see set_active.
    void set_active(bool v);
    bool active() const { return _active; }
    // The bull-run display (session_left < 0: none); read at the next redraw.
    double session_left = -1.0;
    int session_score = 0;
    int session_target = 40;

    std::unique_ptr<_ScreenMesh> mesh;
    std::shared_ptr<engine::Material> material;
    std::vector<engine::Node3D*> spinners;

    static glm::vec4 panel_rect(int i);
    void add_panel(glm::vec3 c, glm::vec2 n, float w, float h, int panel);
    void add_panel_t(glm::vec3 c, glm::vec3 right, glm::vec3 up, float w, float h, int panel);
    void add_strip(glm::vec3 a, glm::vec3 b, float h, int row, float speed = 0.05f);
    void add_ring(glm::vec3 c, float r, float h, int row, float speed = 0.04f, int seg = 24);
    engine::MeshInstance3D* instance(engine::Node* parent);

    void process(double dt) override;
    void ready() override;

    // The simulation and the drawing, public for tests and tools.
    static std::string _money(double v);
    // The bull run's time left as "m:ss".
    static std::string _session_time(double left);
    void _tick();
    void _draw_all(engine::Canvas& c) const;
    engine::RenderTarget* atlas() const { return _atlas; }
    int64_t redraws() const { return _redraws; }
    double _since = 0.0;
    std::vector<double> _price, _open, _index, _index_open;
    std::vector<std::vector<Candle>> _series;
    std::vector<std::string> _panel_sym;
    engine::FontRef font;

    // One row's items as drawn: text, colour, arrow (0 none, 1 up, -1 down) and the x of each text.
    struct RowItem {
        std::string text;
        uint32_t col;
        int arrow;
        float x;
    };
    std::vector<RowItem> _row_items(int r, float* gap = nullptr) const;
    float _text_w(const std::string& s, float size) const;

private:
    // The colour of a 0xrrggbb value.
    static glm::vec4 _rgb(uint32_t hex, float a = 1.0f);
    // printf into a text; every text the board draws fits in 160 bytes.
    template <class... A>
    static std::string _fmt(const char* f, A... a) {
        char buf[160];
        std::snprintf(buf, sizeof buf, f, a...);
        return buf;
    }
    Candle _candle(double o, double q);
    void _draw_row(engine::Canvas& c, int r) const;
    void _draw_panel(engine::Canvas& c, int i) const;
    void _draw_session(engine::Canvas& c, int i) const;
    void _redraw();

    engine::Rng _rng;
    bool _active = false;
    int64_t _redraws = 0;
    engine::RenderTarget* _atlas = nullptr;
    std::unique_ptr<engine::UiRenderer> _ui;
};
