#pragma once
// Every resting coin of a level: where it lies, whether it is there, when a taken one comes back (with a
// springy pop-in), and the instanced sets that draw them, one per 32 m chunk and coin type. A 6 m grid
// answers the magnet's question: the nearest live coin of an unlocked biome within its range.
#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <vector>

#include "engine/render/Node3D.h"

class Game;
class World;

// One resting coin: ground position and an index into the economy's coin types. Its place in the list
// handed to setup is the spot index the server names it by.
struct CoinSpot {
    float x = 0.0f;
    float z = 0.0f;
    int type = 0;
};

class CoinField : public engine::Node3D {
public:
    static constexpr float HOVER_Y = 0.66f;
    static constexpr double POP_TIME = 0.35;
    static constexpr float CELL = 6.0f;
    // Side of a chunk drawn as one instanced set: small enough that the view's frustum and the far mesh
    // leave out or thin most of what a set holds past the view.
    static constexpr float CHUNK = 16.0f;
    // Chunks wholly farther than this from the camera draw their coins with fewer faces.
    static constexpr float FAR_DETAIL = 40.0f;
    using HeightFn = std::function<float(glm::vec2)>;

    CoinField();

    Game* game = nullptr;  // the live game service unless set

    std::vector<glm::vec2> points;
    std::vector<float> heights;
    std::vector<uint8_t> types;
    std::vector<uint8_t> alive;

    // height_at: the world's ground height under a point (none: every coin rests over height 0).
    void setup(const std::vector<CoinSpot>& spots, HeightFn height_at = {});
    // The world's height_at gives the ground under every spot (none: height 0).
    void setup(const std::vector<CoinSpot>& spots, const World* world);
    bool is_alive(int i) const { return i >= 0 && size_t(i) < alive.size() && alive[size_t(i)]; }
    int type_of(int i) const { return i >= 0 && size_t(i) < types.size() ? types[size_t(i)] : 0; }
    glm::vec3 world_pos(int i) const;
    void take(int i, double respawn_in);
    // The nearest live coin of an open type strictly within r of the ground point p, or -1.
    int nearest(glm::vec2 p, float r) const;
    void refresh_open();
    void respawn_all();
    void process(double dt) override;

    // Pop-in scale at fraction k of the pop (a back-out curve peaking near 1.10).
    static float pop_curve(float k);
    // For tests and tools.
    int set_count() const { return int(_sets.size()); }
    engine::MultiMeshInstance3D* set_of(int i) const;
    int slot_of(int i) const { return _slot[size_t(i)]; }
    float shown_scale(int i) const;
    bool is_open_type(int t) const {
        return t >= 0 && size_t(t) < _type_open.size() && _type_open[size_t(t)];
    }

private:
    Game* _g() const;
    void _show(int i, float s);
    static int _cell_of(float v) { return int(std::floor(v / CELL)); }
    // Ordered by x cell, then z cell, so walking the map follows the scan order of nearest.
    static int64_t _cell_key(int cx, int cz) {
        return int64_t(uint64_t(int64_t(cx)) << 32 | uint64_t(uint32_t(int64_t(cz) + 0x80000000LL)));
    }

    std::vector<int32_t> _slot;
    std::vector<int32_t> _set_of;  // index into _sets
    std::vector<engine::MultiMeshInstance3D*> _sets;
    std::vector<uint8_t> _type_open;
    std::map<int64_t, std::vector<int>> _grid;
    std::map<int, double> _respawn_at;
    std::map<int, double> _popping;
    std::shared_ptr<engine::Material> _material;
};
