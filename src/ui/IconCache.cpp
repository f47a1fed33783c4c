/*
 * Turns icon keys into textures through a queue. get_icon answers from the cache or queues the
 * key, and process later takes keys from the front, poses the mesh on a small private stage, reads
 * the pixels back, caches the texture and emits ready_icon. The stage is built once, when the node
 * enters the tree, and until then queued keys simply wait.
 */
#include "ui/IconCache.h"

#include <chrono>
#include <cmath>

#include "engine/platform/Window.h"
#include "engine/render/Node3D.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"

namespace {

bool starts(const std::string& s, const char* p) {
    return s.rfind(p, 0) == 0;
}

// The digits after the kind word.
std::string tier_part(const std::string& key, size_t from) {
    // A key without digits counts as tier 0: "shoes" gives "0", "shoes2" gives "2".
    return from < key.size() ? key.substr(from) : std::string("0");
}

}  // namespace

IconCache::IconCache() {
    name = "IconCache";
    headless = engine::Window::current() == nullptr;
}

IconCache::~IconCache() = default;

// Matches the key by its prefix and fills in the pose. Some kinds use a mesh named differently
// from the icon: "shoes2" draws "shoe2", "shirt1" draws "shirtfull1". Whatever matches no prefix
// is taken as a three-letter kind, so "bag0" draws "pack0".
IconCache::Pose IconCache::pose_for(const std::string& key) {
    Pose p;
    if (starts(key, "magnet")) {
        p = {key, 0.82f * PI, {}, 1.45f, {0, 2.0f, 0.9f}, {0, 0, 0}};
    } else if (starts(key, "hat")) {
        p = {key, PI + 0.5f, {}, 1.25f, {0, 1.75f, 1.6f}, {0, 1.22f, 0}};
    } else if (starts(key, "shoes")) {
        float a = 0.62f * PI;
        // The same turn applied to the foot point, so the shoe's foot comes to the origin.
        glm::vec3 f(0, 0.53f, 0.06f);
        glm::vec3 turned(f.x * std::cos(a) + f.z * std::sin(a), f.y, -f.x * std::sin(a) + f.z * std::cos(a));
        p = {"shoe" + tier_part(key, 5), a, turned, 0.58f, {0, 0.7f, 1.5f}, {0, 0.02f, 0}};
    } else if (starts(key, "pet")) {
        p = {key, PI - 0.55f, {}, 1.05f, {0, 0.9f, 1.6f}, {0, 0.42f, 0}};
    } else if (starts(key, "chest")) {
        p = {key, PI - 0.5f, {}, 0.95f, {0, 1.0f, 1.4f}, {0, 0.28f, 0}};
    } else if (starts(key, "shirt")) {
        p = {"shirtfull" + tier_part(key, 5), PI + 0.35f, {}, 1.25f, {0, 0.9f, 1.6f}, {0, 0.45f, 0}};
    } else if (starts(key, "pants")) {
        p = {"pantsfull" + tier_part(key, 5), PI + 0.35f, {}, 1.0f, {0, 0.3f, 1.6f}, {0, -0.22f, 0}};
    } else {
        p = {"pack" + tier_part(key, 3), PI + 0.55f, {}, 1.15f, {0, 0.9f, -1.8f}, {0, 0.05f, -0.15f}};
    }
    return p;
}

engine::TextureRef IconCache::get_icon(const std::string& kind, int tier) {
    std::string key = kind + std::to_string(tier);
    auto it = _cache.find(key);
    if (it != _cache.end()) return it->second;
    if (headless) return nullptr;
    // Callers may ask on every draw, so a key already waiting is not queued again.
    for (const auto& q : _queue)
        if (q == key) return nullptr;
    _queue.push_back(std::move(key));
    return nullptr;
}

void IconCache::enter_tree() {
    // Entering the tree a second time must not build a second stage.
    if (!_rt) _build_stage();
}

void IconCache::_build_stage() {
    auto* rt = add<engine::RenderTarget>(glm::ivec2(SIZE, SIZE));
    rt->transparent = true;
    rt->msaa = 4;
    // The frame's own pass leaves this target alone; it is drawn only on request in _render_next.
    rt->update = engine::UpdateMode::DISABLED;
    auto env = engine::Environment::make();
    env->background = engine::Background::CLEAR_COLOR;
    env->ambient_color = ColorOps::hex("e6f2ff");
    env->ambient_energy = 0.75f;
    rt->environment = env;
    auto* light = rt->add<engine::DirectionalLight3D>();
    light->rotation = glm::vec3(-50.0f, 35.0f, 0.0f) * (PI / 180.0f);
    light->energy = 1.0f;
    auto* cam = rt->add<engine::Camera3D>();
    cam->projection = engine::Projection::ORTHOGONAL;
    cam->current = true;
    rt->camera = engine::Weak<engine::Camera3D>(cam);
    _cam = cam;
    _holder = rt->add<engine::Node3D>("holder");
    _rt = rt;
}

void IconCache::_set_up(const std::string& key) {
    while (_holder->child_count() > 0) _holder->remove_child(_holder->child(0));
    Pose p = pose_for(key);
    // While no mesh_source is set, the instance gets a null mesh.
    auto* mi = _holder->add<engine::MeshInstance3D>(mesh_source ? mesh_source(p.mesh_key) : nullptr);
    mi->rotation = glm::vec3(0, p.yaw, 0);
    mi->position = p.offset;
    _cam->size = p.view;
    _cam->position = p.cam;
    _cam->look_at(p.look);
}

void IconCache::_render_next() {
    std::string key = std::move(_queue.front());
    _queue.pop_front();
    _set_up(key);
    engine::Renderer::get().render_target(*_rt);
    engine::Image img = _rt->read_pixels();
    if (img.empty()) img = engine::Image(SIZE, SIZE);  // no picture: a transparent icon all the same
    // Even an empty picture is cached; otherwise each request would queue the key again.
    _cache[key] = engine::Texture::from_image(std::move(img));
    ready_icon.emit(key);
}

void IconCache::process(double dt) {
    (void)dt;
    if (!_rt || _queue.empty() || !engine::Window::context_alive()) return;
    // Rendered here rather than by the frame's target pass, so a picture is ready in the frame that asked
    // and a window opening with a dozen icons has them all within a few frames.
    const auto t0 = std::chrono::steady_clock::now();
    // The time is checked after each picture: at 1.5 ms apiece, three are made, since 3.0 is under
    // STEP_MS and 4.5 is not. Keys queued by ready_icon listeners join the same loop.
    do {
        _render_next();
    } while (!_queue.empty() &&
             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() <
                 STEP_MS);
}
