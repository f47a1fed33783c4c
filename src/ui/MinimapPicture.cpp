#include "ui/MinimapPicture.h"

#include <algorithm>

#include "engine/platform/Window.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

using engine::VisualInstance3D;
using engine::Weak;

namespace {

// Surfaces whose look depends on what was drawn before them (blended, not depth-tested or not writing
// depth, ordered by priority) are drawn in the last share of a tile, after every opaque one, as a single
// view would.
bool order_matters(const engine::Material* m) {
    return m && (m->transparent() || !m->depth_test || !m->depth_write || m->render_priority != 0);
}

}  // namespace

MinimapPicture::Share MinimapPicture::make_share(int tile) {
    Share s;
    s.tile = tile;
    return s;
}

struct MinimapPicture::Candidate {
    Weak<VisualInstance3D> visual;
    engine::AABB box;  // in the world
    int64_t triangles = 0;
    std::vector<const void*> programs;
    // Beside programs: what else of each surface's draw state the driver builds its code for.
    std::vector<int> states;
    bool late = false;
};

MinimapPicture::MinimapPicture() = default;
MinimapPicture::~MinimapPicture() = default;

bool MinimapPicture::_prepare(engine::Node* root, const engine::Camera3D* cam, int size, int msaa,
                              glm::vec4 clear_color) {
    _rt.reset();
    _shares.clear();
    _lights.clear();
    _next = 0;
    _image = engine::Image();
    if (!root || !cam || size < TILES || !engine::Window::context_alive()) return false;
    _rt = std::make_unique<engine::RenderTarget>(glm::ivec2(size / TILES));
    _rt->msaa = msaa;
    _rt->clear_color = clear_color;
    if (!_rt->prepare()) {
        _rt.reset();
        return false;
    }
    _root = root;
    _cam = cam;
    _size = size;
    _clear = clear_color;
    _tile_cam = std::make_unique<engine::Camera3D>();
    _tile_cam->projection = cam->projection;
    _tile_cam->size = cam->size / float(TILES);
    _tile_cam->near = cam->near;
    _tile_cam->far = cam->far;
    return true;
}

bool MinimapPicture::begin(engine::Node* root, const engine::Camera3D* cam, int size, int msaa,
                           glm::vec4 clear_color, uint32_t draw_layers,
                           const std::vector<engine::Node3D*>& hide) {
    if (!_prepare(root, cam, size, msaa, clear_color)) return false;
    std::vector<Candidate> all;
    _gather(root, glm::mat4(1.0f), hide, draw_layers & ~SHARE_LAYER_BIT, all);
    std::vector<const void*> programs;
    for (int t = 0; t < TILES * TILES; ++t) _plan_tile(t, all, programs);
    _image = engine::Image(size, size);
    return true;
}

void MinimapPicture::warm_up(engine::Node* root, const engine::Camera3D* cam, int size, int msaa,
                             glm::vec4 clear_color, uint32_t draw_layers,
                             const std::vector<engine::Node3D*>& hide) {
    if (!_prepare(root, cam, size, msaa, clear_color)) return;
    std::vector<Candidate> all;
    _gather(root, glm::mat4(1.0f), hide, draw_layers & ~SHARE_LAYER_BIT, all);
    // For each program and state, the mesh of fewest triangles among those large enough that the view does
    // not leave them out as too small to see.
    const float big_enough = cam->size / 100.0f;
    struct Pick {
        const void* program;
        int state;
        size_t at;
        bool big;
    };
    std::vector<Pick> picks;
    for (size_t i = 0; i < all.size(); ++i) {
        const Candidate& c = all[i];
        const glm::vec3 ext = c.box.max - c.box.min;
        const bool big = std::max(ext.x, ext.z) >= big_enough;
        for (size_t k = 0; k < c.programs.size(); ++k) {
            auto it = std::find_if(picks.begin(), picks.end(), [&](const Pick& p) {
                return p.program == c.programs[k] && p.state == c.states[k];
            });
            if (it == picks.end()) {
                picks.push_back({c.programs[k], c.states[k], i, big});
            } else if ((big && !it->big) || (big == it->big && c.triangles < all[it->at].triangles)) {
                it->at = i;
                it->big = big;
            }
        }
        if (c.programs.empty() && std::none_of(picks.begin(), picks.end(), [](const Pick& p) {
                return p.program == nullptr && p.state == -2;
            }))
            picks.push_back({nullptr, -2, i, big});
    }
    Share s = make_share(0);
    s.first = s.last = true;
    for (const Pick& p : picks)
        if (std::none_of(s.visuals.begin(), s.visuals.end(),
                         [&](const Weak<VisualInstance3D>& w) { return w.get() == all[p.at].visual.get(); }))
            s.visuals.push_back(all[p.at].visual);
    _draw_share(s, true);
    _rt->resolve();  // the driver's multisample resolve is built on its first use too
    _rt.reset();
    _lights.clear();
}

void MinimapPicture::_gather(engine::Node* n, const glm::mat4& parent,
                             const std::vector<engine::Node3D*>& hide, uint32_t layers,
                             std::vector<Candidate>& out) {
    // A render target's children are a world of their own, which the view does not draw; what is hidden
    // now is left out, as a single view taken now would leave it out.
    if (!n->visible || (n != _root && dynamic_cast<engine::RenderTarget*>(n))) return;
    if (std::find(hide.begin(), hide.end(), n) != hide.end()) return;
    glm::mat4 m = parent;
    if (auto* n3 = dynamic_cast<engine::Node3D*>(n)) {
        m = parent * n3->local_transform();
        if (auto* l = dynamic_cast<engine::DirectionalLight3D*>(n3)) _lights.emplace_back(l);
        auto* v = dynamic_cast<VisualInstance3D*>(n3);
        const engine::AABB box = v ? v->local_aabb() : engine::AABB();
        if (v && (v->layers & layers) && box.valid) {
            Candidate c;
            c.visual = v;
            c.box = box.transformed(m);
            const engine::Mesh* mesh = nullptr;
            int64_t copies = 1;
            if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(v)) {
                mesh = mi->mesh.get();
            } else if (const auto* mm = dynamic_cast<const engine::MultiMeshInstance3D*>(v)) {
                mesh = mm->mesh.get();
                copies = mm->drawn_count();
            } else {
                c.late = true;  // sprites and labels: blended quads
                c.triangles = 2;
            }
            if (mesh) {
                c.triangles = mesh->triangle_count() * copies;
                for (size_t i = 0; i < mesh->surface_count(); ++i) {
                    const engine::Material* mat =
                        v->material_override ? v->material_override.get() : mesh->surface_material(i).get();
                    c.late = c.late || order_matters(mat);
                    c.programs.push_back(mat ? mat->shader.get() : nullptr);
                    c.states.push_back(mat ? int(mat->blend) * 4 + (mat->depth_test ? 2 : 0) +
                                                 (mat->depth_write ? 1 : 0)
                                           : -1);
                }
            }
            out.push_back(std::move(c));
        }
    }
    for (const auto& ch : n->children()) _gather(ch.get(), m, hide, layers, out);
}

void MinimapPicture::_aim(int tile) {
    // The source camera's view cut into TILES x TILES squares: the same projection, moved across.
    const glm::mat4 xf = _cam->global_transform();
    const glm::vec3 right = glm::normalize(glm::vec3(xf[0])), up = glm::normalize(glm::vec3(xf[1]));
    const float ext = _cam->size, k = 1.0f / float(TILES);
    const float dx = ((float(tile % TILES) + 0.5f) * k - 0.5f) * ext;
    const float dy = (0.5f - (float(tile / TILES) + 0.5f) * k) * ext;
    glm::mat4 t = xf;
    t[3] = glm::vec4(glm::vec3(xf[3]) + right * dx + up * dy, 1.0f);
    _tile_cam->set_local_transform(t);
}

void MinimapPicture::_plan_tile(int tile, const std::vector<Candidate>& all,
                                std::vector<const void*>& programs) {
    _aim(tile);
    const engine::Frustum fr =
        engine::Frustum::from_matrix(_tile_cam->projection_matrix(1.0f) * _tile_cam->view_matrix());
    const size_t first = _shares.size();
    _shares.push_back(make_share(tile));
    int64_t filled = 0;
    std::vector<Weak<VisualInstance3D>> late;
    for (const Candidate& c : all) {
        if (!fr.intersects(c.box)) continue;
        int64_t cost = c.triangles;
        // A program's first draw into the target compiles it for the target, which costs as much as a good
        // share of triangles: each share brings in few new ones.
        for (const void* p : c.programs)
            if (std::find(programs.begin(), programs.end(), p) == programs.end()) {
                programs.push_back(p);
                cost += NEW_PROGRAM_COST;
            }
        if (c.late) {
            late.push_back(c.visual);
            continue;
        }
        if (filled > 0 && filled + cost > STEP_TRIANGLES) {
            _shares.push_back(make_share(tile));
            filled = 0;
        }
        _shares.back().visuals.push_back(c.visual);
        filled += cost;
    }
    if (!late.empty()) {
        if (!_shares.back().visuals.empty()) _shares.push_back(make_share(tile));
        _shares.back().visuals = std::move(late);
    }
    _shares[first].first = true;
    _shares.back().last = true;
}

bool MinimapPicture::step(const std::vector<engine::Node3D*>& hide) {
    if (!_rt) return true;
    if (!engine::Window::context_alive() || _next >= _shares.size()) {
        _rt.reset();
        _image = engine::Image();
        return true;
    }
    const Share& s = _shares[_next++];
    // Hidden only while this share is drawn, so the play view never shows them missing; held weakly, and
    // only those still alive are shown again.
    std::vector<Weak<engine::Node3D>> hidden;
    for (engine::Node3D* n : hide)
        if (n && n->visible) {
            n->visible = false;
            hidden.emplace_back(n);
        }
    _draw_share(s);
    for (auto& w : hidden)
        if (engine::Node3D* n = w.get()) n->visible = true;
    if (s.last) {
        _rt->resolve();
        _rt->count_frame();
        const engine::Image tile = _rt->read_pixels();
        if (tile.empty()) {
            _rt.reset();
            _image = engine::Image();
            return true;
        }
        const int side = _size / TILES;
        _image.blit(tile, (s.tile % TILES) * side, (s.tile / TILES) * side);
    }
    if (_next < _shares.size()) return false;
    _rt.reset();
    return true;
}

void MinimapPicture::_draw_share(const Share& s, bool whole) {
    if (whole) {
        _tile_cam->size = _cam->size;
        _tile_cam->set_local_transform(_cam->global_transform());
    } else {
        _tile_cam->size = _cam->size / float(TILES);
        _aim(s.tile);
    }
    // Only this share's meshes and the lights are on the camera's layer. Shadows stay off: a share's shadow
    // map would hold its own casters only.
    std::vector<VisualInstance3D*> on;
    for (const auto& w : s.visuals)
        if (VisualInstance3D* v = w.get()) {
            v->layers |= SHARE_LAYER_BIT;
            on.push_back(v);
        }
    struct Lit {
        engine::DirectionalLight3D* light;
        bool shadow;
    };
    std::vector<Lit> lit;
    for (const auto& w : _lights)
        if (engine::DirectionalLight3D* l = w.get()) {
            lit.push_back({l, l->shadow});
            l->layers |= SHARE_LAYER_BIT;
            l->shadow = false;
        }
    _tile_cam->cull_mask = SHARE_LAYER_BIT;
    engine::ViewSettings view;
    view.size = _rt->size;
    view.framebuffer = _rt->draw_fbo();
    view.clear_color = _clear;
    view.camera = _tile_cam.get();
    view.keep_contents = !s.first;
    engine::Renderer::get().render_view(_root, view);
    for (const Lit& l : lit) {
        l.light->layers &= ~SHARE_LAYER_BIT;
        l.light->shadow = l.shadow;
    }
    for (VisualInstance3D* v : on) v->layers &= ~SHARE_LAYER_BIT;
}
