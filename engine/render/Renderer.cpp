#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Node.h"
#include "engine/platform/Window.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

struct FrameBlock {  // std140 layout of the Frame uniform block
    glm::mat4 view, proj, view_proj, inv_view_proj, shadow;
    glm::vec4 cam_pos, ambient;
    glm::vec4 light_dir[4];
    glm::vec4 light_color[4];
    glm::vec4 shadow_params, env, misc;
};

struct Collected {
    std::vector<std::pair<VisualInstance3D*, glm::mat4>> visuals;
    std::vector<std::pair<DirectionalLight3D*, glm::mat4>> lights;
    std::vector<std::pair<Camera3D*, glm::mat4>> cameras;
    WorldEnvironment* env = nullptr;
    std::vector<RenderTarget*> targets;
};

void collect(Node* n, const glm::mat4& parent, Collected& c, bool is_root) {
    if (!is_root) {
        if (auto* rt = dynamic_cast<RenderTarget*>(n)) {
            c.targets.push_back(rt);
            return;
        }
    }
    if (!n->visible) return;
    glm::mat4 m = parent;
    if (auto* n3 = dynamic_cast<Node3D*>(n)) {
        m = parent * n3->local_transform();
        if (auto* v = dynamic_cast<VisualInstance3D*>(n3))
            c.visuals.emplace_back(v, m);
        else if (auto* cam = dynamic_cast<Camera3D*>(n3))
            c.cameras.emplace_back(cam, m);
        else if (auto* l = dynamic_cast<DirectionalLight3D*>(n3))
            c.lights.emplace_back(l, m);
    } else if (!c.env) {
        if (auto* we = dynamic_cast<WorldEnvironment*>(n)) c.env = we;
    }
    for (const auto& ch : n->children()) collect(ch.get(), m, c, false);
}

// Whether the world under n (not the worlds of nested targets) holds a camera.
bool holds_camera(const Node& n) {
    for (const auto& ch : n.children()) {
        if (dynamic_cast<const RenderTarget*>(ch.get())) continue;
        if (dynamic_cast<const Camera3D*>(ch.get()) || holds_camera(*ch)) return true;
    }
    return false;
}

// The world transform of n inside the world rooted at root (n itself included).
glm::mat4 world_of(const Node* n, const Node* root) {
    std::vector<const Node3D*> chain;
    for (const Node* p = n; p && p != root; p = p->parent())
        if (auto* q = dynamic_cast<const Node3D*>(p)) chain.push_back(q);
    glm::mat4 m(1.0f);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) m = m * (*it)->local_transform();
    return m;
}

struct DrawItem {
    Mesh* mesh;
    size_t surface;
    MultiMeshInstance3D* multi;
    const Material* mat;
    ShaderProgram* prog;
    glm::mat4 model;
    float depth;
    int priority;
    int instances;
};

const Material& default_material() {
    static Material m;
    return m;
}

glm::vec3 lin3(glm::vec4 srgb) {
    return glm::vec3(srgb_to_linear(srgb));
}

}  // namespace

struct Renderer::Impl {
    uint64_t serial = 0;
    GLuint ubo = 0, empty_vao = 0;
    GLuint shadow_fbo = 0, shadow_tex = 0;
    int shadow_size = 0;
    // Tracked state, valid within one view.
    ShaderProgram* prog = nullptr;
    const Material* mat = nullptr;
    GLuint vao = ~0u;
    int blend = -1, cull = -1, depth_test = -1, depth_write = -1;

    void ensure(uint64_t s) {
        if (serial == s) return;
        serial = s;
        glGenBuffers(1, &ubo);
        glBindBuffer(GL_UNIFORM_BUFFER, ubo);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
        glGenVertexArrays(1, &empty_vao);
        shadow_fbo = shadow_tex = unlit_shadow_tex = 0;
        shadow_size = 0;
    }
    void release() {
        if (serial && serial == Window::context_serial()) {
            glDeleteBuffers(1, &ubo);
            glDeleteVertexArrays(1, &empty_vao);
            if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
            if (shadow_tex) glDeleteTextures(1, &shadow_tex);
            if (unlit_shadow_tex) glDeleteTextures(1, &unlit_shadow_tex);
        }
        serial = 0;
    }
    void reset_state() {
        prog = nullptr;
        mat = nullptr;
        vao = ~0u;
        blend = cull = depth_test = depth_write = -1;
    }
    void upload_frame(const FrameBlock& f) {
        glBindBuffer(GL_UNIFORM_BUFFER, ubo);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameBlock), &f);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, ubo);
    }
    // Bound for the shadow sampler when nothing casts: a 1x1 comparing depth texture that reads as lit.
    // GL ES (WebGL 2) refuses a draw whose shadow sampler has no such texture, even an unread one.
    GLuint unlit_shadow_tex = 0;
    GLuint unshadowed() {
        if (unlit_shadow_tex) return unlit_shadow_tex;
        glGenTextures(1, &unlit_shadow_tex);
        glBindTexture(GL_TEXTURE_2D, unlit_shadow_tex);
        GLuint far = 0xffffffffu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &far);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        return unlit_shadow_tex;
    }
    bool ensure_shadow(int size) {
        size = std::clamp(size, 64, 8192);
        if (shadow_fbo && shadow_size == size) return true;
        if (shadow_fbo) {
            glDeleteFramebuffers(1, &shadow_fbo);
            glDeleteTextures(1, &shadow_tex);
        }
        shadow_size = size;
        glGenTextures(1, &shadow_tex);
        // On its own unit: left on unit 0 it would meet the albedo sampler of untextured draws, which GL ES
        // (WebGL 2) refuses for a comparing depth texture.
        glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
        glBindTexture(GL_TEXTURE_2D, shadow_tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadow_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!ok) {
            glDeleteFramebuffers(1, &shadow_fbo);
            glDeleteTextures(1, &shadow_tex);
            shadow_fbo = shadow_tex = 0;
        }
        return ok;
    }

    void set_blend(int b) {
        if (b == blend) return;
        blend = b;
        if (b == int(BlendMode::OPAQUE)) {
            glDisable(GL_BLEND);
        } else if (b == int(BlendMode::ALPHA)) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        }
    }
    void set_cull(int c) {
        if (c == cull) return;
        cull = c;
        if (c == int(CullMode::NONE)) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(c == int(CullMode::BACK) ? GL_BACK : GL_FRONT);
        }
    }
    void set_depth(bool test, bool write) {
        if (int(test) != depth_test) {
            depth_test = test;
            if (test)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
        }
        if (int(write) != depth_write) {
            depth_write = write;
            glDepthMask(write ? GL_TRUE : GL_FALSE);
        }
    }
    void bind_vao(GLuint v) {
        if (v == vao) return;
        vao = v;
        glBindVertexArray(v);
    }

    void apply_material(const Material& m, ShaderProgram* p) {
        if (p != prog) {
            p->use();
            prog = p;
            mat = nullptr;
        }
        set_blend(int(m.blend));
        set_cull(int(m.cull));
        set_depth(m.depth_test, m.depth_write && !m.transparent());
        if (&m == mat) return;
        mat = &m;
        const ShaderProgram::Std& L = p->std_locations();
        if (L.albedo >= 0) glUniform4fv(L.albedo, 1, glm::value_ptr(srgb_to_linear(m.albedo)));
        glm::ivec4 flags(m.vertex_color ? 1 : 0, m.unshaded ? 1 : 0, m.albedo_texture ? 1 : 0, 0);
        if (L.flags >= 0) glUniform4iv(L.flags, 1, glm::value_ptr(flags));
        if (L.alpha_scissor >= 0) glUniform1f(L.alpha_scissor, m.alpha_scissor);
        if (L.billboard >= 0) glUniform1i(L.billboard, int(m.billboard));
        if (m.albedo_texture) m.albedo_texture->bind(UNIT_ALBEDO);
        int unit = 1;
        for (const auto& [name, v] : m.params) p->set(p->location(name), v, &unit);
    }

    // A VAO for surface i of the instanced node: the mesh's vertices plus the instance buffer.
    GLuint instanced_vao(MultiMeshInstance3D& mm, Mesh& mesh, size_t i, uint64_t s) {
        Mesh::Surface& surf = mesh.surface_gpu(i);
        if (mm.vao_serial != s) {
            mm.vaos.clear();
            mm.vao_vbos.clear();
            mm.vao_serial = s;
        }
        if (mm.vaos.size() <= i) {
            mm.vaos.resize(i + 1, 0);
            mm.vao_vbos.resize(i + 1, 0);
        }
        GLuint ivbo = mm.instance_vbo(s);
        if (mm.vaos[i] && mm.vao_vbos[i] == surf.vbo) return mm.vaos[i];
        if (!mm.vaos[i]) glGenVertexArrays(1, &mm.vaos[i]);
        mm.vao_vbos[i] = surf.vbo;
        glBindVertexArray(mm.vaos[i]);
        vao = mm.vaos[i];
        glBindBuffer(GL_ARRAY_BUFFER, surf.vbo);
        Mesh::setup_attributes(surf.layout);
        glBindBuffer(GL_ARRAY_BUFFER, ivbo);
        const GLsizei st = MultiMeshInstance3D::kInstanceStride;
        for (int k = 0; k < 5; ++k) {
            GLuint a = GLuint(ATTR_INST0 + k);
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(size_t(16 * k)));
            glVertexAttribDivisor(a, 1);
        }
        return mm.vaos[i];
    }
};

Renderer& Renderer::get() {
    static Renderer r;
    return r;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() {
    impl_->release();
}

void Renderer::reset_stats() {
    stats_ = RenderStats();
    stats_.vertex_bytes = Mesh::total_gpu_bytes();
    stats_.mesh_count = Mesh::total_gpu_meshes();
}

void Renderer::render_frame(Node* root, glm::ivec2 size, glm::vec4 clear_color) {
    reset_stats();
    if (!root) return;
    auto t0 = std::chrono::steady_clock::now();
    int q = -1;
    if (measure_time) {
        if (!queries_[0]) glGenQueries(2 * QUERIES, queries_);
        q = query_next_;
        query_next_ = (query_next_ + 1) % QUERIES;
        // The oldest pair of time stamps, taken QUERIES frames ago: read only when both are there.
        if (query_used_[q]) {
            GLint ready = 0;
            glGetQueryObjectiv(queries_[2 * q + 1], GL_QUERY_RESULT_AVAILABLE, &ready);
            if (ready) {
                GLuint64 a = 0, b = 0;
                glGetQueryObjectui64v(queries_[2 * q], GL_QUERY_RESULT, &a);
                glGetQueryObjectui64v(queries_[2 * q + 1], GL_QUERY_RESULT, &b);
                if (b >= a) gpu_ms_ = double(b - a) / 1.0e6;
            }
        }
        glQueryCounter(queries_[2 * q], GL_TIMESTAMP);
        query_used_[q] = true;
    }
    // Render targets first (nested ones before the world that shows them), then the window's view.
    std::vector<RenderTarget*> pending;
    {
        Collected c;
        collect(root, glm::mat4(1.0f), c, true);
        pending = c.targets;
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        RenderTarget* rt = pending[i];
        Collected inner;
        collect(rt, glm::mat4(1.0f), inner, true);
        for (RenderTarget* t : inner.targets) pending.push_back(t);
        if (pending.size() > 256) break;
    }
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        RenderTarget* rt = *it;
        if (rt->update == UpdateMode::DISABLED) continue;
        render_target(*rt);
        if (rt->update == UpdateMode::ONCE) rt->update = UpdateMode::DISABLED;
    }
    ViewSettings v;
    v.size = size;
    v.clear_color = clear_color;
    render_view(root, v);
    stats_.vertex_bytes = Mesh::total_gpu_bytes();
    stats_.mesh_count = Mesh::total_gpu_meshes();
    if (q >= 0) {
        glQueryCounter(queries_[2 * q + 1], GL_TIMESTAMP);
        cpu_ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
}

void Renderer::render_target(RenderTarget& rt) {
    // A target without a camera draws only its overlays: it needs no depth buffer (a screen-sized one is
    // megabytes).
    if (!Window::context_alive() || !rt.prepare(rt.camera.get() || holds_camera(rt))) return;
    ViewSettings v;
    v.size = glm::clamp(rt.size, glm::ivec2(1), glm::ivec2(8192));
    v.framebuffer = rt.draw_fbo();
    v.transparent = rt.transparent;
    v.clear_color = rt.clear_color;
    v.fallback_env = rt.environment;
    v.camera = rt.camera.get();
    render_view(&rt, v);
    if (!rt.overlays.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, rt.draw_fbo());
        glViewport(0, 0, v.size.x, v.size.y);
        auto overlays = rt.overlays;
        for (auto& fn : overlays)
            if (fn) fn(rt);
    }
    rt.resolve();
    rt.count_frame();
}

void Renderer::render_view(Node* root, const ViewSettings& view) {
    uint64_t serial = Window::context_serial();
    if (!root || !serial || view.size.x <= 0 || view.size.y <= 0) return;
    Impl& I = *impl_;
    I.ensure(serial);
    I.reset_state();
    recorded_ = RecordedView{};

    Collected c;
    collect(root, glm::mat4(1.0f), c, true);

    // Camera: explicit, else the first current one, else the first one.
    Camera3D* cam = view.camera;
    glm::mat4 cam_world(1.0f);
    if (cam) {
        cam_world = world_of(cam, root);
    } else {
        for (auto& [cc, m] : c.cameras)
            if (cc->current) {
                cam = cc;
                cam_world = m;
                break;
            }
        if (!cam && !c.cameras.empty()) {
            cam = c.cameras.front().first;
            cam_world = c.cameras.front().second;
        }
    }

    std::shared_ptr<Environment> env_ptr = c.env ? c.env->environment : view.fallback_env;
    static const Environment kNoEnv;
    const Environment& env = env_ptr ? *env_ptr : kNoEnv;

    glBindFramebuffer(GL_FRAMEBUFFER, view.framebuffer);
    glViewport(0, 0, view.size.x, view.size.y);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    if (!view.keep_contents) {
        glm::vec4 clear = view.transparent ? glm::vec4(0.0f) : view.clear_color;
        if (env.background == Background::COLOR) clear = env.background_color;
        glClearColor(clear.r, clear.g, clear.b, clear.a);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    if (!cam) return;

    float aspect = float(view.size.x) / float(view.size.y);
    // Orthonormal camera frame (scale ignored), as Camera3D::view_matrix does.
    glm::vec3 cz = glm::normalize(glm::vec3(cam_world[2]));
    glm::vec3 cx = glm::normalize(glm::cross(glm::vec3(cam_world[1]), cz));
    glm::vec3 cy = glm::cross(cz, cx);
    glm::mat4 cw(glm::vec4(cx, 0), glm::vec4(cy, 0), glm::vec4(cz, 0), cam_world[3]);
    glm::mat4 V = glm::inverse(cw);
    glm::mat4 P = cam->projection_matrix(aspect);
    glm::mat4 VP = P * V;
    glm::vec3 eye(cam_world[3]);
    glm::vec3 fwd = -cz;
    Frustum fr = Frustum::from_matrix(VP);

    FrameBlock fb{};
    fb.view = V;
    fb.proj = P;
    fb.view_proj = VP;
    fb.inv_view_proj = glm::inverse(VP);
    fb.cam_pos = glm::vec4(eye, cam->projection == Projection::ORTHOGONAL ? 1.0f : 0.0f);
    fb.ambient = glm::vec4(lin3(env.ambient_color) * env.ambient_energy, 1.0f);
    fb.env = glm::vec4(env.exposure, env.brightness, env.contrast, env.saturation);
    int nlights = 0;
    DirectionalLight3D* shadow_light = nullptr;
    glm::vec3 shadow_dir(0, -1, 0);
    for (auto& [l, m] : c.lights) {
        if (nlights >= 4) break;
        if (!(l->layers & cam->cull_mask)) continue;
        glm::vec3 z(m[2]);
        float len = glm::length(z);
        glm::vec3 d = len > 0 ? -z / len : glm::vec3(0, -1, 0);
        bool sh = l->shadow && !shadow_light;
        if (sh) {
            shadow_light = l;
            shadow_dir = d;
        }
        fb.light_dir[nlights] = glm::vec4(d, 0.0f);
        fb.light_color[nlights] = glm::vec4(lin3(l->color) * l->energy, sh ? 1.0f : 0.0f);
        ++nlights;
    }
    fb.misc = glm::vec4(float(nlights), env.adjustment_enabled ? 1.0f : 0.0f, float(time), 0.0f);

    // Draw list.
    std::vector<DrawItem> opaque, transp;
    std::vector<std::pair<VisualInstance3D*, glm::mat4>> casters;
    ShaderProgram* standard = ShaderProgram::get("standard").get();
    if (!standard->ready()) return;
    for (auto& [v, m] : c.visuals) {
        if (!(v->layers & cam->cull_mask)) continue;
        AABB box = v->local_aabb();
        if (!box.valid) continue;
        AABB wb = box.transformed(m);
        if (v->cast_shadow) casters.emplace_back(v, m);
        if (!fr.intersects(wb)) {
            ++stats_.culled;
            continue;
        }
        ++stats_.objects;
        Mesh* mesh = nullptr;
        MultiMeshInstance3D* multi = nullptr;
        glm::mat4 model = m;
        int instances = 1;
        const Material* forced = v->material_override.get();
        if (auto* mi = dynamic_cast<MeshInstance3D*>(v)) {
            mesh = mi->mesh.get();
        } else if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(v)) {
            mesh = mm->mesh.get();
            multi = mm;
            instances = mm->drawn_count();
            if (instances <= 0) continue;
        } else if (auto* sp = dynamic_cast<Sprite3D*>(v)) {
            mesh = Sprite3D::unit_quad().get();
            forced = sp->material().get();
            model = m * glm::translate(glm::mat4(1.0f), glm::vec3(sp->offset, 0.0f)) *
                    glm::scale(glm::mat4(1.0f), glm::vec3(sp->size, 1.0f));
        }
        if (!mesh) continue;
        float depth = glm::dot(wb.center() - eye, fwd);
        for (size_t i = 0; i < mesh->surface_count(); ++i) {
            const Material* mat = forced ? forced : mesh->surface_material(i).get();
            if (!mat) mat = &default_material();
            ShaderProgram* prog = mat->shader && mat->shader->ready() ? mat->shader.get() : standard;
            DrawItem d{mesh, i, multi, mat, prog, model, depth, mat->render_priority, instances};
            (mat->transparent() ? transp : opaque).push_back(d);
        }
    }
    std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        if (a.prog != b.prog) return a.prog < b.prog;
        if (a.mat != b.mat) return a.mat < b.mat;
        return a.depth < b.depth;
    });
    std::stable_sort(transp.begin(), transp.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        return a.depth > b.depth;
    });

    // Generic attribute values for inputs a VAO leaves off: no uv, identity instance, white.
    glVertexAttrib2f(ATTR_UV, 0, 0);
    glVertexAttrib2f(ATTR_UV2, 0, 0);
    glVertexAttrib4f(ATTR_INST0, 1, 0, 0, 0);
    glVertexAttrib4f(ATTR_INST1, 0, 1, 0, 0);
    glVertexAttrib4f(ATTR_INST2, 0, 0, 1, 0);
    glVertexAttrib4f(ATTR_INST_COLOR, 1, 1, 1, 1);
    glVertexAttrib4f(ATTR_INST_CUSTOM, 0, 0, 0, 0);
    glFrontFace(GL_CW);

    auto draw = [&](const DrawItem& d, ShaderProgram* prog, bool count) {
        Mesh::Surface& s = d.mesh->surface_gpu(d.surface);
        if (!s.vao || s.gpu_vertices == 0) return;
        GLuint vao = d.multi ? I.instanced_vao(*d.multi, *d.mesh, d.surface, serial) : s.vao;
        I.bind_vao(vao);
        int lm = prog->std_locations().model;
        if (lm >= 0) glUniformMatrix4fv(lm, 1, GL_FALSE, glm::value_ptr(d.model));
        int lc = prog->std_locations().color_scale;
        if (lc >= 0) glUniform1f(lc, s.layout.col_packed ? VertexLayout::kColourRange : 1.0f);
        GLenum mode = s.primitive == Primitive::LINES ? GL_LINES : GL_TRIANGLES;
        if (d.multi)
            glDrawArraysInstanced(mode, 0, s.gpu_vertices, d.instances);
        else
            glDrawArrays(mode, 0, s.gpu_vertices);
        if (record_draws)
            recorded_.draws.push_back(
                {vao, mode, s.gpu_vertices, d.multi ? d.instances : 0, !count, d.model});
        if (count) {
            ++stats_.draw_calls;
            if (mode == GL_TRIANGLES) stats_.triangles += int64_t(s.gpu_vertices / 3) * d.instances;
        } else {
            ++stats_.shadow_draw_calls;
        }
    };
    for (auto* list : {&opaque, &transp})
        for (auto& d : *list) d.mesh->upload();
    for (auto& [v, m] : casters) {
        if (auto* mi = dynamic_cast<MeshInstance3D*>(v)) {
            if (mi->mesh) mi->mesh->upload();
        } else if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(v)) {
            if (mm->mesh) mm->mesh->upload();
        }
    }

    // Shadow map of the first shadowed light, fitted around the view up to the light's shadow distance.
    bool shadows = false;
    if (shadow_light && I.ensure_shadow(shadow_map_size)) {
        float dist = std::clamp(shadow_light->shadow_max_distance, 0.1f, cam->far);
        glm::mat4 inv = glm::inverse(VP);
        glm::vec3 corners[8];
        int k = 0;
        for (int x = -1; x <= 1; x += 2)
            for (int y = -1; y <= 1; y += 2) {
                glm::vec4 a = inv * glm::vec4(x, y, -1, 1), b = inv * glm::vec4(x, y, 1, 1);
                glm::vec3 pa = glm::vec3(a) / a.w, pb = glm::vec3(b) / b.w;
                float da = glm::dot(pa - eye, fwd), db = glm::dot(pb - eye, fwd);
                float t = db > da ? std::clamp((dist - da) / (db - da), 0.0f, 1.0f) : 1.0f;
                corners[k++] = pa;
                corners[k++] = pa + (pb - pa) * t;
            }
        glm::vec3 centre(0.0f);
        for (auto& p : corners) centre += p * 0.125f;
        float radius = 0.0f;
        for (auto& p : corners) radius = std::max(radius, glm::length(p - centre));
        radius = std::max(radius, 0.5f);
        glm::vec3 up = std::abs(shadow_dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        glm::mat4 rot = glm::lookAt(glm::vec3(0.0f), shadow_dir, up);
        float texel = 2.0f * radius / float(I.shadow_size);
        glm::vec3 cl = glm::vec3(rot * glm::vec4(centre, 1.0f));
        cl.x = std::floor(cl.x / texel) * texel;
        cl.y = std::floor(cl.y / texel) * texel;
        centre = glm::vec3(glm::inverse(rot) * glm::vec4(cl, 1.0f));
        const float pad = 100.0f;  // casters this far beyond the fitted sphere toward the light still count
        glm::mat4 LV = glm::lookAt(centre - shadow_dir * (radius + pad), centre, up);
        glm::mat4 LP = glm::ortho(-radius, radius, -radius, radius, 0.01f, 2.0f * radius + pad);
        glm::mat4 LVP = LP * LV;
        Frustum lf = Frustum::from_matrix(LVP);

        FrameBlock sb = fb;
        sb.view = LV;
        sb.proj = LP;
        sb.view_proj = LVP;
        I.upload_frame(sb);
        if (record_draws) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&sb);
            recorded_.shadow_frame.assign(bytes, bytes + sizeof sb);
            recorded_.shadow_size = I.shadow_size;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, I.shadow_fbo);
        glViewport(0, 0, I.shadow_size, I.shadow_size);
        glClear(GL_DEPTH_BUFFER_BIT);
        I.set_blend(int(BlendMode::OPAQUE));
        I.set_cull(int(CullMode::NONE));
        I.set_depth(true, true);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        ShaderProgram* depth = ShaderProgram::get("depth").get();
        if (depth->use()) {
            I.prog = depth;
            for (auto& [v, m] : casters) {
                if (!lf.intersects(v->local_aabb().transformed(m))) continue;
                Mesh* mesh = nullptr;
                MultiMeshInstance3D* multi = nullptr;
                int n = 1;
                if (auto* mi = dynamic_cast<MeshInstance3D*>(v)) {
                    mesh = mi->mesh.get();
                } else if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(v)) {
                    mesh = mm->mesh.get();
                    multi = mm;
                    n = mm->drawn_count();
                }
                if (!mesh || n <= 0) continue;
                for (size_t i = 0; i < mesh->surface_count(); ++i) {
                    const Material* mat =
                        v->material_override ? v->material_override.get() : mesh->surface_material(i).get();
                    if (mat && (mat->transparent() || mat->unshaded)) continue;
                    draw(DrawItem{mesh, i, multi, mat, depth, m, 0, 0, n}, depth, false);
                }
            }
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        const glm::mat4 bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f);
        fb.shadow = bias * LVP;
        fb.shadow_params =
            glm::vec4(std::clamp(shadow_light->shadow_opacity, 0.0f, 1.0f),
                      std::max(shadow_light->shadow_blur, 0.0f) / float(I.shadow_size), texel * 1.5f, 1.0f);
        shadows = true;
        glBindFramebuffer(GL_FRAMEBUFFER, view.framebuffer);
        glViewport(0, 0, view.size.x, view.size.y);
        I.mat = nullptr;
    }
    I.upload_frame(fb);
    if (record_draws) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&fb);
        recorded_.frame.assign(bytes, bytes + sizeof fb);
    }
    glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
    glBindTexture(GL_TEXTURE_2D, shadows ? I.shadow_tex : I.unshadowed());

    if (env.background == Background::SKY && !view.keep_contents) {
        ShaderProgram* sky = ShaderProgram::get("sky").get();
        if (sky->use()) {
            I.prog = sky;
            I.set_blend(int(BlendMode::OPAQUE));
            I.set_cull(int(CullMode::NONE));
            I.set_depth(false, false);
            glUniform3fv(sky->location("u_sky_top"), 1, glm::value_ptr(lin3(env.sky.top)));
            glUniform3fv(sky->location("u_sky_horizon"), 1, glm::value_ptr(lin3(env.sky.horizon)));
            glUniform3fv(sky->location("u_ground_bottom"), 1, glm::value_ptr(lin3(env.sky.ground_bottom)));
            glUniform3fv(sky->location("u_ground_horizon"), 1, glm::value_ptr(lin3(env.sky.ground_horizon)));
            glUniform2f(sky->location("u_curves"), env.sky.curve, env.sky.ground_curve);
            I.bind_vao(I.empty_vao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats_.draw_calls;
        }
    }

    for (auto* list : {&opaque, &transp})
        for (const auto& d : *list) {
            I.apply_material(*d.mat, d.prog);
            draw(d, d.prog, true);
        }

    // Leave neutral state for whoever draws next (2D layers).
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE0);
    I.reset_state();
}

}  // namespace engine
