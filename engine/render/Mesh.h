#pragma once
// A GPU mesh: surfaces of non-indexed vertex arrays (engine::MeshData), each with a material. Built and
// inspected without a GPU; the vertex buffers are packed and uploaded on first draw, or as soon as a surface
// is added when meshes do not keep their arrays (set_keep_arrays).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/MeshData.h"
#include "engine/render/SpatialOrder.h"
#include "engine/render/Types.h"

namespace engine {

enum class Primitive { TRIANGLES, LINES };

// The packed vertex: position float3 (12 bytes), normal as signed 10-10-10-2 (4), colour, then uv and uv2
// only when the surface has them (uv2 counts as absent when all zero): half2 (4), or float2 (8) for a set
// that half floats would not carry to within 1/2048 (coordinates running past a few units). The colour is
// unsigned 10-10-10-2 of colour / kColourRange (4 bytes) when every colour of the surface has its channels
// within 0 to kColourRange and an alpha of exactly 0 or 1 (the opaque scenery, most of the vertex memory;
// the shaders' a_color scales it back by the draw's u_color_scale), else half4 (8), which keeps brighter
// colours and fractional alpha.
struct VertexLayout {
    int stride = 0;
    bool has_uv = false;
    bool has_uv2 = false;
    bool uv_full = false;
    bool uv2_full = false;
    bool col_packed = false;
    static constexpr int kBase = 24, kPackedBase = 20;
    // Facet shading brightens faces by up to a few percent, so packed colours run a little past one.
    static constexpr float kColourRange = 1.25f;
    int uv_offset() const { return col_packed ? kPackedBase : kBase; }
};
VertexLayout vertex_layout_for(const MeshData& d);
// The interleaved bytes of d in layout l (missing normals become flat face normals, missing colours white);
// with an order, triangle i of the bytes is triangle order[i] of d.
std::vector<uint8_t> pack_vertices(const MeshData& d, const VertexLayout& l,
                                   const std::vector<uint32_t>* order = nullptr);

class Mesh {
public:
    struct Surface {
        MeshData data;
        std::shared_ptr<Material> material;
        Primitive primitive = Primitive::TRIANGLES;
        AABB aabb;
        int64_t vertices = 0;  // data's count, kept when the arrays are freed
        bool arrays_freed = false;
        // GPU side
        uint32_t vao = 0, vbo = 0;
        uint64_t serial = 0;
        bool dirty = true;
        VertexLayout layout;
        int64_t gpu_bytes = 0;
        int gpu_vertices = 0;
        // Runs of the uploaded vertices by ground cell (SpatialOrder); empty: drawn whole.
        std::vector<MeshCluster> clusters;
        // Per cell: whether it lay hidden behind the window's last view (the renderer then tests it before
        // drawing it). A guess only: a cell is drawn whenever the view's depth does not hide it.
        std::vector<uint8_t> occluded;
        // For depth-only passes, when the renderer's tuning asks for it: each distinct position once and an
        // index per uploaded vertex (index i stands for vertex i, so the runs above hold for it too).
        uint32_t depth_vao = 0, depth_vbo = 0, depth_ibo = 0;
        int depth_index_size = 0;  // bytes: 2 or 4
    };

    static std::shared_ptr<Mesh> make() { return std::make_shared<Mesh>(); }
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Appends a surface; its vertex count is cut to a multiple of 3 (2 for lines).
    void add_surface(MeshData data, std::shared_ptr<Material> material, Primitive p = Primitive::TRIANGLES);
    size_t surface_count() const { return surfaces_.size(); }
    const MeshData& surface_data(size_t i) const;
    void set_surface_data(size_t i, MeshData data);
    std::shared_ptr<Material> surface_material(size_t i) const;
    void set_surface_material(size_t i, std::shared_ptr<Material> m);
    Primitive surface_primitive(size_t i) const;
    void clear();

    AABB aabb() const { return aabb_; }
    int64_t triangle_count() const;
    int64_t vertex_count() const;
    // Bytes the packed vertices take (on the GPU once uploaded).
    int64_t vertex_bytes() const;

    // Uploads dirty surfaces; needs a current context.
    void upload();
    // Whether meshes keep their vertex arrays once their GL buffers hold them. On by default: builders, tests
    // and tools read the arrays back (the world's digest hashes them). A program that only draws turns it off
    // before it builds anything: every surface added while a context is current is then packed, uploaded and
    // its arrays freed at once, so a world's arrays never pile up beside its GL buffers. Counts, bounds and
    // the layout stay; surface_data() is empty for a freed surface, which cannot be uploaded again under a
    // later context.
    static void set_keep_arrays(bool keep);
    static bool keeps_arrays();
    bool surface_arrays_freed(size_t i) const { return i < surfaces_.size() && surfaces_[i].arrays_freed; }
    Surface& surface_gpu(size_t i) { return surfaces_[i]; }

    // Points the vertex inputs at the bound array buffer in layout l (instance inputs untouched).
    static void setup_attributes(const VertexLayout& l);

    // Across all meshes alive: uploaded vertex bytes and meshes with GPU buffers.
    static int64_t total_gpu_bytes();
    static int total_gpu_meshes();

    // Surfaces of fewer vertices get no copy for depth-only passes.
    static constexpr size_t DEPTH_STREAM_VERTICES = 96;

private:
    void release(Surface& s);
    // The depth-only copy of s in the uploaded order (order as SpatialOrder gave it), from the distinct
    // positions of its arrays and each vertex's index among them; its bytes.
    static int64_t upload_depth_stream(Surface& s, const std::vector<glm::vec3>& corners,
                                       const std::vector<uint32_t>& corner,
                                       const std::vector<uint32_t>& order);
    void recompute_aabb();
    std::vector<Surface> surfaces_;
    AABB aabb_;
};

}  // namespace engine
