/*
 * Resolves node transforms up the parent chain and derives from them the instance buffers, bounds,
 * view matrices, picking rays and light directions used for drawing. A node's local matrix comes
 * from its fields or from one stored matrix, and global results are recomputed on each call rather
 * than cached. Instance setters only raise dirty flags; the bounds and the GL buffer catch up when
 * next asked for. GL names are paired with a context serial, so names from a lost context are
 * neither reused nor deleted.
 */
#include "engine/render/Node3D.h"

#include <epoxy/gl.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/platform/Window.h"
#include "engine/render/Texture.h"

namespace engine {

// --- Node3D ---

glm::mat4 Node3D::local_transform() const {
    return use_matrix_ ? matrix_ : compose_transform(position, rotation, scale);
}

// Position mirrors the matrix's translation so that readers of the field stay right. Rotation and
// scale keep their old values, which count again once clear_matrix() or look_at() drops the
// matrix.
void Node3D::set_local_transform(const glm::mat4& m) {
    matrix_ = m;
    use_matrix_ = true;
    position = glm::vec3(m[3]);
}

// Climbs past plain nodes to the nearest Node3D ancestor, whose own global transform recursively
// covers the rest. With no such ancestor the result is the identity.
glm::mat4 Node3D::parent_global_transform() const {
    glm::mat4 m(1.0f);
    for (Node* p = parent(); p; p = p->parent())
        if (auto* n = dynamic_cast<Node3D*>(p)) return n->global_transform();
    return m;
}

glm::mat4 Node3D::global_transform() const {
    return parent_global_transform() * local_transform();
}

// Takes the world point back into parent space: under a parent moved by (10, 0, 0), p = (12, 0, 0)
// stores (2, 0, 0). The parent transform must be invertible, so no zero scale above this node.
void Node3D::set_global_position(glm::vec3 p) {
    glm::mat4 inv = glm::inverse(parent_global_transform());
    glm::vec3 local = glm::vec3(inv * glm::vec4(p, 1.0f));
    // In matrix mode only the translation column changes, which keeps the stored rotation, scale
    // and shear.
    if (use_matrix_) matrix_[3] = glm::vec4(local, 1.0f);
    position = local;
}

void Node3D::look_at(glm::vec3 target) {
    glm::vec3 d = target - global_position();
    float len = glm::length(d);
    if (len < 1e-9f) return;
    d /= len;
    use_matrix_ = false;
    // Rounding can leave d.y just past 1, where asin gives NaN, hence the clamp. For d = (1, 0, 0)
    // the pitch is 0 and the yaw is -90 degrees, which turns -z onto +x.
    rotation = glm::vec3(std::asin(glm::clamp(d.y, -1.0f, 1.0f)), std::atan2(-d.x, -d.z), 0.0f);
}

// --- MultiMeshInstance3D ---

MultiMeshInstance3D::~MultiMeshInstance3D() {
    // Names are deleted only under the context that made them: in a newer context the same number
    // may belong to another object. The VAOs carry their own serial because they are filled from
    // outside this class.
    if (serial_ && serial_ == Window::context_serial() && vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_serial && vao_serial == Window::context_serial() && !vaos.empty())
        glDeleteVertexArrays(GLsizei(vaos.size()), vaos.data());
}

void MultiMeshInstance3D::set_instance_count(int n) {
    // Existing instances survive a resize; added ones start with an identity transform, white
    // colour and zero custom values. A negative count empties the set.
    instances_.resize(size_t(std::max(n, 0)));
    aabb_dirty_ = gpu_dirty_ = true;
}

void MultiMeshInstance3D::set_instance(int i, const Instance& v) {
    if (i < 0 || size_t(i) >= instances_.size()) return;
    instances_[size_t(i)] = v;
    aabb_dirty_ = gpu_dirty_ = true;
}

void MultiMeshInstance3D::set_transform(int i, const glm::mat4& t) {
    if (i < 0 || size_t(i) >= instances_.size()) return;
    instances_[size_t(i)].transform = t;
    aabb_dirty_ = gpu_dirty_ = true;
}

void MultiMeshInstance3D::set_color(int i, glm::vec4 c) {
    if (i < 0 || size_t(i) >= instances_.size()) return;
    instances_[size_t(i)].color = c;
    // Bounds depend on transforms alone, so a colour or custom change leaves the cached box valid.
    gpu_dirty_ = true;
}

void MultiMeshInstance3D::set_custom(int i, glm::vec4 c) {
    if (i < 0 || size_t(i) >= instances_.size()) return;
    instances_[size_t(i)].custom = c;
    gpu_dirty_ = true;
}

// An index out of range yields a shared default instance. The reference into the array holds only
// until the instance count changes.
const MultiMeshInstance3D::Instance& MultiMeshInstance3D::instance(int i) const {
    static const Instance none;
    if (i < 0 || size_t(i) >= instances_.size()) return none;
    return instances_[size_t(i)];
}

int MultiMeshInstance3D::drawn_count() const {
    int n = int(instances_.size());
    return visible_count < 0 ? n : std::min(visible_count, n);
}

// Merges the mesh's box under every instance transform, including instances past visible_count,
// and keeps the result until a transform or the count changes.
AABB MultiMeshInstance3D::local_aabb() const {
    if (!mesh) return {};
    if (aabb_dirty_) {
        aabb_ = AABB();
        AABB m = mesh->aabb();
        for (const auto& in : instances_) aabb_.merge(m.transformed(in.transform));
        aabb_dirty_ = false;
    }
    return aabb_;
}

// Needs a current context matching serial, and leaves the buffer bound to GL_ARRAY_BUFFER even
// when nothing is uploaded. After a context change the old name is forgotten and the capacity
// zeroed, which forces a fresh allocation and a full upload.
uint32_t MultiMeshInstance3D::instance_vbo(uint64_t serial) {
    if (serial_ != serial) {
        vbo_ = 0;
        vbo_capacity_ = 0;
        gpu_dirty_ = true;
    }
    if (!vbo_) {
        glGenBuffers(1, &vbo_);
        serial_ = serial;
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    if (gpu_dirty_) {
        gpu_dirty_ = false;
        // Sets that change every frame (coins popping, pets) write through one buffer kept for the run: no
        // allocation a frame. GL runs on the main thread alone.
        static std::vector<float> data;
        data.resize(instances_.size() * (kInstanceStride / 4));
        float* p = data.data();
        for (const auto& in : instances_) {
            const glm::mat4& t = in.transform;
            // glm stores columns, so t[c][r] writes the top three rows, each ending in a
            // translation component; the fourth row of an affine matrix is constant and left out.
            // That makes 12 + 4 + 4 = 20 floats, the 80 bytes of kInstanceStride.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) *p++ = t[c][r];
            for (int k = 0; k < 4; ++k) *p++ = in.color[k];
            for (int k = 0; k < 4; ++k) *p++ = in.custom[k];
        }
        size_t bytes = data.size() * sizeof(float);
        // Storage only grows: after 100 instances (8000 bytes), 60 instances rewrite the first
        // 4800 bytes in place.
        if (bytes > vbo_capacity_) {
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data.data(), GL_DYNAMIC_DRAW);
            vbo_capacity_ = bytes;
        } else if (bytes > 0) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data.data());
        }
    }
    return vbo_;
}

// --- Sprite3D ---

Sprite3D::Sprite3D() {
    cast_shadow = false;
}

AABB Sprite3D::local_aabb() const {
    AABB b;
    // A billboard turns toward the camera: bound it by the sphere around the quad.
    float r = glm::length(glm::vec3(size * 0.5f + glm::abs(offset), 0.0f));
    if (billboard == Billboard::OFF) {
        b.expand(glm::vec3(offset - size * 0.5f, 0.0f));
        b.expand(glm::vec3(offset + size * 0.5f, 0.0f));
    } else {
        // The radius reaches the quad's farthest corner: size (2, 2) with offset (1, 0) gives the
        // length of (2, 1), about 2.24.
        b.expand(glm::vec3(-r));
        b.expand(glm::vec3(r));
    }
    return b;
}

// Rewrites one Material object on every call, so its holders see field changes, while direct edits
// to the properties set here are lost at the next call.
std::shared_ptr<Material> Sprite3D::material() {
    if (!mat_) mat_ = Material::make();
    Material& m = *mat_;
    m.albedo = modulate;
    m.vertex_color = false;
    m.unshaded = !shaded;
    m.albedo_texture = texture;
    m.alpha_scissor = alpha_scissor;
    m.blend = alpha_scissor >= 0.0f ? BlendMode::OPAQUE : BlendMode::ALPHA;
    m.cull = double_sided ? CullMode::NONE : CullMode::BACK;
    m.depth_test = depth_test;
    m.billboard = billboard;
    m.render_priority = render_priority;
    m.receive_shadows = shaded;
    return mat_;
}

std::shared_ptr<Mesh> Sprite3D::unit_quad() {
    // Built once and shared by all sprites, so it must not be altered for one of them. Size,
    // offset and material are left to the sprite.
    static std::shared_ptr<Mesh> q = [] {
        MeshData d;
        // Unit quad in the x-y plane facing +z, clockwise seen from +z; uv (0,0) at the top left.
        glm::vec3 tl(-0.5f, 0.5f, 0), tr(0.5f, 0.5f, 0), br(0.5f, -0.5f, 0), bl(-0.5f, -0.5f, 0);
        d.positions = {tl, tr, br, tl, br, bl};
        d.normals.assign(6, glm::vec3(0, 0, 1));
        d.colors.assign(6, glm::vec4(1.0f));
        d.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        auto m = Mesh::make();
        m->add_surface(std::move(d), nullptr);
        return m;
    }();
    return q;
}

// --- Camera3D ---

glm::mat4 Camera3D::view_matrix() const {
    glm::mat4 g = global_transform();
    // Cameras ignore scale: orthonormalise the basis.
    glm::vec3 z = glm::normalize(glm::vec3(g[2]));
    glm::vec3 x = glm::normalize(glm::cross(glm::vec3(g[1]), z));
    // The cross product of two perpendicular unit vectors is already unit length. Taking z first
    // keeps the viewing direction exact; a sheared basis only shifts x and y.
    glm::vec3 y = glm::cross(z, x);
    glm::mat4 w(1.0f);
    w[0] = glm::vec4(x, 0);
    w[1] = glm::vec4(y, 0);
    w[2] = glm::vec4(z, 0);
    w[3] = g[3];
    return glm::inverse(w);
}

glm::mat4 Camera3D::projection_matrix(float aspect) const {
    // Written as a negation so that NaN falls back to 1 as well. The next line keeps the far plane
    // beyond the near one, since the projection divides by their difference.
    if (!(aspect > 0.0f)) aspect = 1.0f;
    float n = std::max(near, 1e-4f), f = std::max(far, n * 1.001f);
    if (projection == Projection::ORTHOGONAL) {
        float h = size * 0.5f, w = h * aspect;
        return glm::ortho(-w, w, -h, h, n, f);
    }
    return glm::perspective(glm::radians(glm::clamp(fov, 1.0f, 179.0f)), aspect, n, f);
}

glm::vec3 Camera3D::forward() const {
    return -glm::normalize(glm::vec3(global_transform()[2]));
}

glm::vec2 Camera3D::project(glm::vec3 world, glm::vec2 vp) const {
    glm::vec4 c = projection_matrix(vp.y > 0 ? vp.x / vp.y : 1.0f) * view_matrix() * glm::vec4(world, 1.0f);
    if (std::abs(c.w) < 1e-12f) c.w = 1e-12f;
    glm::vec2 ndc = glm::vec2(c) / c.w;
    return {(ndc.x * 0.5f + 0.5f) * vp.x, (0.5f - ndc.y * 0.5f) * vp.y};
}

bool Camera3D::is_position_behind(glm::vec3 world) const {
    glm::mat4 g = global_transform();
    glm::vec3 eye(g[3]);
    return glm::dot(world - eye, forward()) < near;
}

glm::vec3 Camera3D::project_ray_origin(glm::vec2 s, glm::vec2 vp) const {
    glm::mat4 inv = glm::inverse(projection_matrix(vp.y > 0 ? vp.x / vp.y : 1.0f) * view_matrix());
    glm::vec2 ndc{s.x / std::max(vp.x, 1.0f) * 2.0f - 1.0f, 1.0f - s.y / std::max(vp.y, 1.0f) * 2.0f};
    // Depth -1 is the near plane in GL clip space. Under an orthogonal projection this origin
    // moves with the pixel while the direction stays the same.
    glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
    return glm::vec3(a) / a.w;
}

glm::vec3 Camera3D::project_ray_normal(glm::vec2 s, glm::vec2 vp) const {
    glm::mat4 inv = glm::inverse(projection_matrix(vp.y > 0 ? vp.x / vp.y : 1.0f) * view_matrix());
    glm::vec2 ndc{s.x / std::max(vp.x, 1.0f) * 2.0f - 1.0f, 1.0f - s.y / std::max(vp.y, 1.0f) * 2.0f};
    glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
    // Subtracting the near-plane point from the far-plane point gives the direction for both
    // projection kinds; each must be divided by its own w first.
    return glm::normalize(glm::vec3(b) / b.w - glm::vec3(a) / a.w);
}

// --- DirectionalLight3D ---

glm::vec3 DirectionalLight3D::direction() const {
    glm::vec3 z(global_transform()[2]);
    float l = glm::length(z);
    // A zero-scaled node has no direction, so its light falls straight down.
    return l > 0 ? -z / l : glm::vec3(0, -1, 0);
}

}  // namespace engine
