/*
 * Keeps a mesh as surfaces of plain vertex arrays and turns them into packed GPU buffers.
 * add_surface trims the arrays and measures bounds; upload picks a layout, orders opaque
 * triangles, packs the vertices and creates the GL objects for surfaces marked dirty. release
 * undoes that and marks the surface dirty again. Buffers belong to the context whose serial they
 * carry, and process-wide totals follow each upload and release. With array keeping off, the
 * arrays are dropped once uploaded, so such a surface cannot be uploaded again.
 */
#include "engine/render/Mesh.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstring>
#include <glm/gtc/packing.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"

namespace engine {

namespace {
// Raised in upload and lowered in release by the surface's own gpu_bytes, so the two must stay
// paired.
int64_t g_gpu_bytes = 0;
int g_gpu_meshes = 0;
bool g_keep_arrays = true;
bool g_warned_freed = false;
// surface_data returns a reference, so an index out of range needs an object that outlives the
// call.
const MeshData kEmpty;

// 65504 is the largest finite half float. Larger values and infinities are held there, and NaN
// becomes 0, so no vertex carries a non-finite half.
uint16_t half(float x) {
    if (!std::isfinite(x)) x = std::isnan(x) ? 0.0f : (x > 0 ? 65504.0f : -65504.0f);
    x = std::fmax(-65504.0f, std::fmin(65504.0f, x));
    return glm::packHalf1x16(x);
}

// True when some coordinate would move by more than 1/2048 as a half float.
bool needs_full_precision(const std::vector<glm::vec2>& uv) {
    // Halves between 1 and 2 are 1/1024 apart, so rounding stays within the limit. Between 2 and 4
    // they are 1/512 apart: 3.001 becomes about 3.00195, off by more than 1/2048, and the whole
    // set goes to full floats.
    for (const auto& v : uv)
        for (float x : {v.x, v.y})
            if (std::isfinite(x) && std::fabs(glm::unpackHalf1x16(half(x)) - x) > 1.0f / 2048.0f) return true;
    return false;
}

// Colours the packed format carries: channels within 0 to kColourRange, alpha exactly 0 or 1.
bool colours_pack(const std::vector<glm::vec4>& cols) {
    for (const auto& c : cols) {
        // Written as a negated range test so that a NaN channel also fails.
        for (int k = 0; k < 3; ++k)
            if (!(c[k] >= 0.0f && c[k] <= VertexLayout::kColourRange)) return false;
        if (c.a != 0.0f && c.a != 1.0f) return false;
    }
    return true;
}

// A normal with a non-finite part becomes straight up; the clamp keeps the rest within the signed
// range of ten bits per axis.
uint32_t pack_normal(glm::vec3 n) {
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) n = glm::vec3(0, 1, 0);
    n = glm::clamp(n, glm::vec3(-1.0f), glm::vec3(1.0f));
    return glm::packSnorm3x10_1x2(glm::vec4(n, 0.0f));
}
}  // namespace

// An optional array counts when it has exactly one entry per position. A second uv set that is all
// zero is left out and costs no bytes.
VertexLayout vertex_layout_for(const MeshData& d) {
    VertexLayout l;
    size_t n = d.positions.size();
    l.has_uv = n > 0 && d.uv.size() == n;
    if (n > 0 && d.uv2.size() == n)
        for (const auto& v : d.uv2)
            if (v.x != 0.0f || v.y != 0.0f) {
                l.has_uv2 = true;
                break;
            }
    l.uv_full = l.has_uv && needs_full_precision(d.uv);
    l.uv2_full = l.has_uv2 && needs_full_precision(d.uv2);
    l.col_packed = d.colors.size() != n || colours_pack(d.colors);  // missing colours are white
    // A full pair takes 8 bytes and a half pair 4, so full uv with half uv2 adds 12 to
    // uv_offset().
    l.stride = l.uv_offset() + (l.has_uv ? (l.uv_full ? 8 : 4) : 0) + (l.has_uv2 ? (l.uv2_full ? 8 : 4) : 0);
    return l;
}

// l must come from vertex_layout_for on the same data: its has_uv and has_uv2 flags are what make
// the uv reads below stay in range. order lists source triangles in drawing order, and one of the
// wrong length is ignored.
std::vector<uint8_t> pack_vertices(const MeshData& d, const VertexLayout& l,
                                   const std::vector<uint32_t>* order) {
    size_t n = d.positions.size();
    std::vector<uint8_t> out(n * size_t(l.stride));
    bool has_n = d.normals.size() == n, has_c = d.colors.size() == n;
    if (order && order->size() * 3 != n) order = nullptr;
    for (size_t o = 0; o < n; ++o) {
        uint8_t* p = out.data() + o * size_t(l.stride);
        // With order {2, 0, 1}, output vertex 4 is corner 1 of output triangle 1, which is source
        // triangle 0, so i is 1.
        const size_t i = order ? 3 * size_t((*order)[o / 3]) + o % 3 : o;
        glm::vec3 pos = d.positions[i];
        std::memcpy(p, &pos, 12);
        glm::vec3 nor;
        if (has_n) {
            nor = d.normals[i];
        } else {
            // Clockwise seen from outside: the outward normal is opposite to (b - a) x (c - a).
            size_t t = i - i % 3;
            // For a = (0,0,0), b = (1,0,0), c = (0,1,0) the cross product is (0,0,1) and the
            // normal (0,0,-1). The triangle is found from the source index, so reordering does not
            // change it.
            glm::vec3 c = t + 2 < n ? -glm::cross(d.positions[t + 1] - d.positions[t],
                                                  d.positions[t + 2] - d.positions[t])
                                    : glm::vec3(0, 1, 0);
            // A triangle without area has no direction to normalise; dividing by its length would
            // give NaN.
            float len = glm::length(c);
            nor = len > 1e-12f ? c / len : glm::vec3(0, 1, 0);
        }
        uint32_t pn = pack_normal(nor);
        std::memcpy(p + 12, &pn, 4);
        glm::vec4 col = has_c ? d.colors[i] : glm::vec4(1.0f);
        if (l.col_packed) {
            // Scaled down so that kColourRange lands on 1, the top of the unsigned normalised
            // format.
            const glm::vec4 q(glm::vec3(col) / VertexLayout::kColourRange, col.a);
            const uint32_t pc = glm::packUnorm3x10_1x2(glm::clamp(q, 0.0f, 1.0f));
            std::memcpy(p + 16, &pc, 4);
        } else {
            uint16_t hc[4] = {half(col.r), half(col.g), half(col.b), half(col.a)};
            std::memcpy(p + 16, hc, 8);
        }
        int off = l.uv_offset();
        // Moves off past what it wrote, so uv2 follows uv directly. setup_attributes computes the
        // same offsets and must change along with this.
        auto put_uv = [&](glm::vec2 v, bool full) {
            if (full) {
                std::memcpy(p + off, &v, 8);
                off += 8;
            } else {
                uint16_t h[2] = {half(v.x), half(v.y)};
                std::memcpy(p + off, h, 4);
                off += 4;
            }
        };
        if (l.has_uv) put_uv(d.uv[i], l.uv_full);
        if (l.has_uv2) put_uv(d.uv2[i], l.uv2_full);
    }
    return out;
}

Mesh::~Mesh() {
    for (auto& s : surfaces_) release(s);
}

// Returns a surface to its state before upload, leaving arrays, material and bounds alone. The
// totals drop even when the context is gone, since the buffers went with it.
void Mesh::release(Surface& s) {
    if (s.vbo || s.vao) {
        // Ids from an earlier context could name other objects in the present one. Without a
        // context the serial is 0, which no uploaded surface carries.
        if (s.serial == Window::context_serial()) {
            glDeleteBuffers(1, &s.vbo);
            glDeleteVertexArrays(1, &s.vao);
            if (s.depth_vao) {
                glDeleteVertexArrays(1, &s.depth_vao);
                const GLuint b[2] = {s.depth_vbo, s.depth_ibo};
                glDeleteBuffers(2, b);
            }
        }
        g_gpu_bytes -= s.gpu_bytes;
        --g_gpu_meshes;
    }
    s.vao = s.vbo = 0;
    s.depth_vao = s.depth_vbo = s.depth_ibo = 0;
    s.depth_index_size = 0;
    s.gpu_bytes = 0;
    s.gpu_vertices = 0;
    s.clusters.clear();
    s.dirty = true;
}

// Leftover vertices that do not fill a primitive are cut: 7 positions give 6 for triangles, and 5
// give 4 for lines. Longer attribute arrays are cut to the same length so they still match;
// shorter ones stay short and the layout treats them as absent.
void Mesh::add_surface(MeshData data, std::shared_ptr<Material> material, Primitive p) {
    Surface s;
    size_t unit = p == Primitive::LINES ? 2 : 3;
    size_t n = data.positions.size() / unit * unit;
    data.positions.resize(n);
    if (data.normals.size() > n) data.normals.resize(n);
    if (data.colors.size() > n) data.colors.resize(n);
    if (data.uv.size() > n) data.uv.resize(n);
    if (data.uv2.size() > n) data.uv2.resize(n);
    for (const auto& v : data.positions) s.aabb.expand(v);
    s.vertices = int64_t(n);
    s.data = std::move(data);
    s.material = std::move(material);
    s.primitive = p;
    surfaces_.push_back(std::move(s));
    aabb_.merge(surfaces_.back().aabb);
    // When arrays are not to be kept, uploading at once frees them before the next surface is
    // added.
    if (!g_keep_arrays && Window::context_alive()) upload();
}

const MeshData& Mesh::surface_data(size_t i) const {
    return i < surfaces_.size() ? surfaces_[i].data : kEmpty;
}

void Mesh::set_surface_data(size_t i, MeshData data) {
    if (i >= surfaces_.size()) return;
    release(surfaces_[i]);
    // Through add_surface for the same trimming and bounds.
    Mesh scratch;
    // The material and primitive survive release, so the new surface takes them over. This call
    // may already upload the data into scratch.
    scratch.add_surface(std::move(data), surfaces_[i].material, surfaces_[i].primitive);
    surfaces_[i] = std::move(scratch.surfaces_[0]);
    // Moving copies plain ids, so the moved-from surface can still hold them. Emptying the list
    // before scratch is destroyed stops ~Mesh from releasing buffers that now belong here.
    scratch.surfaces_.clear();
    recompute_aabb();
}

std::shared_ptr<Material> Mesh::surface_material(size_t i) const {
    return i < surfaces_.size() ? surfaces_[i].material : nullptr;
}

void Mesh::set_surface_material(size_t i, std::shared_ptr<Material> m) {
    if (i < surfaces_.size()) surfaces_[i].material = std::move(m);
}

Primitive Mesh::surface_primitive(size_t i) const {
    return i < surfaces_.size() ? surfaces_[i].primitive : Primitive::TRIANGLES;
}

void Mesh::clear() {
    for (auto& s : surfaces_) release(s);
    surfaces_.clear();
    aabb_ = AABB();
}

// Merging can only grow a box, so replacing a surface means starting again from an empty one.
void Mesh::recompute_aabb() {
    aabb_ = AABB();
    for (const auto& s : surfaces_) aabb_.merge(s.aabb);
}

int64_t Mesh::triangle_count() const {
    int64_t n = 0;
    for (const auto& s : surfaces_)
        if (s.primitive == Primitive::TRIANGLES) n += s.vertices / 3;
    return n;
}

int64_t Mesh::vertex_count() const {
    int64_t n = 0;
    for (const auto& s : surfaces_) n += s.vertices;
    return n;
}

int64_t Mesh::vertex_bytes() const {
    int64_t n = 0;
    for (const auto& s : surfaces_)
        n += s.vertices * (s.arrays_freed ? s.layout.stride : vertex_layout_for(s.data).stride);
    return n;
}

// Applies to uploads from now on: a surface already on the GPU keeps its arrays until it is
// uploaded again.
void Mesh::set_keep_arrays(bool keep) {
    g_keep_arrays = keep;
}

bool Mesh::keeps_arrays() {
    return g_keep_arrays;
}

// Does nothing without a context, and skips clean surfaces, so repeated calls cost little.
void Mesh::upload() {
    uint64_t serial = Window::context_serial();
    if (!serial) return;
    for (auto& s : surfaces_) {
        if (s.vao && s.serial != serial) release(s);  // made under a context that is gone
        if (!s.dirty) continue;
        // Cleared before the early exits, so an empty or freed surface is not tried again on each
        // call.
        s.dirty = false;
        if (s.arrays_freed) {
            if (!g_warned_freed)
                log("render",
                    "a mesh whose arrays were freed after upload cannot be uploaded to a new context");
            g_warned_freed = true;
            continue;
        }
        if (s.data.positions.empty()) continue;
        s.layout = vertex_layout_for(s.data);
        // Left empty, it means the source order.
        std::vector<uint32_t> order;
        // Blended surfaces keep their triangle order, which is their drawing order.
        const bool opaque_triangles =
            s.primitive == Primitive::TRIANGLES && !(s.material && s.material->transparent());
        // The distinct positions, found once for the spatial order's pieces and the depth-only copy.
        const bool depth_copy = opaque_triangles && s.data.positions.size() >= DEPTH_STREAM_VERTICES &&
                                Renderer::get().tuning().depth_stream;
        std::vector<uint32_t> corner;
        std::vector<glm::vec3> corners;
        // corner[i] is the index in corners of vertex i's position.
        if (depth_copy) corners = SpatialOrder::distinct_positions(s.data.positions, corner);
        if (opaque_triangles)
            order = SpatialOrder::triangles(s.data, s.clusters, depth_copy ? &corner : nullptr);
        std::vector<uint8_t> bytes = pack_vertices(s.data, s.layout, order.empty() ? nullptr : &order);
        glGenVertexArrays(1, &s.vao);
        glGenBuffers(1, &s.vbo);
        // Remembered so that release can tell whether these ids still belong to the live context.
        s.serial = serial;
        glBindVertexArray(s.vao);
        glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STATIC_DRAW);
        // The attribute pointers record the bound buffer in the bound vertex array, so both must
        // be bound by now.
        setup_attributes(s.layout);
        glBindVertexArray(0);
        s.gpu_bytes = int64_t(bytes.size());
        s.gpu_vertices = int(s.data.positions.size());
        // Has to run before the arrays are freed below, because it reads the position count from
        // them.
        if (depth_copy) s.gpu_bytes += upload_depth_stream(s, corners, corner, order);
        g_gpu_bytes += s.gpu_bytes;
        ++g_gpu_meshes;
        if (!g_keep_arrays) {
            s.data = MeshData();
            s.arrays_freed = true;
        }
    }
}

// Builds an indexed copy with positions alone, in the same triangle order as the main buffer, and
// returns its size in bytes. Two triangles sharing an edge have 6 vertices but 4 distinct
// positions: 48 bytes of positions and 12 of indices.
int64_t Mesh::upload_depth_stream(Surface& s, const std::vector<glm::vec3>& corners,
                                  const std::vector<uint32_t>& corner, const std::vector<uint32_t>& order) {
    // Renumbered in the uploaded order, as they are first used there.
    const size_t n = s.data.positions.size();
    const bool reordered = !order.empty() && order.size() * 3 == n;  // as pack_vertices has it
    constexpr uint32_t NONE = ~0u;
    std::vector<uint32_t> renumber(corners.size(), NONE), index(n);
    std::vector<glm::vec3> used;
    used.reserve(corners.size());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = corner[reordered ? 3 * size_t(order[i / 3]) + i % 3 : i];
        // Numbers go out at first use: corners 3, 1, 0, 3 become 0, 1, 2, 0. Positions used close
        // together thus lie close together in the buffer.
        if (renumber[c] == NONE) {
            renumber[c] = uint32_t(used.size());
            used.push_back(corners[c]);
        }
        index[i] = renumber[c];
    }
    // 65536 positions are numbered 0 to 65535, the last count that fits 16-bit indices.
    s.depth_index_size = used.size() <= 65536 ? 2 : 4;
    GLuint b[2];
    glGenVertexArrays(1, &s.depth_vao);
    glGenBuffers(2, b);
    s.depth_vbo = b[0];
    s.depth_ibo = b[1];
    glBindVertexArray(s.depth_vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.depth_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(used.size() * sizeof(glm::vec3)), used.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(ATTR_POSITION);
    glVertexAttribPointer(ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
    // The index buffer binding is part of the vertex array, so it is made while depth_vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.depth_ibo);
    int64_t index_bytes = int64_t(index.size()) * s.depth_index_size;
    if (s.depth_index_size == 2) {
        const std::vector<uint16_t> narrow(index.begin(), index.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(index_bytes), narrow.data(), GL_STATIC_DRAW);
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(index_bytes), index.data(), GL_STATIC_DRAW);
    }
    glBindVertexArray(0);
    return int64_t(used.size() * sizeof(glm::vec3)) + index_bytes;
}

// Describes the bytes as pack_vertices writes them: position at 0, normal at 12, colour at 16,
// then the uv sets. Expects the target vertex array and buffer to be bound.
void Mesh::setup_attributes(const VertexLayout& l) {
    GLsizei st = l.stride;
    glEnableVertexAttribArray(ATTR_POSITION);
    glVertexAttribPointer(ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(ATTR_NORMAL);
    // GL accepts this packed type with four components, so the unused two-bit one is declared too.
    glVertexAttribPointer(ATTR_NORMAL, 4, GL_INT_2_10_10_10_REV, GL_TRUE, st, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(ATTR_COLOR);
    if (l.col_packed)
        glVertexAttribPointer(ATTR_COLOR, 4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_TRUE, st,
                              reinterpret_cast<void*>(16));
    else
        glVertexAttribPointer(ATTR_COLOR, 4, GL_HALF_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(16));
    size_t off = size_t(l.uv_offset());
    if (l.has_uv) {
        glEnableVertexAttribArray(ATTR_UV);
        glVertexAttribPointer(ATTR_UV, 2, l.uv_full ? GL_FLOAT : GL_HALF_FLOAT, GL_FALSE, st,
                              reinterpret_cast<void*>(off));
        off += l.uv_full ? 8 : 4;
    }
    if (l.has_uv2) {
        glEnableVertexAttribArray(ATTR_UV2);
        glVertexAttribPointer(ATTR_UV2, 2, l.uv2_full ? GL_FLOAT : GL_HALF_FLOAT, GL_FALSE, st,
                              reinterpret_cast<void*>(off));
    }
}

// Includes the depth-only copies.
int64_t Mesh::total_gpu_bytes() {
    return g_gpu_bytes;
}
// Counts uploaded surfaces, so a mesh with three of them adds 3.
int Mesh::total_gpu_meshes() {
    return g_gpu_meshes;
}

}  // namespace engine
