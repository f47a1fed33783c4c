// The RAM monster's head: a lathed surface traced row by row from the face picture's silhouette, shaped
// into a face at the front, cut at the lip into head and hinged jaw, with a hair shell, a crown and the
// mouth's interior.
#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/PortableMath.h"
#include "engine/platform/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "kits/Angles.h"
#include "kits/Batcher.h"
#include "kits/Place.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"

namespace {

// Segments around the head. The grid stores SEG + 1 columns, the last repeating the first, so
// quads can use column j + 1 without wrapping.
constexpr int SEG = 48;
constexpr int ROWS = 51;  // 46 lathed rows and 5 cap rows

}  // namespace

// Rows of the face picture's silhouette: (v, left, right), v from the top, edges as fractions of the width.
const glm::vec3 Datacenter::RAM_FACE_ROWS[47] = {
    {0.021f, 0.348f, 0.643f}, {0.044f, 0.283f, 0.711f}, {0.067f, 0.23f, 0.764f},  {0.09f, 0.186f, 0.807f},
    {0.112f, 0.15f, 0.842f},  {0.135f, 0.125f, 0.867f}, {0.158f, 0.102f, 0.891f}, {0.181f, 0.086f, 0.906f},
    {0.203f, 0.07f, 0.922f},  {0.226f, 0.055f, 0.938f}, {0.249f, 0.047f, 0.947f}, {0.272f, 0.039f, 0.957f},
    {0.294f, 0.029f, 0.965f}, {0.317f, 0.021f, 0.973f}, {0.34f, 0.023f, 0.973f},  {0.363f, 0.025f, 0.971f},
    {0.385f, 0.027f, 0.969f}, {0.408f, 0.027f, 0.967f}, {0.431f, 0.031f, 0.963f}, {0.454f, 0.037f, 0.957f},
    {0.477f, 0.043f, 0.951f}, {0.499f, 0.053f, 0.939f}, {0.522f, 0.063f, 0.93f},  {0.545f, 0.029f, 0.963f},
    {0.568f, 0.018f, 0.973f}, {0.59f, 0.014f, 0.977f},  {0.613f, 0.016f, 0.973f}, {0.636f, 0.021f, 0.969f},
    {0.659f, 0.031f, 0.961f}, {0.681f, 0.037f, 0.953f}, {0.704f, 0.047f, 0.945f}, {0.727f, 0.059f, 0.934f},
    {0.75f, 0.074f, 0.918f},  {0.772f, 0.127f, 0.869f}, {0.795f, 0.137f, 0.861f}, {0.807f, 0.141f, 0.858f},
    {0.818f, 0.146f, 0.854f}, {0.841f, 0.158f, 0.84f},  {0.863f, 0.174f, 0.826f}, {0.886f, 0.191f, 0.805f},
    {0.898f, 0.198f, 0.798f}, {0.909f, 0.205f, 0.791f}, {0.92f, 0.205f, 0.791f},  {0.932f, 0.205f, 0.791f},
    {0.943f, 0.204f, 0.791f}, {0.954f, 0.203f, 0.791f}, {1.0f, 0.205f, 0.789f},
};

namespace {

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
// A smooth step from 0 at a to 1 at b. The edges may be given in falling order: smooth(0.4, 0.15,
// v) is 0 at v = 0.4 and rises to 1 at 0.15. They must not be equal.
float smooth(float a, float b, float x) {
    const float s = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return s * s * (3.0f - 2.0f * s);
}
// A bell curve that is 1 at m and about 0.37 at a distance of w.
float g(float x, float m, float w) {
    const float q = (x - m) / w;
    return pm::exp(-q * q);
}

// Half width used for the head's depth. Between v 0.53 and 0.765 the silhouette bulges sideways,
// so those rows are replaced by a straight line from row 22 to row 33. Row 25 measures 0.963 of
// the picture's width but yields about 0.833. The mesh still takes its sideways extent from the
// raw row, so the bulge widens the head without deepening it.
float face_hw(int i) {
    const glm::vec3 r = Datacenter::RAM_FACE_ROWS[size_t(i)];
    if (r.x > 0.53f && r.x < 0.765f) {
        const glm::vec3 a = Datacenter::RAM_FACE_ROWS[22], b = Datacenter::RAM_FACE_ROWS[33];
        const float t = (r.x - a.x) / (b.x - a.x);
        return lerp(a.z - a.y, b.z - b.y, t) * 0.5f * Datacenter::RAM_HEAD_W;
    }
    return (r.z - r.y) * 0.5f * Datacenter::RAM_HEAD_W;
}

// One grid point. smooth_n is the normal of the plain ellipse and serves the hair shell, while n
// follows the sculpted surface and serves the skin. front is positive on the face side and
// negative behind.
struct Vert {
    glm::vec3 p{0.0f}, smooth_n{0.0f, 1.0f, 0.0f}, n{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
    float front = 0.0f;
};

void push_vertex(engine::MeshData& d, glm::vec3 p, glm::vec3 n, glm::vec2 uv, float front) {
    d.positions.push_back(p);
    d.normals.push_back(n);
    d.uv.push_back(uv);
    // The red channel carries front, moved from -1..1 to 0..1, so 0.5 marks the sides of the head.
    d.colors.push_back({0.5f + 0.5f * front, 0.0f, 0.0f, 1.0f});
}

// One triangle wound so that it faces along `out` (clockwise seen from there, as the toolkit's are).
void tri(engine::MeshData& d, const Vert& a, Vert b, Vert c, glm::vec3 out, bool shell, glm::vec3 offset,
         const std::vector<glm::vec3>* shell_pos, int ia, int ib, int ic) {
    // With shell set, positions come from shell_pos by index, so that pointer must be valid then,
    // while uv and front still come from the grid points.
    glm::vec3 pa = shell ? (*shell_pos)[size_t(ia)] : a.p;
    glm::vec3 pb = shell ? (*shell_pos)[size_t(ib)] : b.p;
    glm::vec3 pc = shell ? (*shell_pos)[size_t(ic)] : c.p;
    glm::vec3 nb = shell ? b.smooth_n : b.n, nc = shell ? c.smooth_n : c.n;
    // A positive product means the corners run the wrong way for out. Position and normal are
    // swapped along with the vertex, since they were already copied out of it. b and c are
    // parameters by value, so the caller's grid is untouched.
    if (glm::dot(glm::cross(pb - pa, pc - pa), out) > 0.0f) {
        std::swap(b, c);
        std::swap(pb, pc);
        std::swap(nb, nc);
    }
    push_vertex(d, pa - offset, shell ? a.smooth_n : a.n, a.uv, a.front);
    push_vertex(d, pb - offset, nb, b.uv, b.front);
    push_vertex(d, pc - offset, nc, c.uv, c.front);
}

// The head's material: the face picture on "face" (a plain skin tone when the file is missing or broken).
std::shared_ptr<engine::Material> face_material() {
    // Built on the first call and shared afterwards, so head and jaw use one material and the
    // picture is decoded once.
    static std::shared_ptr<engine::Material> m = [] {
        auto mat = engine::Material::with_shader("face_head");
        engine::Image img;
        if (auto bytes =
                engine::read_file(engine::data_path("assets/textures/ram_face.png"), size_t(8) << 20))
            img = engine::decode_image(*bytes);
        // A file that cannot be read and one that cannot be decoded both leave the image empty and
        // end up here, with a single opaque pixel as the picture.
        if (img.empty()) {
            engine::log("world", "ram head: assets/textures/ram_face.png unreadable, a plain face");
            img.width = img.height = 1;
            img.rgba = {227, 162, 127, 255};
        }
        engine::Texture::Options o;
        o.mipmaps = true;
        mat->set_param("face", engine::Texture::from_image(std::move(img), o));
        return mat;
    }();
    return m;
}

}  // namespace

// Builds the grid in stages that depend on each other: lathed rows, bottom cap, normals, hair
// shell, then triangles split at the lip. Only the head is returned. The mouth point, the jaw
// hinge, the jaw mesh and both interior meshes are left in members, so they are valid only after
// this call.
std::shared_ptr<engine::Mesh> Datacenter::ram_head_mesh() {
    const float H = RAM_HEAD_W * 704.0f / 512.0f;
    std::vector<Vert> grid(size_t(ROWS) * (SEG + 1));
    std::vector<float> row_v(ROWS, 0.0f);
    auto at = [&](int i, int j) -> Vert& { return grid[size_t(i) * (SEG + 1) + size_t(j)]; };
    const float hw10 = face_hw(10), hw22 = face_hw(22);
    for (int i = 0; i < 46; ++i) {
        const float v = Datacenter::RAM_FACE_ROWS[size_t(i)].x;
        row_v[size_t(i)] = v;
        const float y = (0.5f - v) * H;
        float hw = (Datacenter::RAM_FACE_ROWS[size_t(i)].z - Datacenter::RAM_FACE_ROWS[size_t(i)].y) * 0.5f *
                   RAM_HEAD_W;
        float cx = ((Datacenter::RAM_FACE_ROWS[size_t(i)].y + Datacenter::RAM_FACE_ROWS[size_t(i)].z) * 0.5f -
                    0.5f) *
                   RAM_HEAD_W;
        // From here on hw is the half width at the front, hwb the one at the back, fw the basis
        // for depth and ds a scale on the front depth.
        float fw = face_hw(i), hwb = hw, ds = 1.0f;
        if (v > 0.8f) {
            // Below v 0.886 the picture's own outline is ignored and the rows keep the width of
            // row 39, which the next steps round off into a chin.
            if (v > 0.886f) {
                const glm::vec3 r = Datacenter::RAM_FACE_ROWS[39];
                hw = (r.z - r.y) * 0.5f * RAM_HEAD_W;
                cx = ((r.y + r.z) * 0.5f - 0.5f) * RAM_HEAD_W;
                fw = hwb = hw;
            }
            const float t = std::clamp((v - 0.8f) / 0.158f, 0.0f, 1.0f);
            // The power term stays 1 until t = 0.8 and then falls steeply. The last lathed row, v
            // = 0.954, has t of about 0.975 and keeps roughly 30 percent of its width. A row at v
            // 0.958 or beyond would get zero width, and the normal below divides by it.
            hw *= lerp(1.0f, 0.55f, smooth(0.0f, 1.0f, t)) *
                  pm::pow(std::clamp((1.0f - t) / 0.2f, 0.0f, 1.0f), 0.3f);
            ds = lerp(1.0f, 0.72f, smooth(0.4f, 1.0f, t));
            hwb *= lerp(1.0f, 0.72f, smooth(0.0f, 1.0f, t));
        }
        const float neck = smooth(0.945f, 0.99f, v);
        // In the lower half the depth is held at 92 percent of row 22's half width or more, so the
        // face does not sink back as the jaw narrows.
        const float m = v > 0.5f ? std::max(fw, 0.92f * hw22) : fw;
        const float df = m * lerp(0.82f, 0.45f, neck) * ds;
        const float db = 1.2f * fw * lerp(1.0f, 0.3f, smooth(0.6f, 0.95f, v));
        const float zoff = -0.35f * neck * hw10;
        // The nose grows slowly from v 0.47 to its peak of 0.26 at 0.69 and drops back to 0 by
        // 0.745. At v = 0.59 it is about 0.11. Like the other features it is a fraction of fw.
        float nose = 0.0f;
        if (v > 0.47f && v < 0.69f)
            nose = 0.26f * pm::pow((v - 0.47f) / 0.22f, 1.4f);
        else if (v >= 0.69f && v < 0.745f)
            nose = 0.26f * pm::pow(1.0f - (v - 0.69f) / 0.055f, 0.7f);
        const float brow = 0.05f * g(v, 0.445f, 0.025f), sockets = -0.05f * g(v, 0.51f, 0.03f);
        const float lips = 0.09f * g(v, 0.8f, 0.03f), chin = 0.05f * g(v, 0.905f, 0.03f);
        const float forehead = -0.06f * smooth(0.4f, 0.15f, v);
        for (int j = 0; j <= SEG; ++j) {
            // Taking j modulo SEG gives the last column exactly the angle of the first, so the
            // seam closes without a crack. Positive s is the face side.
            const float th = TAU * float(j % SEG) / float(SEG), s = pm::sin(th), c = pm::cos(th);
            // Front and back use different depths, yet both halves meet at the sides because s is
            // 0 there.
            float z = (s > 0.0f ? df : db) * s + zoff;
            if (s > 0.0f)
                z += fw * s *
                     (nose * g(c, 0.0f, 0.12f) + brow * g(c, 0.0f, 0.5f) +
                      sockets * g(std::abs(c), 0.33f, 0.14f) + lips * g(c, 0.0f, 0.3f) +
                      chin * g(c, 0.0f, 0.35f) + forehead);
            // The width blends from back to front over a range of s, which avoids a step at the
            // sides where the two differ.
            const float hx = lerp(hwb, hw, smooth(-0.3f, 0.4f, s));
            Vert& vt = at(i, j);
            vt.p = {cx + hx * c, y, z};
            vt.smooth_n = glm::normalize(glm::vec3(c / hx, 0.0f, s / (s > 0.0f ? df : db)));
            vt.uv = {0.5f + vt.p.x / RAM_HEAD_W, v};
            vt.front = s * (1.0f - smooth(0.95f, 0.985f, v));
        }
        // Rows 35 and 36, at v 0.807 and 0.818, both pass this test, and the later one sets the
        // final mouth point.
        if (std::abs(v - 0.81f) < 0.012f) ram_mouth = {cx, y, df + fw * lips};
    }
    glm::vec3 bc(0.0f);
    // The repeated last column is left out, as it would count one point twice and pull the centre
    // toward the seam.
    for (int j = 0; j < SEG; ++j) bc += at(45, j).p;
    bc /= float(SEG);
    // Five rings close the bottom as a quarter arc: the radius shrinks with the cosine while the
    // rings sink by up to 0.25. The fifth ring collapses to practically a point. The rings reuse
    // row 45's v and uv, and front reaches -1 from the second ring on.
    for (int k = 1; k <= 5; ++k) {
        const float a = float(k) / 5.0f * glm::half_pi<float>();
        row_v[size_t(45 + k)] = row_v[45];
        for (int j = 0; j <= SEG; ++j) {
            const Vert& src = at(45, j);
            Vert& vt = at(45 + k, j);
            const glm::vec3 r = src.p - bc;
            vt.p = bc + r * pm::cos(a) - glm::vec3(0.0f, 0.25f * pm::sin(a), 0.0f);
            const glm::vec3 sn = r * pm::cos(a) - glm::vec3(0.0f, pm::sin(a), 0.0f);
            vt.smooth_n = glm::length(sn) > 0.0f ? glm::normalize(sn) : glm::vec3(0, -1, 0);
            vt.uv = src.uv;
            vt.front = lerp(src.front, -1.0f, std::min(1.0f, float(k) / 2.0f));
        }
    }
    const glm::vec3 dome = bc + glm::vec3(0.0f, 0.6f, 0.0f);
    for (int i = 0; i < ROWS; ++i)
        for (int j = 0; j <= SEG; ++j) {
            // The normal comes from the neighbours on both sides, so all positions must be final
            // by now. Wrapping makes columns 0 and SEG use the same neighbours, which hides the
            // seam in the shading. Rows are clamped at both ends.
            const glm::vec3 tj = at(i, (j + 1) % SEG).p - at(i, (j + SEG - 1) % SEG).p;
            const glm::vec3 ti = at(std::min(i + 1, ROWS - 1), j).p - at(std::max(i - 1, 0), j).p;
            glm::vec3 n = glm::cross(tj, ti);
            Vert& vt = at(i, j);
            // Where neighbours coincide, as at the collapsed ring, the cross product has no
            // direction and the ellipse normal stands in.
            if (glm::length(n) < 1e-9f) {
                vt.n = vt.smooth_n;
            } else {
                n = glm::normalize(n);
                vt.n = glm::dot(n, vt.smooth_n) < 0.0f ? -n : n;
            }
        }
    std::vector<glm::vec3> shell(grid.size());
    std::vector<float> hair(grid.size());
    for (int i = 0; i < ROWS; ++i)
        for (int j = 0; j <= SEG; ++j) {
            const float th = TAU * float(j % SEG) / float(SEG), s = pm::sin(th), c = pm::cos(th);
            const float v = row_v[size_t(i)];
            // Height of the hairline by direction: v 0.27 at the middle of the face, 0.52 at the
            // sides, falling to 0.74 behind. Both branches give 0.52 at s = 0, so the line does
            // not jump. Hair reaches full weight 0.07 above it; at the front middle, v = 0.249
            // gives a weight of 0.3.
            const float line =
                s > 0.0f ? lerp(0.27f, 0.52f, c * c) : lerp(0.52f, 0.74f, std::min(1.0f, -3.0f * s));
            const float w = std::clamp((line - v) / 0.07f, 0.0f, 1.0f);
            // The clump pattern does not repeat after 48 columns, so the wrapped index is needed
            // to give both seam columns the same offset.
            const float jm = float(j % SEG);
            const float clump =
                0.5f + 0.5f * pm::sin(1.8f * jm + 1.9f * float(i)) * pm::cos(0.9f * jm - 2.3f * float(i));
            const float quiff = 0.6f * w * std::max(0.0f, s) * std::max(0.0f, 1.0f - v / 0.3f);
            const float off = 0.012f + w * (0.16f + 0.24f * clump) + 0.5f * quiff;
            const float push = 0.4f * w * std::max(0.0f, s) * smooth(0.32f, 0.1f, v) + 0.4f * quiff;
            const size_t k = size_t(i) * (SEG + 1) + size_t(j);
            shell[k] = at(i, j).p + at(i, j).smooth_n * off + glm::vec3(0.0f, 0.45f * quiff, push);
            hair[k] = w;
        }
    // RAM_LIP_V has to lie within 0.002 of a lathed row. If no row matched, lip would stay 0 and
    // the whole grid would go to the jaw.
    int lip = 0;
    for (int i = 0; i < 46; ++i)
        if (std::abs(row_v[size_t(i)] - RAM_LIP_V) <= 0.002f) lip = i;
    const float lip_y = (0.5f - RAM_LIP_V) * H;
    // The hinge must be set before the triangles are made, because jaw vertices are stored
    // relative to it. That lets the jaw swing open by a rotation about its own origin.
    _ram_jaw_hinge = {0.0f, lip_y + 0.25f, -0.15f * hw10};
    engine::MeshData head, jaw;
    for (int i = 0; i < ROWS - 1; ++i)
        for (int j = 0; j < SEG; ++j) {
            const int ia = i * (SEG + 1) + j, ib = ia + 1, ic = ib + SEG + 1, id = ia + SEG + 1;
            const Vert &a = grid[size_t(ia)], &b = grid[size_t(ib)], &c = grid[size_t(ic)],
                       &d = grid[size_t(id)];
            // The cap takes its outward direction from a point 0.6 above its centre, which points
            // down and out. The lathed rows average the ellipse normals of two opposite corners.
            const glm::vec3 out =
                i >= 45 ? glm::normalize(0.5f * (a.p + c.p) - dome) : glm::normalize(a.smooth_n + c.smooth_n);
            const bool in_jaw = i >= lip;
            engine::MeshData& m = in_jaw ? jaw : head;
            const glm::vec3 off = in_jaw ? _ram_jaw_hinge : glm::vec3(0.0f);
            tri(m, a, b, c, out, false, off, nullptr, ia, ib, ic);
            tri(m, a, c, d, out, false, off, nullptr, ia, ic, id);
            // Shell triangles are added where at least one corner has hair. Corners without any
            // still sit 0.012 outside the skin, so the hair's edge does not fall into it.
            if (hair[size_t(ia)] + hair[size_t(ib)] + hair[size_t(ic)] + hair[size_t(id)] > 0.0f) {
                tri(m, a, b, c, out, true, off, &shell, ia, ib, ic);
                tri(m, a, c, d, out, true, off, &shell, ia, ic, id);
            }
        }
    const glm::vec3 crown(0.0f, (0.5f - 0.021f) * H + 0.45f, -0.1f);
    Vert top;
    top.p = crown;
    top.n = top.smooth_n = {0, 1, 0};
    top.uv = {0.5f, 0.0f};
    // The crown point is not part of the grid, so it is appended to a copy of the shell positions
    // and addressed by the last index. The fan from the shell's first row to it closes the top,
    // which the lathed rows leave open.
    std::vector<glm::vec3> crown_shell = shell;
    crown_shell.push_back(crown);
    const int ct = int(crown_shell.size()) - 1;
    for (int j = 0; j < SEG; ++j)
        tri(head, grid[size_t(j)], grid[size_t(j + 1)], top, {0, 1, 0}, true, glm::vec3(0.0f), &crown_shell,
            j, j + 1, ct);

    auto mat = face_material();
    _ram_jaw_mesh = engine::Mesh::make();
    _ram_jaw_mesh->add_surface(std::move(jaw), mat);
    // ram_mouth was set while lathing, so this has to come after that loop.
    const float mw = 0.55f * face_hw(35), mz = ram_mouth.z;
    Batcher inner, jaw_inner;
    Place::sph(inner, 12, 8, {0.0f, lip_y - 0.05f, mz - 0.55f}, {mw, 0.45f, 0.6f}, world_rgb(0x2a0709));
    Place::box(inner, {0.0f, lip_y + 0.03f, mz - 0.16f}, {1.3f * mw, 0.1f, 0.16f}, world_rgb(0xf2efe6));
    // The lower bar and the tongue are shifted by the hinge like the jaw's vertices and so move
    // with it. The cavity and the upper bar stay in the head's frame.
    Place::box(jaw_inner, glm::vec3(0.0f, lip_y - 0.04f, mz - 0.18f) - _ram_jaw_hinge,
               {1.2f * mw, 0.09f, 0.14f}, world_rgb(0xf2efe6));
    Place::sph(jaw_inner, 10, 6, glm::vec3(0.0f, lip_y - 0.2f, mz - 0.45f) - _ram_jaw_hinge,
               {0.85f * mw, 0.12f, 0.45f}, world_rgb(0xc4545e));
    _ram_inner_mesh = inner.commit();
    _ram_jaw_inner = jaw_inner.commit();
    auto mesh = engine::Mesh::make();
    mesh->add_surface(std::move(head), mat);
    return mesh;
}
