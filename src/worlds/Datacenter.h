#pragma once
// The AI datacenter of the biome "rig": a builder the meadow owns. It writes the sector's floor, shell,
// server halls, offices, training area, storage rooms and the RAM monster room into the meadow's chunk
// batches, colliders and obstacles, adds its lamps to the meadow's bake list and its effect meshes, roof and
// RAM room nodes to the world, and afterwards exposes the landmarks the game scene drives (glow, roof, the
// RAM monster's head, jaw, doors, tables and label).
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kits/Batcher.h"
#include "worlds/DistrictDraws.h"
#include "worlds/MeadowWorld.h"

namespace engine {
class Label3D;
struct Material;
class Mesh;
class MeshInstance3D;
class Node3D;
class Rng;
}  // namespace engine

// One stomp table of the RAM monster room: the centre of its top, its yaw (the long side is its local x)
// and the node of its pile of RAM sticks, whose origin is the top's centre.
struct RamTable {
    glm::vec3 pos{0.0f};
    float yaw = 0.0f;
    engine::MeshInstance3D* pile = nullptr;
};

class Datacenter : private DistrictDraws {
public:
    static constexpr float INF = MeadowWorld::INF;
    static constexpr float RAM_PIT_R = 3.0f;
    static constexpr float RAM_PIT_DEPTH = 3.45f;
    static constexpr float RAM_RING = 8.0f;
    // A stomp table's length, top height and width.
    static inline const glm::vec3 RAM_TABLE{2.6f, 1.0f, 1.3f};
    static constexpr float RAM_ROOM_HALF = 11.0f;
    static constexpr float RAM_HEAD_W = 4.0f;
    static constexpr float RAM_LIP_V = 0.807f;
    static const glm::vec3 RAM_FACE_ROWS[47];

    static constexpr float DC_WALL_H = 3.6f;
    static constexpr float DC_WALL_T = 0.6f;
    static constexpr float DC_OUT_T = 2.6f;
    static constexpr float DC_OUT_H = 7.5f;
    static constexpr uint32_t DC_FLOOR = 0xeceef1, DC_FLOOR_D = 0xe1e4e9, DC_GROUT = 0xb4b9c3;
    static constexpr uint32_t DC_WALL = 0xe6e8ec, DC_WALL_D = 0x9aa0ab, DC_CONCRETE = 0x868996;
    static constexpr uint32_t DC_NEON = 0x39c6ff, DC_NEON2 = 0xa05cff;
    static constexpr float DC_ROWS[10] = {58, 61, 68, 71, 79, 82, 96, 99, 107, 110};
    static constexpr float DC_MID_R = 89.0f;
    static constexpr float DC_OFFICE_W = 7.0f;
    static constexpr float DC_BACK_R = 117.0f;
    static constexpr float DC_BACK_IN = MeadowWorld::R_WALL - 3.0f;
    static constexpr float DC_TAN = 0.41421356f;  // tan 22.5 degrees

    // It draws from rng, the meadow's one generator, in the build's order.
    Datacenter(MeadowWorld& meadow, engine::Rng& rng);

    // The whole district for the biome b, in its fixed order.
    void build(int b);
    // The frame of the datacenter biome b: its index, axes, yaw and sector quad.
    void dc_frame(int b);

    // The frame (x across the sector, r along its axis); biome 0 before the frame is set.
    int biome() const { return _dc_b; }
    glm::vec2 fwd() const { return _dc_fwd; }
    glm::vec2 side() const { return _dc_side; }
    float yaw() const { return _dc_yaw; }
    const std::vector<glm::vec2>& sector() const { return dc_sector; }
    glm::vec2 dc(float x, float r) const { return _dc_side * x + _dc_fwd * r; }
    static float dc_half(float r, float margin = 0.0f) { return r * DC_TAN - margin; }
    static float dc_hall_hw(float r) { return dc_half(r, DC_OFFICE_W + 1.2f); }
    static bool dc_fits(float x, float r, float e);
    // The part of poly inside the convex polygon clip (either winding); the district's paving uses it too.
    static std::vector<glm::vec2> clip_convex(std::vector<glm::vec2> poly,
                                              const std::vector<glm::vec2>& clip);
    // The RAM pit's centre from the first "rig" row, known before the datacenter is built; unset without one.
    glm::vec2 ram_pit_center() const;
    static glm::vec2 ram_pit_frame();
    // The runs of rack slots of the row at rr: first and last slot of each run of non-gap slots, where
    // slot i stands at x = -hall half width + 1.2 i.
    static std::vector<std::pair<int, int>> dc_rack_runs(float rr);

    // What the game scene drives. ram_pos is the pit centre at table-top height, unset without the room.
    engine::MeshInstance3D* dc_glow = nullptr;
    engine::Node3D* dc_roof = nullptr;
    void set_dc_glow(float v);
    glm::vec3 ram_pos{INF, INF, INF};
    engine::MeshInstance3D* ram_head = nullptr;
    engine::MeshInstance3D* ram_jaw = nullptr;
    engine::Label3D* ram_label = nullptr;
    std::vector<RamTable> ram_tables;
    // [door over the -x half of the pit, door over the +x half]; door 1 slides open along ram_door_dir.
    std::vector<engine::MeshInstance3D*> ram_doors;
    glm::vec3 ram_door_dir{1.0f, 0.0f, 0.0f};
    // [upper mouth interior (child of the head), lower mouth interior (child of the jaw)].
    std::vector<engine::MeshInstance3D*> ram_mouth_inside;
    // The mouth point in head space.
    glm::vec3 ram_mouth{0.0f};
    // The index of the first table whose top the world point p stands on, -1 for none.
    int ram_table_at(glm::vec3 p) const;
    // A RAM stick lying on the spot t places; the monster's mouth spits them too.
    void ram_stick(Batcher& b, const glm::mat4& t);

    // The RAM monster's head mesh; it also makes the jaw (stored relative to its hinge) and the mouth's
    // interiors.
    std::shared_ptr<engine::Mesh> ram_head_mesh();
    glm::vec3 ram_jaw_hinge() const { return _ram_jaw_hinge; }
    const std::shared_ptr<engine::Mesh>& ram_jaw_mesh() const { return _ram_jaw_mesh; }
    const std::shared_ptr<engine::Mesh>& ram_inner_mesh() const { return _ram_inner_mesh; }
    const std::shared_ptr<engine::Mesh>& ram_jaw_inner() const { return _ram_jaw_inner; }

    // Single builders, each run on its own by the tests of its part; the effect layers they add to.
    void dc_outer(glm::vec2 a, glm::vec2 c, glm::vec2 inward);
    void dc_wall(glm::vec2 a, glm::vec2 c);
    void dc_sign(glm::vec3 at, const std::string& text, int size, uint32_t col, glm::vec2 facing = {0, 0});
    void build_dc_roof(int b, const std::shared_ptr<engine::Material>& neon_mat);
    void dc_offices(float yaw);
    void dc_cable(glm::vec2 p, int n);
    void dc_boxes(glm::vec2 p);
    void dc_cart(glm::vec2 p);
    void ai_rig(glm::vec2 p, float yaw);
    // The cooling of the halls: cabinets along the cross walls, pipes along the offices, bottles and tanks.
    void dc_cooling(float yaw, const std::function<float(float)>& hall_hw);
    // A storage room behind the halls from x0 to x1 across the sector (x1 clipped at its edge).
    void dc_storage(float x0, float x1, float yaw);
    const Batcher& neon() const { return _neon; }
    const Batcher& blink() const { return _blink; }

private:
    MeadowWorld& _w;

    // The datacenter biome (0: none), the frame's axes and the sector as a ground quad.
    int _dc_b = 0;
    glm::vec2 _dc_fwd{0.0f, 1.0f}, _dc_side{-1.0f, 0.0f};
    float _dc_yaw = 0.0f;
    std::vector<glm::vec2> dc_sector;
    // The effect layers every builder adds to: self-lit neon, blinking lights, floor light.
    Batcher _neon, _blink, _dc_pool;
    glm::vec3 _ram_jaw_hinge{0.0f};
    std::shared_ptr<engine::Mesh> _ram_jaw_mesh, _ram_inner_mesh, _ram_jaw_inner;

    // The meadow generator's draws, named as the builders' draws are.

    glm::mat4 _dc_xf(float x, float r, float y, float yaw) const;
    void _dc_floor(int b);
    void _dc_shell();
    void _dc_rack(Batcher& b, const glm::mat4& t);
    void _dc_rack_open(glm::vec2 p, float facing);
    void _dc_rack_fallen(glm::vec2 p, float facing);
    void _dc_rack_row(int i);
    void _dc_lamp(glm::vec2 p, uint32_t col, float h = 3.2f);
    void _dc_glow_strip(glm::vec2 a, glm::vec2 c, glm::vec2 out, float depth, glm::vec4 col);
    void _dc_beam(glm::vec3 a, glm::vec3 b, float r0, float r1, glm::vec4 col);
    void _dc_led(glm::vec2 a, glm::vec2 c, uint32_t col);

    // Small parts lying everywhere; t places the spot they lie on.
    void _gpu_card(Batcher& b, const glm::mat4& t);
    // Props placed by their callers at the ground point p.
    void _dc_crac(glm::vec2 p, float yaw);
    void _dc_shelf(glm::vec2 p, float yaw);
    void _dc_pallet(glm::vec2 p, float yaw);
    void _dc_pallet_jack(glm::vec2 p, float yaw);
    void _dc_perf_tile(glm::vec2 p, float yaw);
    void _dc_ai_rack(glm::vec2 p, float yaw);
    // The AI training area's rigs and racks; the halls' floor tiles, litter, cables, box stacks and carts.
    void _dc_training_area(float yaw);
    void _dc_hall_props(float yaw);

    // The RAM monster room.
    void _build_ram_room(float yaw);
    void _ram_box(glm::vec2 p, float yaw, float out, bool tipped);
    void _ram_pit(glm::vec2 pc);
    void _ram_head_nodes(glm::vec2 pc);
    void _ram_spotlights(float sx, float pr);
    void _ram_stomp_tables(glm::vec2 pc);
};
