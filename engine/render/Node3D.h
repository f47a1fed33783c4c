#pragma once
// The 3D scene graph: transforms, drawables, cameras, lights and the environment node.
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Environment.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Types.h"

namespace engine {

class Texture;

// A node with a place in 3D. The local transform is position, rotation (radians, applied about z, then x,
// then y) and scale, unless a whole matrix was set. Plain Node parents pass transforms through unchanged.
class Node3D : public Node {
public:
    using Node::Node;

    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};
    glm::vec3 scale{1.0f};
    // Render layers this node is drawn on (bit mask; cameras draw the nodes sharing a bit with their mask).
    uint32_t layers = 1;

    glm::mat4 local_transform() const;
    void set_local_transform(const glm::mat4& m);  // kept as a matrix until position/rotation are set again
    void clear_matrix() { use_matrix_ = false; }
    glm::mat4 global_transform() const;
    glm::vec3 global_position() const { return glm::vec3(global_transform()[3]); }
    void set_global_position(glm::vec3 p);
    // Turns (yaw and pitch, no roll) so that -z points at target; nothing when target is the position.
    void look_at(glm::vec3 target);
    // The transform parent space -> world of this node's parent chain.
    glm::mat4 parent_global_transform() const;

private:
    bool use_matrix_ = false;
    glm::mat4 matrix_{1.0f};
};

enum class ShadowCasting { OFF, ON };

// Something the renderer draws: bounds, shadow casting and a whole-object material override.
class VisualInstance3D : public Node3D {
public:
    using Node3D::Node3D;
    bool cast_shadow = true;
    // Used instead of every surface's own material when set.
    std::shared_ptr<Material> material_override;
    // How far (world units) the program may move a vertex from where the transform puts it (a coin that
    // turns and bobs): culling widens the bounds by this.
    float cull_margin = 0.0f;
    virtual AABB local_aabb() const = 0;
};

class MeshInstance3D : public VisualInstance3D {
public:
    MeshInstance3D() = default;
    explicit MeshInstance3D(std::shared_ptr<Mesh> m) : mesh(std::move(m)) {}
    std::shared_ptr<Mesh> mesh;
    AABB local_aabb() const override { return mesh ? mesh->aabb() : AABB(); }
};

// One mesh drawn many times in a single call: per instance a transform, a colour (linear, multiplied
// into the vertex colour) and four custom floats for the program (a_inst_custom).
class MultiMeshInstance3D : public VisualInstance3D {
public:
    struct Instance {
        glm::mat4 transform{1.0f};
        glm::vec4 color{1.0f};
        glm::vec4 custom{0.0f};
    };
    MultiMeshInstance3D() = default;
    ~MultiMeshInstance3D() override;

    std::shared_ptr<Mesh> mesh;
    // Drawn instead of mesh when every instance is farther from the camera than far_distance: fewer faces
    // for what shows only a few pixels across.
    std::shared_ptr<Mesh> far_mesh;
    float far_distance = INFINITY;
    // Drawn into the shadow map instead of mesh when set: fewer faces for a shape the map only blurs.
    std::shared_ptr<Mesh> shadow_mesh;
    Mesh* shadow_caster() const { return shadow_mesh ? shadow_mesh.get() : mesh.get(); }
    // Instances beyond visible_count are not drawn (-1: all).
    int visible_count = -1;

    void set_instance_count(int n);
    int instance_count() const { return int(instances_.size()); }
    void set_instance(int i, const Instance& v);
    void set_transform(int i, const glm::mat4& t);
    void set_color(int i, glm::vec4 c);
    void set_custom(int i, glm::vec4 c);
    const Instance& instance(int i) const;
    int drawn_count() const;
    AABB local_aabb() const override;

    // GPU side, for the renderer.
    uint32_t instance_vbo(uint64_t serial);
    std::vector<uint32_t> vaos;
    std::vector<uint32_t> vao_vbos;  // the mesh vbo each VAO was made for
    uint64_t vao_serial = 0;
    // Whether the set lay hidden behind the window's last view (the renderer then tests it before drawing).
    bool occluded = false;
    static constexpr int kInstanceStride = 80;  // 3 x vec4 rows, vec4 colour, vec4 custom

private:
    std::vector<Instance> instances_;
    mutable AABB aabb_;
    mutable bool aabb_dirty_ = true;
    bool gpu_dirty_ = true;
    uint32_t vbo_ = 0;
    uint64_t serial_ = 0;
    size_t vbo_capacity_ = 0;
};

// A textured quad (billboard by default) for labels and sprites: unshaded, casting no shadow. size in
// metres; the quad's centre is at offset (metres) from the node.
class Sprite3D : public VisualInstance3D {
public:
    Sprite3D();
    std::shared_ptr<Texture> texture;
    glm::vec2 size{1.0f};
    glm::vec2 offset{0.0f};
    glm::vec4 modulate{1.0f};  // sRGB
    Billboard billboard = Billboard::FACING;
    bool depth_test = true;
    bool double_sided = true;
    bool shaded = false;
    float alpha_scissor = -1.0f;
    int render_priority = 0;
    AABB local_aabb() const override;
    // The material the sprite draws with (rebuilt when the fields above changed).
    std::shared_ptr<Material> material();
    static std::shared_ptr<Mesh> unit_quad();

private:
    std::shared_ptr<Material> mat_;
};

enum class Projection { PERSPECTIVE, ORTHOGONAL };

class Camera3D : public Node3D {
public:
    using Node3D::Node3D;
    Projection projection = Projection::PERSPECTIVE;
    float fov = 75.0f;   // vertical, degrees
    float size = 10.0f;  // orthogonal: the vertical extent in metres
    float near = 0.05f;
    float far = 4000.0f;
    uint32_t cull_mask = 0xFFFFFFFFu;
    // The view's camera is the first current camera in its scene (else the first camera found).
    bool current = false;

    glm::mat4 view_matrix() const;
    glm::mat4 projection_matrix(float aspect) const;
    glm::vec3 forward() const;  // -z of the global basis
    // Screen pixels (origin top left) of a world point in a view of the given size.
    glm::vec2 project(glm::vec3 world, glm::vec2 viewport) const;
    // True when the point is not in front of the camera (behind the near plane).
    bool is_position_behind(glm::vec3 world) const;
    // A ray through a screen point: its origin (on the near plane) and unit direction.
    glm::vec3 project_ray_origin(glm::vec2 screen, glm::vec2 viewport) const;
    glm::vec3 project_ray_normal(glm::vec2 screen, glm::vec2 viewport) const;
};

// A sun: parallel light travelling along the node's -z. At most four per view; the first with shadow on
// gets the shadow map.
class DirectionalLight3D : public Node3D {
public:
    using Node3D::Node3D;
    glm::vec4 color{1.0f};  // sRGB
    float energy = 1.0f;
    bool shadow = false;
    float shadow_opacity = 1.0f;
    float shadow_blur = 1.0f;
    float shadow_max_distance = 100.0f;
    glm::vec3 direction() const;
};

class WorldEnvironment : public Node {
public:
    using Node::Node;
    std::shared_ptr<Environment> environment = Environment::make();
};

}  // namespace engine
