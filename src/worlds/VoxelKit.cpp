/*
 * Paints a tile atlas in code, one texel at a time, and gathers textured faces into meshes that
 * use it. A tile number ties the two halves together: _atlas places the tile's picture in a grid
 * cell and uv_rect returns that same cell to VoxMesh::face. The texture and both materials are
 * built on first use and then shared by all callers. Faces pile up in parallel per-vertex lists
 * until commit copies them into a mesh.
 */
#include "worlds/VoxelKit.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Hash.h"
#include "engine/core/PortableMath.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace {

using C = glm::u8vec4;

C hex(uint32_t v) {
    return C(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255);
}
// k runs from 0, unchanged, to 1, black; outside that range a channel may no longer fit its byte.
// 127 darkened by 0.12 gives 111.76, stored as 112.
C darken(C c, float k) {
    return C(uint8_t(std::lround(c.r * (1.0f - k))), uint8_t(std::lround(c.g * (1.0f - k))),
             uint8_t(std::lround(c.b * (1.0f - k))), c.a);
}
C lighten(C c, float k) {
    auto ch = [k](uint8_t v) { return uint8_t(std::lround(v + (255.0f - v) * k)); };
    return C(ch(c.r), ch(c.g), ch(c.b), c.a);
}
C scale(C c, float k) {
    auto ch = [k](uint8_t v) { return uint8_t(std::lround(std::min(255.0f, v * k))); };
    return C(ch(c.r), ch(c.g), ch(c.b), c.a);
}
const C CLEAR(0, 0, 0, 0);

// Takes one number from the generator per call, so an extra or missing call shifts the colours of
// the texels painted after it.
template <size_t N>
C pick(engine::Rng& r, const uint32_t (&p)[N]) {
    return hex(p[r.randi() % N]);
}

const uint32_t G[] = {0x5d9e35, 0x6aad3c, 0x538f2f, 0x71b743, 0x4f8a2c};
const uint32_t D[] = {0x866043, 0x79563a, 0x926b4b, 0x6e4d33, 0x8a6446};
const uint32_t S[] = {0x7f7f7f, 0x8a8a8a, 0x737373, 0x939393, 0x7a7a7a};

// The pick comes before the speckle test, so each texel uses one random number whether or not it
// is darkened.
C stone(int x, int y, engine::Rng& r) {
    const C c = pick(r, S);
    return (31 * x + 17 * y) % 23 == 0 ? darken(c, 0.12f) : c;
}

// Courses are five texels high and each is shifted three texels against the one above. The first
// column and row of every stone are mortar: x 7, y 6 gives row 1 and xs 10, so lx is 0 and the
// texel is mortar.
C cobble(int x, int y) {
    const int row = y / 5, xs = x + 3 * row;
    const int lx = xs % 5, ly = y % 5;
    if (lx == 0 || ly == 0) return hex(0x4f4f4f);
    const C face = (lx == 1 && ly == 1) ? hex(0xa0a0a0) : hex(0x8c8c8c);
    // The hash takes the stone's position and not the texel's, so a whole stone shares one
    // brightness between 0.85 and 1.14.
    return scale(face, 0.85f + float(VoxelKit::h(xs / 5, row) % 30) / 100.0f);
}

}  // namespace

// The remainder is taken before abs, because abs of the smallest int32_t would overflow. The
// result lies in 0 to 1000000006, so callers can apply % to it and get an index that is not
// negative.
int VoxelKit::h(int a) {
    return std::abs(int32_t(engine::hash_u32(uint32_t(a))) % 1000000007);
}

int VoxelKit::h(int a, int b) {
    return std::abs(
        int32_t(engine::hash_combine(engine::hash_u32(uint32_t(a)), engine::hash_u32(uint32_t(b)))) %
        1000000007);
}

int VoxelKit::h(int a, int b, int c) {
    return h(h(a, b), c);
}

// Gives one texel, with x and y in 0 to 15 and y 0 as the tile's top row. Some branches draw from
// r and others do not, so changing a pattern can recolour the later texels of the same tile.
glm::u8vec4 VoxelKit::_pixel(int t, int x, int y, engine::Rng& r) {
    const bool border = x == 0 || y == 0 || x == 15 || y == 15;
    switch (t) {
        case GRASS_TOP:
            return pick(r, G);
        case GRASS_SIDE: {
            // The grass edge depends on the column alone, so it has no holes. Columns 1, 6 and 11
            // meet the first test and 0, 7 and 14 the second, so the grass is 3 or 4 texels deep.
            const int k = 3 + ((7 * x + 3) % 5 == 0 ? 1 : 0) + ((13 * x) % 7 == 0 ? 1 : 0);
            return y < k ? pick(r, G) : pick(r, D);
        }
        case DIRT:
            return pick(r, D);
        case STONE:
            return stone(x, y, r);
        case COBBLE:
            return cobble(x, y);
        case PLANKS:
        case ROOF: {
            static const uint32_t PL[] = {0xb48a55, 0xa67d4b, 0xbd955e, 0x9f7646};
            static const uint32_t RF[] = {0x6e4a2c, 0x634226, 0x7a5332, 0x5a3c22};
            const uint32_t(&P)[4] = t == PLANKS ? PL : RF;
            // Every fourth row is a seam between boards. The end joint sits at column 7 on even
            // boards and 12 on odd ones, so joints don't line up.
            if (y % 4 == 3) return darken(hex(P[3]), 0.35f);
            if (x == ((y / 4) % 2 == 0 ? 7 : 12)) return darken(hex(P[3]), 0.25f);
            return pick(r, P);
        }
        case LOG_SIDE: {
            static const uint32_t B[] = {0x6b4a2b, 0x5a3d22, 0x7a5532, 0x4e351d};
            const uint32_t k = r.randi();
            // The column sets the shade and the random bit moves it on by at most one, which gives
            // vertical streaks. Column 3 takes either B[3] or, wrapping round, B[0].
            return hex(B[(uint32_t(x) + k % 2) % 4]);
        }
        case LOG_TOP: {
            // Rings around the tile's centre: the whole part of the distance alternates the two
            // wood colours, and beyond 6.5 it is bark.
            const float d = pm::hypot(float(x) - 7.5f, float(y) - 7.5f);
            if (d > 6.5f) return hex(0x5a3d22);
            return int(d) % 2 == 0 ? hex(0xb48a55) : hex(0x9f7646);
        }
        case LEAVES: {
            static const uint32_t L[] = {0x3f7f26, 0x4a8f2d, 0x356f20, 0x52992f, 0x2d6019};
            const double v = r.randf();
            return v > 0.12 ? pick(r, L) : hex(0x223d14);
        }
        case GLASS:
            if (border) return hex(0xe0f4ff);
            if (x == y + 3 || x == y + 4) return hex(0xffffff);
            return hex(0x9fd4ea);
        case PATH: {
            static const uint32_t P[] = {0xa58558, 0x967748, 0xb09060, 0x8e6f42};
            return pick(r, P);
        }
        case DIAMOND: {
            static const uint32_t P[] = {0x5ee8dc, 0x4fd6ca, 0x7ff2e8, 0x45c6ba};
            if (border) return hex(0x2a9c94);
            return (x + y) % 6 != 0 ? pick(r, P) : hex(0xc8fffa);
        }
        case GOLD: {
            static const uint32_t P[] = {0xffd23f, 0xf5c21b, 0xffe066, 0xeab308};
            if (border) return hex(0xb8860b);
            return (x + y) % 6 != 0 ? pick(r, P) : hex(0xfff4b0);
        }
        case LAVA: {
            static const uint32_t P[] = {0xff7a1a, 0xff9a2a, 0xffbe3a, 0xe85a10, 0xffd25a};
            return pick(r, P);
        }
        case FURNACE:
            if (x >= 4 && x <= 11 && y >= 8 && y <= 13) return y >= 11 ? hex(0xff9a2a) : hex(0x2a2a2a);
            return cobble(x, y);
        case IRON: {
            static const uint32_t P[] = {0x4a4f5a, 0x3f444e, 0x555b66};
            return pick(r, P);
        }
        case ORE_GOLD:
        case ORE_GEM:
            // Halving x and y makes the ore appear in blocks of 2 by 2 texels, and adding t gives
            // the two ores different layouts.
            if (h(x / 2 + t, y / 2 + t) % 7 == 0) return t == ORE_GOLD ? hex(0xffd23f) : hex(0x5ee8dc);
            return stone(x, y, r);
        case BRICK: {
            static const uint32_t P[] = {0x9a3f2f, 0x8a3526, 0xa8483a};
            const int shift = (y / 4) % 2 == 1 ? 4 : 0;
            if (y % 4 == 3 || (x + shift) % 8 == 0) return hex(0xc8c0b0);
            return pick(r, P);
        }
        case WOOL_RED:
        case WOOL_BLUE:
        case WOOL_GREEN:
        case WOOL_PURPLE:
        case WOOL_ORANGE: {
            static const uint32_t B[] = {0xc93a32, 0x3c5fc9, 0x4f9a2f, 0x8a3fc9, 0xe8822a};
            // Needs the five wool ids to be consecutive and in the order of the colours in B.
            const C base = hex(B[t - WOOL_RED]);
            if ((x + 3 * y) % 5 == 0) return lighten(base, 0.06f);
            if ((2 * x + y) % 7 == 0) return darken(base, 0.06f);
            return base;
        }
        case SNOW_TOP: {
            static const uint32_t P[] = {0xf4f8fc, 0xe8eef5, 0xffffff};
            return pick(r, P);
        }
        case GRAVEL: {
            static const uint32_t DK[] = {0x4a3f38, 0x3f3530};
            static const uint32_t P[] = {0x8a7466, 0x7d685b, 0x9a8577, 0x6f5c50};
            return h(x / 2, y / 2) % 5 == 0 ? pick(r, DK) : pick(r, P);
        }
        case ANDESITE: {
            static const uint32_t P[] = {0xb7b7b7, 0xa9a9a9, 0xc4c4c4, 0x9d9d9d};
            return pick(r, P);
        }
        case CHEST_SIDE:
        case CHEST_TOP: {
            static const uint32_t P[] = {0xb07a3a, 0xa06c30, 0xbb8642};
            if (border) return hex(0x4a3018);
            if (t == CHEST_SIDE) {
                if (y == 6) return hex(0x4a3018);
                if (x >= 7 && x <= 8 && y >= 5 && y <= 8) return hex(0xc8ccd4);
            }
            return pick(r, P);
        }
        case RAIL:
            // The metal is tested before the ties, so the rails run unbroken over them. What is
            // left stays transparent.
            if (x == 2 || x == 13) return hex(0x7a8088);
            if (x == 3 || x == 12) return hex(0xb8bec6);
            if (x >= 1 && x <= 14 && y % 4 == 1) return hex(0x8a6440);
            if (x >= 1 && x <= 14 && y % 4 == 2) return hex(0x6b4a2b);
            return CLEAR;
        case TALL_GRASS: {
            static const uint32_t P[] = {0x5d9e35, 0x4f8a2c, 0x6aad3c, 0x45802a};
            if (x % 2 == 0 || x % 5 == 1) {
                // The hash of the column gives a blade 6 to 14 texels tall, grown up from the
                // bottom row. A blade of 6 fills rows 10 to 15.
                const int blade = h(7 * x + 1) % 9 + 6;
                if (y >= 16 - blade) return pick(r, P);
            }
            return CLEAR;
        }
        case FLOWER_RED:
        case FLOWER_YELLOW:
        case FLOWER_BLUE: {
            static const uint32_t R[] = {0xe8313a, 0xc92a2a, 0xff5a5a};
            static const uint32_t Y[] = {0xffd23f, 0xf5c21b, 0xfff07a};
            static const uint32_t B[] = {0x4dc3ff, 0x3a8fd8, 0x8fdcff};
            if (x >= 6 && x <= 9 && y >= 3 && y <= 7) {
                if (t == FLOWER_RED && x >= 7 && x <= 8 && y >= 4 && y <= 6) return hex(0x2a2a2a);
                return t == FLOWER_RED ? pick(r, R) : t == FLOWER_YELLOW ? pick(r, Y) : pick(r, B);
            }
            if ((x == 7 || x == 8) && y > 7) return hex(0x3f7f26);
            const bool leaf = (x == 5 && (y == 11 || y == 12)) || (x == 6 && y == 11) ||
                              (x == 9 && y == 11) || (x == 10 && (y == 11 || y == 12));
            return leaf ? hex(0x4a8f2d) : CLEAR;
        }
        // Magenta marks a tile number that has no pattern, since _atlas paints every cell of the
        // grid.
        default:
            return C(255, 0, 255, 255);
    }
}

engine::Image VoxelKit::_atlas() {
    engine::Image img(TILE * COLS, TILE * ROWS);
    for (int t = 0; t < COLS * ROWS; ++t) {
        // Each tile has its own seed, so the atlas comes out the same each time and a change to
        // one tile's pattern leaves the others alone.
        engine::Rng r(uint64_t(1000 + t));
        for (int y = 0; y < TILE; ++y)
            for (int x = 0; x < TILE; ++x)
                img.set(TILE * (t % COLS) + x, TILE * (t / COLS) + y, _pixel(t, x, y, r));
    }
    return img;
}

std::shared_ptr<engine::Texture> VoxelKit::texture() {
    static std::shared_ptr<engine::Texture> tex = [] {
        engine::Texture::Options o;
        o.filter = engine::TextureFilter::NEAREST;
        o.mipmaps = true;
        return engine::Texture::from_image(_atlas(), o);
    }();
    return tex;
}

// Returns the tile's left, top, width and height as fractions of the atlas, counting tiles row by
// row as _atlas does.
glm::vec4 VoxelKit::uv_rect(int tile) {
    return {float(tile % COLS) / float(COLS), float(tile / COLS) / float(ROWS), 1.0f / float(COLS),
            1.0f / float(ROWS)};
}

std::shared_ptr<engine::Material> VoxelKit::material() {
    static std::shared_ptr<engine::Material> m = [] {
        auto mat = engine::Material::with_shader("voxel");
        mat->set_param("atlas", texture());
        return mat;
    }();
    return m;
}

// For tiles with transparent texels: the cutoff drops those with alpha below one half. Culling is
// off because cross() emits each quad once and it must show from behind too.
std::shared_ptr<engine::Material> VoxelKit::plant_material() {
    static std::shared_ptr<engine::Material> m = [] {
        auto mat = engine::Material::make();
        mat->albedo_texture = texture();
        mat->alpha_scissor = 0.5f;
        mat->cull = engine::CullMode::NONE;
        mat->vertex_color = true;
        return mat;
    }();
    return m;
}

// Adds the parallelogram at corner o with edges u and v as two triangles, six entries in each
// list. n is stored as the normal and also decides the winding, so it must point to the visible
// side.
void VoxMesh::face(glm::vec3 o, glm::vec3 u, glm::vec3 v, glm::vec3 n, int tile, float shade) {
    glm::vec4 r = VoxelKit::uv_rect(tile);
    // A hair inside the tile: a corner exactly on the tile's edge would pick its neighbour's texel.
    const glm::vec2 in =
        0.01f / glm::vec2(float(VoxelKit::COLS * VoxelKit::TILE), float(VoxelKit::ROWS * VoxelKit::TILE));
    r += glm::vec4(in, -2.0f * in);
    glm::vec3 c[4] = {o, o + u, o + u + v, o + v};
    // v grows downward in the atlas: the o + v edge carries the tile's top row.
    glm::vec2 t[4] = {{r.x, r.y + r.w}, {r.x + r.z, r.y + r.w}, {r.x + r.z, r.y}, {r.x, r.y}};
    // A positive dot means the corners run counter-clockwise seen from the side n points to;
    // swapping two makes every face clockwise. The texture corners swap along, so the picture
    // stays in place. The faces of a cube with positive size pass unchanged, while both quads of
    // cross() are swapped.
    if (glm::dot(glm::cross(c[1] - c[0], c[2] - c[0]), n) > 0.0f) {
        std::swap(c[1], c[3]);
        std::swap(t[1], t[3]);
    }
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order) {
        verts.push_back(c[i]);
        norms.push_back(n);
        uvs.push_back(t[i]);
        cols.push_back(glm::vec4(shade, shade, shade, 1.0f));
    }
}

// mn is the corner with the smallest coordinates. On the four sides v points up, so their tiles
// stand upright. The fixed shades tell the faces apart by brightness, and a negative bottom leaves
// that face out, which saves triangles where it can't be seen.
void VoxMesh::cube(glm::vec3 mn, glm::vec3 size, int top, int side, int bottom) {
    const glm::vec3 x(size.x, 0, 0), y(0, size.y, 0), z(0, 0, size.z);
    face(mn + y, x, z, {0, 1, 0}, top, 1.0f);
    face(mn, x, y, {0, 0, -1}, side, 0.8f);
    face(mn + z + x, -x, y, {0, 0, 1}, side, 0.8f);
    face(mn + x, z, y, {1, 0, 0}, side, 0.88f);
    face(mn + z, -z, y, {-1, 0, 0}, side, 0.88f);
    if (bottom >= 0) face(mn + z, x, -z, {0, -1, 0}, bottom, 0.6f);
}

// Two upright quads cross at right angles over base, which is the middle of their lower edge. They
// reach 0.45 times size to each side along x and z and rise by size.
void VoxMesh::cross(glm::vec3 base, int tile, float size) {
    const glm::vec3 a = glm::vec3(0.45f, 0, 0.45f) * size, b = glm::vec3(0.45f, 0, -0.45f) * size;
    const glm::vec3 up(0, size, 0);
    face(base - a, 2.0f * a, up, glm::normalize(glm::vec3(-1, 0, 1)), tile, 1.0f);
    face(base - b, 2.0f * b, up, glm::normalize(glm::vec3(1, 0, 1)), tile, 1.0f);
}

// Never returns null: with no faces the mesh simply has no surface. The lists are copied, so this
// object keeps its faces and can be added to and committed again.
std::shared_ptr<engine::Mesh> VoxMesh::commit() {
    auto mesh = engine::Mesh::make();
    if (verts.empty()) return mesh;
    engine::MeshData d;
    d.positions = verts;
    d.normals = norms;
    d.uv = uvs;
    d.colors.reserve(cols.size());
    // The face shade is a brightness, kept as it is (not an sRGB colour).
    d.colors = cols;
    // face() does not fill uv2, so whoever uses it must add one entry per vertex, 36 for a cube
    // with all six faces. With any other count the whole list is replaced by zeros.
    d.uv2 = uv2.size() == verts.size() ? uv2 : std::vector<glm::vec2>(verts.size(), glm::vec2(0.0f));
    mesh->add_surface(std::move(d), plants ? VoxelKit::plant_material() : VoxelKit::material());
    return mesh;
}
