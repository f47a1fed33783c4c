#pragma once
// The block biome's toolkit: 16 x 16 tiles painted in code into one 128 x 80 atlas at first use, the two
// materials that draw with it, and VoxMesh, an accumulator of textured, shaded quads that becomes one mesh.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/platform/Image.h"

namespace engine {
class Mesh;
class Rng;
class Texture;
struct Material;
}  // namespace engine

// A tile's number is its atlas cell: column = number mod 8, row = number div 8.
enum VoxelTile : int {
    GRASS_TOP,
    GRASS_SIDE,
    DIRT,
    STONE,
    COBBLE,
    PLANKS,
    LOG_SIDE,
    LOG_TOP,
    LEAVES,
    GLASS,
    PATH,
    ROOF,
    DIAMOND,
    GOLD,
    LAVA,
    FURNACE,
    IRON,
    ORE_GOLD,
    ORE_GEM,
    BRICK,
    WOOL_RED,
    WOOL_BLUE,
    WOOL_GREEN,
    WOOL_PURPLE,
    WOOL_ORANGE,
    SNOW_TOP,
    TALL_GRASS,
    FLOWER_RED,
    FLOWER_YELLOW,
    FLOWER_BLUE,
    RAIL,
    GRAVEL,
    ANDESITE,
    CHEST_SIDE,
    CHEST_TOP,
};

class VoxelKit {
public:
    static constexpr int TILE = 16;
    static constexpr int COLS = 8;
    static constexpr int ROWS = 5;

    // The atlas texture, painted at the first call.
    static std::shared_ptr<engine::Texture> texture();
    // The tile's rectangle in texture coordinates (x, y position from the top-left corner, z, w size).
    static glm::vec4 uv_rect(int tile);
    // Solid blocks: the program shaders/voxel with "atlas".
    static std::shared_ptr<engine::Material> material();
    // Plant sprites: lit, nearest texels, cut at alpha 0.5, both faces, vertex colour times the atlas.
    static std::shared_ptr<engine::Material> plant_material();

    // The painted atlas image (every call paints it anew from the fixed per-cell seeds).
    static engine::Image _atlas();
    static glm::u8vec4 _pixel(int t, int x, int y, engine::Rng& rng);
    // The platform integer hash of one or two whole numbers, as an absolute value.
    static int h(int a);
    static int h(int a, int b);
    static int h(int a, int b, int c);
};

class VoxMesh {
public:
    bool plants = false;
    std::vector<glm::vec3> verts;
    std::vector<glm::vec3> norms;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> cols;
    std::vector<glm::vec2> uv2;

    // One quad with the corners o, o + u, o + u + v, o + v; the tile's top row lies along the o + v edge.
    void face(glm::vec3 o, glm::vec3 u, glm::vec3 v, glm::vec3 n, int tile, float shade = 1.0f);
    // The box from mn of extent size: top, four walls, and a bottom only when bottom >= 0.
    void cube(glm::vec3 mn, glm::vec3 size, int top, int side, int bottom = -1);
    // A plant sprite: two upright quads crossing over base.
    void cross(glm::vec3 base, int tile, float size = 1.0f);
    // The finished mesh (no surface when empty).
    std::shared_ptr<engine::Mesh> commit();
};
