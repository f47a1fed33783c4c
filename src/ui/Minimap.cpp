/*
 * Renders the world once from above into a texture and then keeps a round map centred on the
 * player. setup schedules the capture, process advances it a step per frame and publishes the
 * picture, and only then do touches and updates take effect. The tweened value _k, 0 for small and
 * 1 for expanded, drives position, size and span together, so the drawn map and the touch tests
 * agree. Touches change expanded and _pan, which the next update turns into the map's centre.
 */
#include "ui/Minimap.h"

#include <algorithm>
#include <cmath>

#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Env.h"
#include "engine/core/Format.h"
#include "engine/core/Loop.h"
#include "engine/core/Memory.h"
#include "engine/core/Tween.h"
#include "engine/platform/Window.h"
#include "engine/render/Node3D.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiRenderer.h"
#include "ui/EmoteWheel.h"
#include "ui/Hud.h"
#include "ui/MinimapPicture.h"
#include "ui/SceneRoot.h"

using engine::InputEvent;
using engine::InputType;
using engine::Rect2;
using glm::vec2;

namespace {

// Ahead of the touch stick, after the emote wheel.
constexpr int MAP_GESTURE_ORDER = -15;

}  // namespace

Minimap::Minimap() {
    mouse_filter = engine::MouseFilter::IGNORE;
    set_anchors_preset(engine::Preset::FULL_RECT);
}

Minimap::~Minimap() = default;

void Minimap::setup(SceneRoot* m, World* w, engine::FontRef f) {
    main = m;
    world = w;
    font = std::move(f);
    // The scene finishes its start-up first; three frames later the picture is begun, and it is built up
    // over the next frames (process).
    engine::after_frames(3, this, [this] { _begin_picture(); });
    // The first frame compiles the play view's programs anyway: the picture's are built for its target then
    // too, so that no share of the picture waits for the driver.
    engine::call_deferred(this, [this] { _warm_picture(); });
    // Takes two numbers such as "12,-5" for x and z; without a comma, or with a part that does not
    // parse, it is ignored. The pan is set after toggle, once the map counts as expanded, because
    // a closed map resets it.
    if (auto pan = engine::dev_env("QUILLORY_DEV_MAPPAN")) {
        const auto comma = pan->find(',');
        auto x = engine::parse_real(pan->substr(0, comma));
        auto z = comma == std::string::npos ? std::nullopt : engine::parse_real(pan->substr(comma + 1));
        if (x && z) {
            const vec2 p{float(*x), float(*z)};
            engine::call_deferred(this, [this, p] {
                if (!expanded) toggle();
                _pan = p;
            });
        }
    }
}

// Prepares the camera and capture for both warming and rendering. It fails without a scene, a
// world, a live graphics context or bounds with an area. The camera is made anew each time, while
// shader and capture are kept.
bool Minimap::_aim_picture() {
    if (!main || !world || !engine::Window::context_alive()) return false;
    map_rect = world->map_bounds();
    if (map_rect.z <= 0.0f || map_rect.w <= 0.0f) return false;
    if (!_shader) _shader = engine::UiShader::load("minimap");
    _cam = std::make_unique<engine::Camera3D>();
    _cam->projection = engine::Projection::ORTHOGONAL;
    _cam->size = map_rect.w;
    _cam->near = 1.0f;
    _cam->far = 400.0f;
    _cam->position = glm::vec3(map_rect.x + map_rect.z * 0.5f, 150.0f, map_rect.y + map_rect.w * 0.5f);
    // Straight down, -z at the top of the picture and +x to the right.
    _cam->rotation = glm::vec3(-1.5707963f, 0.0f, 0.0f);
    if (!_capture) _capture = std::make_unique<MinimapPicture>();
    return true;
}

void Minimap::_warm_picture() {
    // Warming is skipped once a capture runs, since aiming would replace the camera that capture
    // was given by pointer.
    if (picture || _picture_pending() || !_aim_picture()) return;
    _capture->warm_up(main, _cam.get(), TEX_SIZE, MSAA, World::C_WATER, ~ROOF_LAYER_BIT,
                      main->minimap_hide_nodes());
}

bool Minimap::_begin_picture() {
    // The inverted bit leaves the roof layer out of the picture.
    return _aim_picture() && _capture->begin(main, _cam.get(), TEX_SIZE, MSAA, World::C_WATER,
                                             ~ROOF_LAYER_BIT, main->minimap_hide_nodes());
}

bool Minimap::_picture_pending() const {
    return _capture && _capture->active();
}

bool Minimap::_finish_picture(engine::Image* copy) {
    engine::Image img = _capture ? _capture->take_image() : engine::Image();
    // The capture is dropped even when its image is empty, so _picture_pending turns false and
    // process does not step it again.
    _capture.reset();
    if (img.empty()) return false;
    // Copied before the image is moved into the texture below, which would leave nothing to copy.
    if (copy) *copy = img;
    engine::Texture::Options o;
    o.mipmaps = true;
    o.keep_image = false;  // drawn through the map's shader only
    picture = engine::Texture::from_image(std::move(img), o);
    // Sent now, in the frame that drew the picture's last share (a light one), not in the first that
    // shows the map.
    if (picture && engine::Window::context_alive()) picture->upload();
    engine::return_free_memory();  // the target and the tiles' read-backs
    return picture != nullptr;
}

// Does the whole capture in one call, blocking until the last step, where process spreads it over
// frames.
bool Minimap::_render_picture(engine::Image* copy) {
    if (!_begin_picture()) return false;
    std::vector<engine::Node3D*> hide = main->minimap_hide_nodes();
    while (!_capture->step(hide)) {
    }
    return _finish_picture(copy);
}

float Minimap::_drop() const {
    return Hud::duo_outer() ? 125.0f - TOP_ROW : 0.0f;
}

vec2 Minimap::centre() const {
    const vec2 s = size();
    const float drop = _drop();
    const vec2 small(s.x - MARGIN - SMALL_D / 2, MARGIN + drop + TOP_ROW + SMALL_D / 2);
    const vec2 big = s.y >= s.x ? vec2(s.x / 2, MARGIN + 80 + drop / 2 + BIG_D / 2) : s * 0.5f;
    // Blends between the corner and the large place, so the map glides while _k changes.
    return small + (big - small) * _k;
}

Rect2 Minimap::circle_rect() const {
    const float d = diameter();
    return Rect2(centre() - vec2(d / 2), vec2(d));
}

Rect2 Minimap::magnifier_rect() const {
    const Rect2 r = circle_rect();
    // The magnifier grows with the map, from 46 to 70.
    const float s = 46.0f + 24.0f * _k;
    return Rect2(r.end().x - 0.75f * s, r.pos.y - 0.1f * s, s, s);
}

vec2 Minimap::world_to_map(vec2 p, bool* inside) const {
    const float d = diameter();
    // Metres from the map's centre become pixels: with a span of 100 m on a diameter of 200, a
    // point 10 m away lands 20 pixels off. The floor on the span prevents a division by zero.
    const vec2 off = (p - _center_w) / std::max(_span_m, 1e-3f) * d;
    // Points within 6 pixels of the rim already count as outside; the returned position is not
    // pulled back in either case.
    if (inside) *inside = glm::length(off) <= d / 2 - 6.0f;
    return centre() + off;
}

vec2 Minimap::center_uv() const {
    // Before the bounds are known the middle of the picture is used, which avoids dividing by
    // zero.
    if (map_rect.z <= 0 || map_rect.w <= 0) return vec2(0.5f);
    return (_center_w - vec2(map_rect.x, map_rect.y)) / vec2(map_rect.z, map_rect.w);
}

bool Minimap::hit(vec2 pos) const {
    // Until the picture is published the map takes no touches, so they pass to whatever lies
    // below.
    if (!is_visible_in_tree() || !picture) return false;
    const vec2 p = to_local(pos);
    return glm::length(p - centre()) <= diameter() / 2 + 8.0f || magnifier_rect().has_point(p);
}

void Minimap::toggle() {
    expanded = !expanded;
    // A pan under way is dropped, so the finger that held it can no longer move or close the map.
    _pan_touch = -1;
    // An earlier tween would keep writing _k against the new one when the map is toggled quickly.
    engine::kill_tweens_of(this);
    auto& tw = engine::create_tween(this);
    // Opening eases with a slight overshoot, so _k can pass 1 for a moment; closing runs straight
    // down to 0.
    if (expanded)
        tw.tween_property(this, &_k, 1.0f, 0.35).set_ease(engine::Ease::BACK, engine::EaseMode::OUT);
    else
        tw.tween_property(this, &_k, 0.0f, 0.35).set_ease(engine::Ease::CUBIC, engine::EaseMode::OUT);
}

bool Minimap::_blocked_by_hud() const {
    Hud* hud = main ? main->hud : nullptr;
    return hud && (hud->menu_open || (hud->emote_wheel && hud->emote_wheel->open));
}

bool Minimap::_on_touch(const InputEvent& ev) {
    if (ev.finger < 0 || _blocked_by_hud()) return false;
    if (ev.type == InputType::TOUCH && ev.pressed) {
        // While one finger pans, further presses are left to others.
        if (_pan_touch >= 0 || !hit(ev.position)) return false;
        if (!expanded || magnifier_rect().has_point(to_local(ev.position))) {
            toggle();
        } else {
            _pan_touch = ev.finger;
            _pan_moved = 0.0f;
        }
        return true;
    }
    if (ev.finger != _pan_touch) return false;
    if (ev.type == InputType::TOUCH && !ev.pressed) {
        _pan_touch = -1;
        // A finger that travelled less than 12 pixels in all counts as a tap and closes the map.
        if (_pan_moved < 12.0f && expanded) toggle();
        return true;
    }
    if (ev.type == InputType::DRAG && expanded) {
        _pan_moved += glm::length(ev.relative);
        // The sign is turned so the map follows the finger. The scale is the reverse of
        // world_to_map: 20 pixels on a diameter of 200 with a span of 100 m move the centre 10 m.
        _pan -= ev.relative / diameter() * _span_m;
        const vec2 lim(map_rect.z * 0.5f, map_rect.w * 0.5f);
        _pan = glm::clamp(_pan, -lim, lim);
        return true;
    }
    return false;
}

void Minimap::_update(double) {
    Hud* hud = main ? main->hud : nullptr;
    if (expanded && hud && hud->window_open()) toggle();
    _span_m = SMALL_SPAN_M + (BIG_SPAN_M - SMALL_SPAN_M) * _k;
    // The pan is cleared only when the map is nearly small; until then _pan * _k fades it out, so
    // the centre does not jump.
    if (!expanded && _k < 0.02f) _pan = vec2(0.0f);
    vec2 me(0.0f);
    if (main && main->player) {
        const glm::vec3 p = main->player->global_position();
        me = vec2(p.x, p.z);
    }
    _center_w = me + _pan * _k;
}

void Minimap::process(double dt) {
    // The finished picture waits one frame in _sent, and picture stays empty meanwhile, so neither
    // updates nor touches begin early.
    if (_sent) {
        picture = std::move(_sent);
        if (engine::dev_flag("QUILLORY_DEV_MINIMAP") && !expanded) toggle();
    } else if (_picture_pending() && _capture->step(main->minimap_hide_nodes()) && _finish_picture(nullptr)) {
        // Its upload and the map's first draw (the driver builds the map's shader then) are each a good
        // part of a frame: they go to two.
        _sent = std::move(picture);
    }
    if (picture) _update(dt);
}

void Minimap::enter_tree() {
    engine::Ui* u = ui();
    // A handler already registered is kept, so entering twice does not deliver each touch twice.
    if (!u || _handler) return;
    _handler = u->add_gesture_handler(this, MAP_GESTURE_ORDER, [this](InputEvent& ev) {
        if (ev.type != InputType::TOUCH && ev.type != InputType::DRAG) return false;
        return _on_touch(ev);
    });
}

void Minimap::exit_tree() {
    if (engine::Ui* u = ui(); u && _handler) u->remove_gesture_handler(_handler);
    // Cleared so that entering the tree again registers a new handler.
    _handler = 0;
}
