#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "engine/core/Node.h"
#include "engine/platform/Window.h"
#include "engine/render/DepthTiles.h"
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
    // Emptied for the next view; the lists keep their storage, so a steady frame allocates nothing.
    void clear() {
        visuals.clear();
        lights.clear();
        cameras.clear();
        env = nullptr;
        targets.clear();
    }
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
    glm::mat4 m(1.0f);
    for (const Node* p = n; p && p != root; p = p->parent())
        if (auto* q = dynamic_cast<const Node3D*>(p)) m = q->local_transform() * m;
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
    int order = 0;  // place in the list before sorting: equal keys keep it
    // A cut-out surface whose depth the pre-pass laid: its main pass shades with this program where the
    // depth is equal.
    ShaderProgram* laid = nullptr;
    VisualInstance3D* node = nullptr;
};

// A cell of a large mesh (cluster >= 0) or an instanced set (-1) of the window's main pass, tested against
// the view's depth once the rest of the opaque surfaces are drawn.
struct OcclusionTest {
    uint32_t item;  // index in the opaque list
    int cluster;
    int first, count;  // the run of vertices, as the pass would draw it
    glm::ivec4 rect;
    float nearest;
    bool waiting;  // not drawn yet: hidden in the last view
};

struct Caster {
    VisualInstance3D* node;
    glm::mat4 model;
    AABB box;  // world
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
    glm::ivec2 shadow_dims{0};
    // Lists of the view being drawn, kept from frame to frame.
    Collected col, inner;
    std::vector<RenderTarget*> pending;
    std::vector<DrawItem> opaque, transp;
    std::vector<Caster> casters;
    std::vector<GLint> firsts;
    std::vector<GLsizei> counts;
    std::vector<const void*> offsets;  // of indexed runs, in bytes
    // Tracked state, valid within one view.
    ShaderProgram* prog = nullptr;
    bool prog_instanced = true;
    const Material* mat = nullptr;
    GLuint vao = ~0u;
    int blend = -1, cull = -1, depth_test = -1, depth_write = -1;
    Renderer::Tuning driver_tuning;
    uint64_t tuning_serial = 0;  // the context driver_tuning was read from
    int64_t unflushed = 0;       // triangles submitted since the last flush
    // Occlusion tests of the window's view: while on, each frame reads the depth back; while off, one frame
    // in Tuning::occlusion_probe_frames looks whether turning them on would pay.
    std::vector<OcclusionTest> tests;
    std::vector<float> depth_read;
    DepthTiles tiles;
    bool occlusion_on = false;
    int occlusion_probe_in = 0;

    void ensure(uint64_t s) {
        if (serial == s) return;
        serial = s;
        glGenBuffers(1, &ubo);
        glBindBuffer(GL_UNIFORM_BUFFER, ubo);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
        glGenVertexArrays(1, &empty_vao);
        shadow_fbo = shadow_tex = unlit_shadow_tex = 0;
        shadow_dims = glm::ivec2(0);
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
        prog_instanced = true;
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
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     &far);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        return unlit_shadow_tex;
    }
    // A depth map of the given size (kept while the size stays).
    bool ensure_shadow(glm::ivec2 size) {
        size = glm::clamp(size, glm::ivec2(64), glm::ivec2(8192));
        if (shadow_fbo && shadow_dims == size) return true;
        if (shadow_fbo) {
            glDeleteFramebuffers(1, &shadow_fbo);
            glDeleteTextures(1, &shadow_tex);
        }
        shadow_dims = size;
        glGenTextures(1, &shadow_tex);
        // On its own unit: left on unit 0 it would meet the albedo sampler of untextured draws, which GL ES
        // (WebGL 2) refuses for a comparing depth texture.
        glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
        glBindTexture(GL_TEXTURE_2D, shadow_tex);
        // 16 bits of depth: the map spans only the casters over the view's shadowed part, and half the
        // memory of a 24-bit map (which the drivers keep in 32).
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size.x, size.y, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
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
            shadow_dims = glm::ivec2(0);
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

    // Binds p's build for draws with instances or without; a new binding has the uniforms of its own build,
    // which the material sets again. False when p does not build.
    bool bind_program(ShaderProgram* p, bool instanced) {
        if (p == prog && instanced == prog_instanced) return true;
        mat = nullptr;
        if (!p->use(instanced)) {
            prog = nullptr;
            return false;
        }
        prog = p;
        prog_instanced = instanced;
        return true;
    }
    void apply_material(const Material& m, ShaderProgram* p, bool instanced) {
        bind_program(p, instanced);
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
    // The far mesh's VAOs follow the mesh's own (slot = its surface count + i), and the shadow mesh's follow
    // both, so none is rebuilt as a set moves between them.
    GLuint instanced_vao(MultiMeshInstance3D& mm, Mesh& mesh, size_t surface, uint64_t s) {
        Mesh::Surface& surf = mesh.surface_gpu(surface);
        const size_t own = mm.mesh ? mm.mesh->surface_count() : 0;
        size_t i = surface;
        if (&mesh == mm.far_mesh.get() && &mesh != mm.mesh.get())
            i = own + surface;
        else if (&mesh == mm.shadow_mesh.get() && &mesh != mm.mesh.get())
            i = own + (mm.far_mesh ? mm.far_mesh->surface_count() : 0) + surface;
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

Renderer::Tuning Renderer::tuning_for(std::string_view gl_renderer) {
    std::string n(gl_renderer);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    Tuning t;
    for (const char* soft : {"llvmpipe", "softpipe", "swiftshader"})
        if (n.find(soft) != std::string::npos) {
            t.depth_prepass = true;
            t.flush_every = 25000;
            t.depth_stream = true;
            // WebGL (Chromium's software one among them) cannot read depth back.
#ifndef __EMSCRIPTEN__
            t.occlusion = soft != std::string_view("swiftshader");
#endif
        }
    return t;
}

Renderer::Tuning Renderer::tuning() const {
    if (tuning_override) return *tuning_override;
    // Meshes ask before the first view is drawn (they upload as they are made).
    const uint64_t serial = Window::context_serial();
    if (serial && impl_->tuning_serial != serial) {
        impl_->tuning_serial = serial;
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        impl_->driver_tuning = tuning_for(name ? name : "");
    }
    return impl_->driver_tuning;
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
    Impl& I = *impl_;
    std::vector<RenderTarget*>& pending = I.pending;
    pending.clear();
    I.inner.clear();
    collect(root, glm::mat4(1.0f), I.inner, true);
    pending.insert(pending.end(), I.inner.targets.begin(), I.inner.targets.end());
    for (size_t i = 0; i < pending.size(); ++i) {
        RenderTarget* rt = pending[i];
        I.inner.clear();
        collect(rt, glm::mat4(1.0f), I.inner, true);
        pending.insert(pending.end(), I.inner.targets.begin(), I.inner.targets.end());
        if (pending.size() > 256) break;
    }
    I.inner.clear();
    for (size_t i = pending.size(); i-- > 0;) {
        RenderTarget* rt = pending[i];
        if (rt->update == UpdateMode::DISABLED) continue;
        render_target(*rt);
        if (rt->update == UpdateMode::ONCE) rt->update = UpdateMode::DISABLED;
    }
    pending.clear();
    ViewSettings v;
    v.size = size;
    v.clear_color = clear_color;
    v.occlusion = true;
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
        // By index: an overlay may add another (drawn next time round, as a copy of the list would).
        const size_t n = rt.overlays.size();
        for (size_t i = 0; i < n && i < rt.overlays.size(); ++i)
            if (rt.overlays[i]) {
                auto fn = rt.overlays[i];
                fn(rt);
            }
    }
    rt.resolve();
    rt.count_frame();
}

namespace {

// The corners of the view's frustum cut at a depth along the view direction, near corners at even places.
std::array<glm::vec3, 8> frustum_slice(const glm::mat4& inv_vp, glm::vec3 eye, glm::vec3 fwd, float depth) {
    std::array<glm::vec3, 8> corners{};
    int k = 0;
    for (int x = -1; x <= 1; x += 2)
        for (int y = -1; y <= 1; y += 2) {
            glm::vec4 a = inv_vp * glm::vec4(x, y, -1, 1), b = inv_vp * glm::vec4(x, y, 1, 1);
            glm::vec3 pa = glm::vec3(a) / a.w, pb = glm::vec3(b) / b.w;
            float da = glm::dot(pa - eye, fwd), db = glm::dot(pb - eye, fwd);
            float t = db > da ? std::clamp((depth - da) / (db - da), 0.0f, 1.0f) : 1.0f;
            corners[size_t(k++)] = pa;
            corners[size_t(k++)] = pa + (pb - pa) * t;
        }
    return corners;
}

// The bounds in light space (x, y across the light, z along it) of the slice's part between two heights;
// invalid when the heights miss it. The part is convex: its corners are the slice's corners between the
// heights and the points where the slice's edges cross them.
AABB slab_bounds(const std::array<glm::vec3, 8>& c, float y0, float y1, const glm::mat4& light) {
    static constexpr int EDGES[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {2, 6},
                                         {6, 4}, {4, 0}, {1, 3}, {3, 7}, {7, 5}, {5, 1}};
    AABB out;
    auto add = [&](glm::vec3 p) {
        glm::vec3 q(light * glm::vec4(p, 1.0f));
        out.expand(glm::vec3(q.x, q.y, -q.z));
    };
    for (const glm::vec3& p : c)
        if (p.y >= y0 && p.y <= y1) add(p);
    for (const auto& e : EDGES) {
        const glm::vec3 a = c[size_t(e[0])], b = c[size_t(e[1])];
        for (float h : {y0, y1})
            if ((a.y - h) * (b.y - h) < 0.0f) add(a + (b - a) * ((h - a.y) / (b.y - a.y)));
    }
    return out;
}

// A convex polygon across the light (light-space x, y), counter-clockwise, widened by a margin: what the
// view can see of the shadow map's area.
struct LightHull {
    std::array<glm::vec2, 9> p{};
    int n = 0;
    float margin = 0.0f;

    // The hull of the points (Andrew's monotone chain).
    static LightHull of(std::array<glm::vec2, 8> pts, float margin) {
        std::sort(pts.begin(), pts.end(),
                  [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) {
            return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
        };
        std::array<glm::vec2, 17> h{};
        int k = 0;
        for (int i = 0; i < 8; ++i) {
            while (k >= 2 && cross(h[size_t(k - 2)], h[size_t(k - 1)], pts[size_t(i)]) <= 0.0f) --k;
            h[size_t(k++)] = pts[size_t(i)];
        }
        for (int i = 6, t = k + 1; i >= 0; --i) {
            while (k >= t && cross(h[size_t(k - 2)], h[size_t(k - 1)], pts[size_t(i)]) <= 0.0f) --k;
            h[size_t(k++)] = pts[size_t(i)];
        }
        LightHull out;
        out.margin = margin;
        out.n = std::min(k - 1, int(out.p.size()));
        for (int i = 0; i < out.n; ++i) out.p[size_t(i)] = h[size_t(i)];
        return out;
    }
    // False when an edge of the hull separates the box's x, y extent from it by more than the margin.
    // A degenerate hull (fewer than three corners) keeps everything.
    bool meets(const AABB& lb) const {
        if (n < 3) return true;
        for (int i = 0; i < n; ++i) {
            const glm::vec2 a = p[size_t(i)], b = p[size_t((i + 1) % n)];
            const glm::vec2 e = b - a;
            const float len = glm::length(e);
            if (len <= 0.0f) continue;
            const glm::vec2 out(e.y / len, -e.x / len);  // outward for a counter-clockwise hull
            const float nearest = glm::dot(
                out, glm::vec2(out.x >= 0.0f ? lb.min.x : lb.max.x, out.y >= 0.0f ? lb.min.y : lb.max.y) - a);
            if (nearest > margin) return false;
        }
        return true;
    }
};

// The nearest depth of a box along a unit direction from eye.
float near_depth(const AABB& b, glm::vec3 eye, glm::vec3 dir) {
    const glm::vec3 e = b.size() * 0.5f;
    return glm::dot(b.center() - eye, dir) - glm::dot(glm::abs(dir), e);
}

// The view's pixel height at unit distance (0 for an orthogonal view: nothing is left out for being small).
float pixel_at_unit(const Camera3D& cam, glm::ivec2 size) {
    if (cam.projection != Projection::PERSPECTIVE || size.y <= 0) return 0.0f;
    return 2.0f * std::tan(glm::radians(std::clamp(cam.fov, 1.0f, 179.0f)) * 0.5f) / float(size.y);
}

// Whether a drawable whose world box is wb would cover less than a pixel or two of the view.
bool too_small(const AABB& wb, glm::vec3 eye, float pixel) {
    const glm::vec3 s = wb.size();
    return pixel > 0.0f && SpatialOrder::pixels_covered({s.y * s.z, s.x * s.z, s.x * s.y}, wb, eye, pixel) <
                               SpatialOrder::DETAIL_PIXELS;
}

// The eye in a model's own space, and the pixel there for the small pieces of its cells: pixel itself under a
// scale the same along every axis (sizes and distances scale alike), else 0 (all drawn).
float model_pixel(const glm::mat4& model, glm::vec3 eye, float pixel, glm::vec3& local_eye) {
    local_eye = glm::vec3(glm::inverse(model) * glm::vec4(eye, 1.0f));
    const float sx = glm::length(glm::vec3(model[0])), sy = glm::length(glm::vec3(model[1])),
                sz = glm::length(glm::vec3(model[2]));
    const float lo = std::min({sx, sy, sz}), hi = std::max({sx, sy, sz});
    return lo > 0.0f && hi <= lo * 1.001f && std::isfinite(local_eye.x + local_eye.y + local_eye.z) ? pixel
                                                                                                    : 0.0f;
}

}  // namespace

void Renderer::render_view(Node* root, const ViewSettings& view) {
    uint64_t serial = Window::context_serial();
    if (!root || !serial || view.size.x <= 0 || view.size.y <= 0) return;
    Impl& I = *impl_;
    I.ensure(serial);
    I.reset_state();
    recorded_.frame.clear();
    recorded_.shadow_frame.clear();
    recorded_.shadow_size = glm::ivec2(0);
    recorded_.draws.clear();

    Collected& c = I.col;
    c.clear();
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

    const Environment* env_ptr = c.env ? c.env->environment.get() : view.fallback_env.get();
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
    ShaderProgram::set_view({nlights, env.adjustment_enabled});

    // Draw list.
    std::vector<DrawItem>& opaque = I.opaque;
    std::vector<DrawItem>& transp = I.transp;
    std::vector<Caster>& casters = I.casters;
    opaque.clear();
    transp.clear();
    casters.clear();
    ShaderProgram* standard = ShaderProgram::get("standard").get();
    // Readiness is asked of the build a draw will use (with or without instances), so no other is made.
    if (!standard->ready(false)) return;
    const float shadow_dist =
        shadow_light ? std::clamp(shadow_light->shadow_max_distance, 0.1f, cam->far) : 0.0f;
    // Heights of what this view draws lit within the shadow distance: the receivers of the shadow map.
    float recv_lo = INFINITY, recv_hi = -INFINITY;
    const float pixel = pixel_at_unit(*cam, view.size);
    for (auto& [v, m] : c.visuals) {
        if (!(v->layers & cam->cull_mask)) continue;
        const AABB box = v->local_aabb();
        if (!box.valid) continue;
        const AABB wb = box.transformed(m);
        // Culling allows for what the program moves; sizes, depths and the shadow map's fit go by the bounds
        // at rest.
        const AABB reach = wb.widened(v->cull_margin);
        if (v->cast_shadow) casters.push_back({v, m, reach});
        // Left out when too small to see, unless within the shadow distance: the receivers there fit the
        // shadow map, whose texels the near picture's shadow edges keep to.
        if (!fr.intersects(reach) || (too_small(wb, eye, pixel) && near_depth(wb, eye, fwd) > shadow_dist)) {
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
            if (mm->far_mesh && wb.distance_to(eye) > mm->far_distance) mesh = mm->far_mesh.get();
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
        bool lit = false;
        for (size_t i = 0; i < mesh->surface_count(); ++i) {
            const Material* mat = forced ? forced : mesh->surface_material(i).get();
            if (!mat) mat = &default_material();
            lit = lit || !mat->unshaded;
            ShaderProgram* prog =
                mat->shader && mat->shader->ready(multi != nullptr) ? mat->shader.get() : standard;
            std::vector<DrawItem>& list = mat->transparent() ? transp : opaque;
            list.push_back(DrawItem{mesh, i, multi, mat, prog, model, depth, mat->render_priority, instances,
                                    int(list.size())});
            list.back().node = v;
        }
        if (lit && shadow_light && near_depth(wb, eye, fwd) <= shadow_dist) {
            recv_lo = std::min(recv_lo, wb.min.y);
            recv_hi = std::max(recv_hi, wb.max.y);
        }
    }
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        if (a.prog != b.prog) return a.prog < b.prog;
        if (a.mat != b.mat) return a.mat < b.mat;
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.order < b.order;
    });
    std::sort(transp.begin(), transp.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.order < b.order;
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

    const Tuning tune = tuning();
    enum class Pass { MAIN, SHADOW, DEPTH, CUT };
    // Across the light: what the view can see of the shadow map (set with the map).
    LightHull view_hull;
    glm::mat4 light_rot(1.0f);
    // Occlusion tests: the window's view only, where the tuning reads depth back, in a perspective view of a
    // single-sampled framebuffer; on while they pay, else tried now and then.
    bool occlusion = false;
    if (view.occlusion && tune.occlusion && cam->projection == Projection::PERSPECTIVE) {
        I.occlusion_probe_in = std::min(I.occlusion_probe_in, tune.occlusion_probe_frames);
        if (I.occlusion_on || --I.occlusion_probe_in <= 0) {
            GLint samples = 0;
            glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
            occlusion = samples == 0;
        }
    }
    I.tests.clear();
    // What a test may leave out: opaque surfaces that lay and test depth, placed within their bounds.
    auto testable = [&](const DrawItem& d, ShaderProgram* prog) {
        const Material& m = *d.mat;
        return m.depth_test && m.depth_write && !m.transparent() && m.billboard == Billboard::OFF &&
               (prog->plain_position() || (d.node && d.node->cull_margin > 0.0f));
    };
    // Pushes a test of d's cell (or set), whose world box at rest is wb, unless the box reaches outside what
    // a test can judge; true when the cell waits, hidden in the last view.
    auto add_test = [&](const DrawItem& d, int cluster, int first, int count, const AABB& wb,
                        bool was_hidden) {
        OcclusionTest t{uint32_t(&d - opaque.data()), cluster, first, count, glm::ivec4(0), 0.0f, false};
        const AABB reach = wb.widened(d.node ? d.node->cull_margin : 0.0f);
        if (!DepthTiles::screen_rect(reach, VP, view.size, t.rect, t.nearest)) return false;
        t.waiting = was_hidden;
        I.tests.push_back(t);
        return was_hidden;
    };

    // A run of vertices for the next draw call, joined to the one before where it follows on.
    auto add_run = [&](int first, int count) {
        if (!I.firsts.empty() && I.firsts.back() + I.counts.back() == first) {
            I.counts.back() += count;
        } else {
            I.firsts.push_back(first);
            I.counts.push_back(count);
        }
    };
    // The draw call of runs already in I.firsts / I.counts (vertices in all), with the pass's stats.
    auto submit = [&](const DrawItem& d, ShaderProgram* prog, Pass pass, int vertices) {
        Mesh::Surface& s = d.mesh->surface_gpu(d.surface);
        GLenum mode = s.primitive == Primitive::LINES ? GL_LINES : GL_TRIANGLES;
        GLuint vao = d.multi ? I.instanced_vao(*d.multi, *d.mesh, d.surface, serial) : s.vao;
        // The depth program reads positions only: the indexed copy, whose indices run as the vertices do.
        const bool indexed = tune.depth_stream && !d.multi && s.depth_vao && mode == GL_TRIANGLES &&
                             (pass == Pass::SHADOW || pass == Pass::DEPTH);
        const GLenum index_type = s.depth_index_size == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        if (indexed) vao = s.depth_vao;
        I.bind_vao(vao);
        int lm = prog->std_locations().model;
        if (lm >= 0) glUniformMatrix4fv(lm, 1, GL_FALSE, glm::value_ptr(d.model));
        int lc = prog->std_locations().color_scale;
        if (lc >= 0) glUniform1f(lc, s.layout.col_packed ? VertexLayout::kColourRange : 1.0f);
        if (indexed) {
            I.offsets.clear();
            for (GLint f : I.firsts)
                I.offsets.push_back(reinterpret_cast<const void*>(size_t(f) * size_t(s.depth_index_size)));
            if (I.firsts.size() == 1)
                glDrawElements(mode, I.counts[0], index_type, I.offsets[0]);
            else
                glMultiDrawElements(mode, I.counts.data(), index_type, I.offsets.data(),
                                    GLsizei(I.firsts.size()));
        } else if (d.multi) {
            glDrawArraysInstanced(mode, 0, s.gpu_vertices, d.instances);
        } else if (I.firsts.size() == 1) {
            glDrawArrays(mode, I.firsts[0], I.counts[0]);
        } else {
            glMultiDrawArrays(mode, I.firsts.data(), I.counts.data(), GLsizei(I.firsts.size()));
        }
        if (record_draws && (pass == Pass::MAIN || pass == Pass::SHADOW))
            for (size_t r = 0; r < I.firsts.size(); ++r)
                recorded_.draws.push_back({vao, mode, I.firsts[r], I.counts[r],
                                           indexed ? uint32_t(index_type) : 0u, d.multi ? d.instances : 0,
                                           pass == Pass::SHADOW, d.model});
        const int64_t tris = mode == GL_TRIANGLES ? int64_t(vertices / 3) * d.instances : 0;
        if (pass == Pass::MAIN) {
            ++stats_.draw_calls;
            stats_.triangles += tris;
        } else if (pass == Pass::SHADOW) {
            ++stats_.shadow_draw_calls;
            stats_.shadow_triangles += tris;
        } else {  // DEPTH, CUT
            ++stats_.depth_draw_calls;
            stats_.depth_triangles += tris;
        }
        if (tune.flush_every > 0 && (I.unflushed += tris) >= tune.flush_every) {
            glFlush();
            I.unflushed = 0;
        }
    };
    // One surface: whole, or the runs of its cells that meet the pass's frustum (one multi-draw). With the
    // occlusion tests on, the main pass tests each cell (and instanced set) it draws, and holds back those
    // that lay hidden in the last view.
    auto draw = [&](const DrawItem& d, ShaderProgram* prog, const Frustum& f, Pass pass) {
        Mesh::Surface& s = d.mesh->surface_gpu(d.surface);
        if (!s.vao || s.gpu_vertices == 0) return;
        const bool test = occlusion && pass == Pass::MAIN && testable(d, prog);
        I.firsts.clear();
        I.counts.clear();
        int vertices = 0;
        if (!d.multi && !s.clusters.empty()) {
            if (test && s.occluded.size() != s.clusters.size()) s.occluded.assign(s.clusters.size(), 0);
            // The view's passes leave out the small pieces of far cells (the depth a pre-pass lays is the
            // depth the main pass draws to); the shadow map keeps them.
            glm::vec3 local_eye(0.0f);
            const float px = pass != Pass::SHADOW ? model_pixel(d.model, eye, pixel, local_eye) : 0.0f;
            for (size_t ci = 0; ci < s.clusters.size(); ++ci) {
                const MeshCluster& k = s.clusters[ci];
                const AABB wb = k.box.transformed(d.model);
                if (!f.intersects(wb)) continue;
                if (pass == Pass::DEPTH &&
                    (k.count / 3 > tune.prepass_cell_triangles || wb.distance_to(eye) > tune.prepass_reach))
                    continue;
                if (pass == Pass::SHADOW && !view_hull.meets(wb.transformed(light_rot))) continue;
                const int count = SpatialOrder::drawn_vertices(k, local_eye, px);
                if (count <= 0) continue;
                if (test && add_test(d, int(ci), k.first, count, wb, s.occluded[ci] != 0)) continue;
                add_run(k.first, count);
                vertices += count;
            }
            if (vertices == 0) return;
        } else {
            if (test && d.multi &&
                add_test(d, -1, 0, s.gpu_vertices, d.multi->local_aabb().transformed(d.model),
                         d.multi->occluded))
                return;
            I.firsts.push_back(0);
            I.counts.push_back(s.gpu_vertices);
            vertices = s.gpu_vertices;
        }
        submit(d, prog, pass, vertices);
    };
    // After the opaque surfaces: reads the depth they laid over every tested box, marks what it hides for
    // the next view, and draws what waited but shows after all.
    auto finish_tests = [&]() {
        if (I.tests.empty()) {
            I.occlusion_on = false;
            I.occlusion_probe_in = tune.occlusion_probe_frames;
            return;
        }
        glm::ivec4 all = I.tests.front().rect;
        for (const OcclusionTest& t : I.tests)
            all = glm::ivec4(glm::min(glm::ivec2(all), glm::ivec2(t.rect)),
                             glm::max(glm::ivec2(all.z, all.w), glm::ivec2(t.rect.z, t.rect.w)));
        const glm::ivec4 px = DepthTiles::tile_rect(all, view.size);
        const int w = px.z - px.x + 1, h = px.w - px.y + 1;
        if (I.depth_read.size() < size_t(w) * size_t(h)) I.depth_read.resize(size_t(w) * size_t(h));
        // Far where a read that fails leaves it: then nothing is hidden.
        std::fill_n(I.depth_read.begin(), size_t(w) * size_t(h), 1.0f);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(px.x, px.y, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, I.depth_read.data());
        I.tiles.build(I.depth_read.data(), view.size, all);
        int64_t hidden = 0;
        for (OcclusionTest& t : I.tests) {
            const DrawItem& d = opaque[t.item];
            const bool h = I.tiles.hidden(t.rect, t.nearest);
            if (h) hidden += t.count / 3 * d.instances;
            if (t.cluster >= 0)
                d.mesh->surface_gpu(d.surface).occluded[size_t(t.cluster)] = h ? 1 : 0;
            else
                d.multi->occluded = h;
            if (h) t.waiting = false;  // stays out
        }
        // What waited and shows: per item (its tests are in a row, in the order of the list), one draw.
        for (size_t i = 0; i < I.tests.size();) {
            const uint32_t item = I.tests[i].item;
            I.firsts.clear();
            I.counts.clear();
            int vertices = 0;
            for (; i < I.tests.size() && I.tests[i].item == item; ++i) {
                const OcclusionTest& t = I.tests[i];
                if (!t.waiting) continue;
                add_run(t.first, t.count);
                vertices += t.count;
            }
            if (vertices == 0) continue;
            const DrawItem& d = opaque[item];
            ShaderProgram* prog = d.laid ? d.laid : d.prog;
            I.apply_material(*d.mat, prog, d.multi != nullptr);
            if (d.laid) glDepthFunc(GL_EQUAL);
            submit(d, prog, Pass::MAIN, vertices);
            if (d.laid) glDepthFunc(GL_LESS);
        }
        I.occlusion_on = hidden >= tune.occlusion_min_triangles;
        if (!I.occlusion_on) I.occlusion_probe_in = tune.occlusion_probe_frames;
    };
    for (auto* list : {&opaque, &transp})
        for (auto& d : *list) d.mesh->upload();

    // Shadow map of the first shadowed light. It covers, across the light, what this view draws lit up to
    // the light's shadow distance (the view's frustum cut there and between the lowest and highest of those
    // receivers), at the density of a map of shadow_map_size texels over the sphere around that frustum
    // slice, with shadow_map_size texels at most along a side. Only casters over that area, in front of its
    // farthest receiver, are drawn, and of large meshes only the cells over it.
    bool shadows = false;
    if (shadow_light && recv_lo <= recv_hi) {
        const glm::mat4 inv_vp = glm::inverse(VP);
        const std::array<glm::vec3, 8> slice = frustum_slice(inv_vp, eye, fwd, shadow_dist);
        glm::vec3 centre(0.0f);
        for (auto& p : slice) centre += p * 0.125f;
        float radius = 0.0f;
        for (auto& p : slice) radius = std::max(radius, glm::length(p - centre));
        radius = std::max(radius, 0.5f);
        const glm::vec3 up = std::abs(shadow_dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        const glm::mat4 rot = glm::lookAt(glm::vec3(0.0f), shadow_dir, up);
        const AABB area = slab_bounds(slice, recv_lo, recv_hi, rot);
        const int cap = std::clamp(shadow_map_size, 64, 8192);
        if (area.valid) {
            // PCF taps and the normal offset reach a few texels past the receivers.
            constexpr int MARGIN = 4, STEP = 64;
            float texel = 2.0f * radius / float(cap);
            glm::vec2 span(area.size());
            glm::ivec2 need = glm::ivec2(glm::ceil(span / texel)) + 2 * MARGIN;
            if (std::max(need.x, need.y) > cap) {
                texel *= float(std::max(need.x, need.y)) / float(cap);
                need = glm::min(glm::ivec2(glm::ceil(span / texel)) + 2 * MARGIN, glm::ivec2(cap));
            }
            // Sizes in steps, kept while they hold the area and are not far too large for it, so that a
            // moving view does not make a new map every frame.
            glm::ivec2 dims = glm::min((need + (STEP - 1)) / STEP * STEP, glm::ivec2(cap));
            if (I.shadow_fbo && I.shadow_dims.x >= need.x && I.shadow_dims.y >= need.y &&
                I.shadow_dims.x <= cap && I.shadow_dims.y <= cap &&
                float(I.shadow_dims.x) * float(I.shadow_dims.y) <= 1.5f * float(dims.x) * float(dims.y))
                dims = I.shadow_dims;
            if (I.ensure_shadow(dims)) {
                // The map's centre on whole texels of light space, so still geometry keeps its shadow edges
                // while the view slides.
                glm::vec2 mid = glm::vec2(area.center());
                mid = glm::floor(mid / texel) * texel;
                const glm::vec2 half = glm::vec2(dims) * texel * 0.5f;
                const float far_t = area.max.z;
                float near_t = area.min.z;
                // What the view can see of the map, across the light: a shadow cast behind the camera or
                // beside the view is never looked up.
                const float blur = std::max(shadow_light->shadow_blur, 0.0f);
                const std::array<glm::vec3, 8> whole = frustum_slice(inv_vp, eye, fwd, cam->far);
                std::array<glm::vec2, 8> across{};
                for (size_t i = 0; i < whole.size(); ++i)
                    across[i] = glm::vec2(rot * glm::vec4(whole[i], 1.0f));
                view_hull = LightHull::of(across, (float(MARGIN) + blur + 2.0f) * texel);
                light_rot = rot;
                // Casters over the map toward the light; their nearest depth sets the near plane. Of those,
                // only the ones over what the view can see are drawn (the near plane stays where all of
                // them put it, so the depths in the map are the same).
                size_t kept = 0;
                for (size_t i = 0; i < casters.size(); ++i) {
                    const AABB lb = casters[i].box.transformed(rot);
                    const float t0 = -lb.max.z;
                    if (lb.max.x < mid.x - half.x || lb.min.x > mid.x + half.x || lb.max.y < mid.y - half.y ||
                        lb.min.y > mid.y + half.y || t0 > far_t)
                        continue;
                    near_t = std::min(near_t, t0);
                    if (view_hull.meets(lb)) casters[kept++] = casters[i];
                }
                casters.resize(kept);
                const glm::mat4 LV = glm::translate(glm::mat4(1.0f), glm::vec3(-mid, near_t - 1.0f)) * rot;
                const glm::mat4 LP =
                    glm::ortho(-half.x, half.x, -half.y, half.y, 0.5f, far_t - near_t + 2.0f);
                const glm::mat4 LVP = LP * LV;
                const Frustum lf = Frustum::from_matrix(LVP);
                for (auto& k : casters) {
                    if (auto* mi = dynamic_cast<MeshInstance3D*>(k.node)) {
                        if (mi->mesh) mi->mesh->upload();
                    } else if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(k.node)) {
                        if (Mesh* drawn = mm->shadow_caster()) drawn->upload();
                    }
                }

                FrameBlock sb = fb;
                sb.view = LV;
                sb.proj = LP;
                sb.view_proj = LVP;
                I.upload_frame(sb);
                if (record_draws) {
                    const auto* bytes = reinterpret_cast<const uint8_t*>(&sb);
                    recorded_.shadow_frame.assign(bytes, bytes + sizeof sb);
                    recorded_.shadow_size = I.shadow_dims;
                }
                glBindFramebuffer(GL_FRAMEBUFFER, I.shadow_fbo);
                glViewport(0, 0, I.shadow_dims.x, I.shadow_dims.y);
                glClear(GL_DEPTH_BUFFER_BIT);
                I.set_blend(int(BlendMode::OPAQUE));
                I.set_cull(int(CullMode::NONE));
                I.set_depth(true, true);
                glEnable(GL_POLYGON_OFFSET_FILL);
                glPolygonOffset(1.5f, 2.0f);
                ShaderProgram* depth = ShaderProgram::get("depth").get();
                for (auto& k : casters) {
                    VisualInstance3D* v = k.node;
                    Mesh* mesh = nullptr;
                    MultiMeshInstance3D* multi = nullptr;
                    int n = 1;
                    if (auto* mi = dynamic_cast<MeshInstance3D*>(v)) {
                        mesh = mi->mesh.get();
                    } else if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(v)) {
                        mesh = mm->shadow_caster();
                        multi = mm;
                        n = mm->drawn_count();
                    }
                    if (!mesh || n <= 0 || !I.bind_program(depth, multi != nullptr)) continue;
                    for (size_t i = 0; i < mesh->surface_count(); ++i) {
                        const Material* mat = v->material_override ? v->material_override.get()
                                                                   : mesh->surface_material(i).get();
                        if (mat && (mat->transparent() || mat->unshaded)) continue;
                        draw(DrawItem{mesh, i, multi, mat, depth, k.model, 0, 0, n}, depth, lf, Pass::SHADOW);
                    }
                }
                glDisable(GL_POLYGON_OFFSET_FILL);
                const glm::mat4 bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f);
                fb.shadow = bias * LVP;
                fb.shadow_params = glm::vec4(std::clamp(shadow_light->shadow_opacity, 0.0f, 1.0f),
                                             blur / float(I.shadow_dims.x), texel * 1.5f,
                                             float(I.shadow_dims.x) / float(I.shadow_dims.y));
                shadows = true;
                glBindFramebuffer(GL_FRAMEBUFFER, view.framebuffer);
                glViewport(0, 0, view.size.x, view.size.y);
                I.mat = nullptr;
            }
        }
    }
    I.upload_frame(fb);
    if (record_draws) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&fb);
        recorded_.frame.assign(bytes, bytes + sizeof fb);
    }
    glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
    glBindTexture(GL_TEXTURE_2D, shadows ? I.shadow_tex : I.unshadowed());

    // The sky fills what the opaque surfaces left at the far plane: drawn after them, its fragments behind
    // them fail the depth test before shading (the same picture, for a fraction of a full-screen pass). When
    // an opaque surface leaves the depth alone, it goes first as a background instead.
    auto draw_sky = [&](bool behind) {
        ShaderProgram* sky = ShaderProgram::get("sky").get();
        if (!I.bind_program(sky, false)) return;
        I.set_blend(int(BlendMode::OPAQUE));
        I.set_cull(int(CullMode::NONE));
        I.set_depth(behind, false);
        if (behind) glDepthFunc(GL_LEQUAL);
        glUniform3fv(sky->location("u_sky_top"), 1, glm::value_ptr(lin3(env.sky.top)));
        glUniform3fv(sky->location("u_sky_horizon"), 1, glm::value_ptr(lin3(env.sky.horizon)));
        glUniform3fv(sky->location("u_ground_bottom"), 1, glm::value_ptr(lin3(env.sky.ground_bottom)));
        glUniform3fv(sky->location("u_ground_horizon"), 1, glm::value_ptr(lin3(env.sky.ground_horizon)));
        glUniform2f(sky->location("u_curves"), env.sky.curve, env.sky.ground_curve);
        I.bind_vao(I.empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        if (behind) glDepthFunc(GL_LESS);
        ++stats_.draw_calls;
        I.mat = nullptr;
    };
    const bool sky = env.background == Background::SKY && !view.keep_contents;
    const bool sky_behind = sky && std::all_of(opaque.begin(), opaque.end(), [](const DrawItem& d) {
                                return d.mat->depth_test && d.mat->depth_write;
                            });
    // Depth pre-pass of the large opaque meshes (those split into cells: ground, plazas, districts) whose
    // programs place vertices as the depth program does. Each lays its depth 2 units behind its own, so
    // that its main pass still passes the usual less-than test; a surface further behind than that fails
    // before shading. The picture is the one without the pass.
    if (tune.depth_prepass) {
        ShaderProgram* depth = ShaderProgram::get("depth").get();
        if (I.bind_program(depth, false)) {
            I.set_blend(int(BlendMode::OPAQUE));
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            glPolygonOffset(0.0f, 2.0f);
            for (auto& d : opaque) {
                const Material& m = *d.mat;
                if (d.multi || !m.depth_test || !m.depth_write || m.blend != BlendMode::OPAQUE ||
                    d.mesh->surface_gpu(d.surface).clusters.empty())
                    continue;
                if (d.prog->depth_like()) {
                    if (!I.bind_program(depth, false)) continue;
                    I.set_depth(true, true);
                    I.set_cull(int(m.cull));
                    glEnable(GL_POLYGON_OFFSET_FILL);
                    draw(d, depth, fr, Pass::DEPTH);
                    glDisable(GL_POLYGON_OFFSET_FILL);
                } else if (d.prog->cutout()) {
                    // A cut-out surface lays its exact depth with its own cut, and is then shaded only
                    // where that depth is still the nearest (an equal test in the main pass, without the
                    // cut): its hidden fragments are not shaded (a discarding program's would be).
                    ShaderProgram* cut = d.prog->cutout_depth();
                    ShaderProgram* laid = d.prog->cutout_laid();
                    if (!cut || !laid || !cut->ready(false) || !laid->ready(false)) continue;
                    I.apply_material(m, cut, d.multi != nullptr);
                    draw(d, cut, fr, Pass::CUT);
                    d.laid = laid;
                }
            }
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
    }
    if (sky && !sky_behind) draw_sky(false);
    for (const auto& d : opaque) {
        ShaderProgram* prog = d.laid ? d.laid : d.prog;
        I.apply_material(*d.mat, prog, d.multi != nullptr);
        if (d.laid) glDepthFunc(GL_EQUAL);
        draw(d, prog, fr, Pass::MAIN);
        if (d.laid) glDepthFunc(GL_LESS);
    }
    if (occlusion) finish_tests();
    if (sky_behind) draw_sky(true);
    for (const auto& d : transp) {
        I.apply_material(*d.mat, d.prog, d.multi != nullptr);
        draw(d, d.prog, fr, Pass::MAIN);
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
