#pragma once
// The stock-market district: a builder the meadow makes for the biome "bull". It writes the district's
// paving, street, towers and exchange into the meadow's chunk batches and colliders, adds the ticker board,
// the neon and light-pool meshes and the hall roof to the world, and afterwards answers the game scene's
// queries (mood, hall, coin spots) and exposes the landmarks it drives (board, roof, bell, trading posts).
#include <cmath>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kits/Batcher.h"

class MeadowWorld;
class TickerBoard;
namespace engine {
class Label3D;
class MeshInstance3D;
class Node;
class Node3D;
class Rng;
}  // namespace engine

class BullMarket {
public:
    static constexpr float T = 0.41421356f, SN = 0.38268343f, CS = 0.92387953f;
    static constexpr float VF = 72.0f, VB = 117.0f, C0 = 68.4f;
    static constexpr float HALL_H = 8.0f, WALL_T = 0.8f, ROOF_Y = 8.25f;
    static constexpr float DOOR_HW = 2.4f, DOOR_H = 4.6f, STEPS_V = 68.2f, R_IN = 145.5f;
    static constexpr float WALK_D = 16.6f;
    static constexpr float INF = std::numeric_limits<float>::infinity();

    static constexpr uint32_t LIME = 0xebe3d1, LIME_D = 0xd2c8b1, GRANITE = 0x8d8a85, GRANITE_D = 0x817e79,
                              KERB = 0xb5afa3, GOLD = 0xf0b429, BRASS = 0xc9963a, WALNUT = 0x5c3a25,
                              CARPET = 0x34466a, CARPET_D = 0x2f4062, MARBLE = 0x525a69, MARBLE_D = 0x4a5160,
                              RED_CARPET = 0x8e1d2b, WARM = 0xffc97e, DESK = 0x3e2a1c, DARK = 0x2a2d33,
                              BEZEL = 0x15171c, CAST_IRON = 0x1d2126;
    static constexpr uint32_t TOWER_COLS[6] = {0xd8ccb2, 0xa9583f, 0x44607e, 0x8e8f96, 0xc9b48f, 0x6d4a3a};

    MeadowWorld* w = nullptr;
    engine::Rng* rng = nullptr;
    int b = -1;
    float yaw = float(M_PI);
    Batcher neon, pool;
    TickerBoard* board = nullptr;
    engine::MeshInstance3D* glow = nullptr;
    engine::Node3D* roof = nullptr;
    glm::vec3 bell_pos{INF, INF, INF};
    engine::MeshInstance3D* bell_node = nullptr;
    glm::mat4 bell_rest{1.0f};
    engine::Label3D* bell_label = nullptr;
    std::vector<engine::Label3D*> post_labels;
    std::vector<glm::vec2> _sector;

    void build(MeadowWorld& world, int biome);
    bool in_hall(glm::vec2 p) const;
    float mood(glm::vec2 p) const;
    bool coin_ok(glm::vec2 p) const;
    void set_glow(float v);
    // A clear point of the hall floor drawn with the caller's generator; unset after 30 failed tries.
    glm::vec3 random_floor(engine::Rng& r) const;

    // District frame: u is world x, v is world -z.
    static glm::vec2 P(float u, float v) { return {u, -v}; }
    static glm::vec3 V(float u, float y, float v) { return {u, y, -v}; }
    glm::mat4 X(float u, float y, float v, float rot = 0.0f) const;
    static float _south_d(float u, float v) { return CS * v - SN * u; }
    static float uw(float v) { return T * v + 3.7f; }
    static float ue(float v) { return 2.0f * C0 - uw(v); }
    // Street coordinates (s along the south edge, d into the sector) to district coordinates.
    static glm::vec2 RS(float s, float d) { return {CS * s - SN * d, SN * s + CS * d}; }

    Batcher& _ch(float u, float v, bool shadows = true);
    static void _bx(Batcher& bt, const glm::mat4& t, glm::vec3 pos, glm::vec3 size, glm::vec4 col);
    glm::mat4 _seg_t(glm::vec2 a, glm::vec2 c, float y) const;
    void _strip(glm::vec3 c, glm::vec2 n, float length, float h, int row, float speed = 0.05f);
    void _screen(glm::vec3 c, glm::vec2 n, float sw, float sh, int panel, uint32_t bezel = 0x15171c);
    void _pool_disc(glm::vec2 p, float r, glm::vec4 col, float y = 0.07f);
    void _lamp(glm::vec3 at, float pool_r, float energy = 1.0f);

    // Builders, in build order.
    void _ground();
    void _hall_walls();
    void _posts();
    void _post(float u, float v, int num);
    void _big_post(float u, float v);
    void _podium();
    void _hall_lamps();
    void _chandelier(float u, float v);
    void _paper();
    void _roof();
    // Shared pieces of the hall builders.
    engine::Label3D* _sign(const std::string& text, glm::vec3 at, int size, int outline);
    // An upright cylinder from y0 to y1, its top radius `top` times r.
    void _cyl(Batcher& bt, float u, float v, float r, float y0, float y1, glm::vec4 c, int seg,
              float top = 1.0f);
    void _booth(float u, float v, int screens, float out, float sy, glm::vec2 size, glm::vec2 bezel,
                float arm_len, float arm_out, float arm_y, float arm_w, int panel0, int step);
    void _hall_wall(glm::vec2 a, glm::vec2 c, glm::vec2 inward, const std::vector<float>& screens, int row,
                    int first_panel, float clear = 0.0f);

    // The exchange facade, the trading floor, the bull statue and the outdoor props the street and
    // square builders place.
    void _exchange_front();
    // A window pane facing the world ground direction n: lit panes glow in `neon`, dark ones go into the
    // no-shadow chunk at c.
    void _window(glm::vec3 c, glm::vec2 n, float ww, float wh, glm::vec4 colour, bool lit);
    void _bullpen();
    void _desk(float u, float v, int seats);
    // A desk monitor at the desk-local point `at` (the screen's centre) under the desk placement t.
    void _monitor(Batcher& bt, const glm::mat4& t, glm::vec3 at, int panel);
    int _monitors = 0;  // monitors of the trading floor so far; picks each one's panel
    // The gold bull, head toward local -z, standing on t's origin at scale s. Draws nothing.
    static void _bull(Batcher& bt, const glm::mat4& t, float s);
    void _street_lamp(float u, float v);
    void _planter(float u, float v);
    void _kiosk(float u, float v);
    void _flag(float u, float v, glm::vec4 colour);
    // A fixed (not camera-turning) gold title label under parent.
    engine::Label3D* _title(engine::Node* parent, const std::string& text, glm::vec3 at, int size,
                            int outline, float pixel);

    // The outside of the district: the south wall and the closed-off street along it, the skyline around
    // the square, the square itself and the gate arch. Street coordinates: s along the south edge from the
    // world origin, d into the sector from the edge line.
    static constexpr float ROAD_S0 = 57.0f, ROAD_S1 = 143.0f, ROAD_D0 = 3.6f, ROAD_D1 = 13.6f;
    static constexpr float CROSS_S = 77.6f, CROSS2_S = 62.0f;
    static constexpr uint32_t ASPHALT = 0x3b3d43;
    static glm::vec3 _rs_pt(float s, float d, float y) {
        const glm::vec2 q = RS(s, d);
        return V(q.x, y, q.y);
    }
    // Local front (-z) along +s for dir 1, along -s for dir -1.
    static glm::mat4 _road_t(float s, float d, float dir = 1.0f, float y = 0.0f);
    // Placement at `at` whose local front (-z) looks along the world ground direction n.
    static glm::mat4 _face_t(glm::vec3 at, glm::vec2 n);
    void _south_wall();
    void _street();
    void _road_strip(float s0, float s1, float d0, float d1, float y, glm::vec4 c, float step = 6.0f,
                     glm::vec4 alt = glm::vec4(0.0f));
    void _barrier(float s, float dir);
    void _car(float s, float d, float dir, int kind);
    void _traffic_light(float s, float d, float dir, bool green);
    void _street_sign(float s, float d, const std::string& a, const std::string& c);
    void _hydrant(float s, float d);
    void _bin(float s, float d);
    engine::Label3D* _label(const std::string& text, glm::vec3 at, int size, int outline, float pixel,
                            uint32_t fill, uint32_t edge, bool turns = true);

    void _front_row();
    void _towers();
    // A building on the turned rectangle a + e*[0, l] + o*[0, d]; street: the district direction its
    // shopfront looks along (none when zero).
    void _tower_r(glm::vec2 a, glm::vec2 e, glm::vec2 o, float l, float d, float h, float y0 = HALL_H + 1.2f,
                  glm::vec2 street = glm::vec2(0.0f), bool end_screen = false);
    void _tower(glm::vec2 lo, glm::vec2 hi, float h);
    void _tower_body(Batcher& bt, const glm::mat4& t, glm::vec3 size, glm::vec4 c);
    // A window grid on a face of width span: at is the face's middle on the ground, tan and n world ground
    // directions (across the face, outward).
    void _windows(glm::vec3 at, glm::vec2 tan, float span, float y0, float h, glm::vec2 n);
    void _roof_clutter(Batcher& bt, const glm::mat4& rt, float sx, float sz);

    void _gate_arch();
    void _square();
    void _double_lamp(float u, float v);
    void _double_lamp_at(glm::vec3 p) { _double_lamp(p.x, -p.z); }
    void _bench(float u, float v, float rot);
    void _newsstand(float u, float v);
    void _hotdog(float u, float v);
    void _railing(glm::vec2 a, glm::vec2 c);
    void _hoarding(float s, float d0, float d1);

    static glm::vec4 col(uint32_t hex, float a = 1.0f) {
        return {float((hex >> 16) & 255) / 255.0f, float((hex >> 8) & 255) / 255.0f,
                float(hex & 255) / 255.0f, a};
    }
    static glm::vec4 darkened(glm::vec4 c, float f) { return {glm::vec3(c) * (1.0f - f), c.a}; }
};
