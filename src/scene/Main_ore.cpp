// The mine's ore vein: landing on a block or walking into it is a hit; every block breaks after the rule's
// number of hits, and breaking the last one claims the reward (offline here, online by the server's reply).
// The cooldown hides the vein; its end grows every block back whole.
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "actors/Player.h"
#include "engine/core/Random.h"
#include "engine/core/Tween.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/StaticBody.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "kits/Angles.h"
#include "scene/Main.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "worlds/BlockLands.h"
#include "worlds/MeadowWorld.h"
#include "worlds/VoxelKit.h"

namespace {

// Turns landings and sideways pushes into hits on single blocks: _update_ore picks the block,
// _ore_hit counts the hit and starts the effects, and _ore_set carries size and visibility to the
// drawn instance and its collision shape. Hit counts and the shown flag live in ore, the shake
// timers in _ore_shake; both are indexed like the world's ore_blocks and are fitted to its length
// before use. _ore_world returns null where there is no vein, and the methods that touch blocks
// stop there.
constexpr double SHAKE_SEC = 0.22;

}  // namespace

// A non-finite ore_pos.x counts as an unset place, just like an empty block list, so callers must
// test for null before touching blocks().
MeadowWorld* Main::_ore_world() const {
    MeadowWorld* w = _meadow();
    if (!w || w->blocks().ore_blocks.empty() || !std::isfinite(w->blocks().ore_pos.x)) return nullptr;
    return w;
}

int Main::_ore_need() const {
    return OreVein::need(double(game().ORE.hits));
}

int Main::_ore_broken() const {
    return ore.broken(_ore_need());
}

void Main::_update_ore(double delta) {
    MeadowWorld* w = _ore_world();
    Game& g = game();
    if (!w || g.ORE.empty()) return;
    // Counts and timers are looked up by block index, so both are fitted to the list before the
    // loops below; a changed length restarts the timers at zero.
    size_t n = w->blocks().ore_blocks.size();
    ore.fit(n);
    if (_ore_shake.size() != n) _ore_shake.assign(n, 0.0);
    glm::vec3 p = player->position;
    // Distance is measured on the ground plane, so standing high on top of the vein still counts
    // as near.
    bool near =
        glm::length(glm::vec2(p.x - w->blocks().ore_pos.x, p.z - w->blocks().ore_pos.z)) < OreVein::NEAR;
    double wait = g.ore_wait();
    int need = _ore_need();

    // Timers are cleared before the blocks are switched: the shake loop below passes true for
    // visible, so a timer left running would bring a hidden block back.
    if (ore.follow(wait)) {
        std::fill(_ore_shake.begin(), _ore_shake.end(), 0.0);
        for (size_t i = 0; i < n; ++i) _ore_set(int(i), ore.shown, 1.0f);
    }
    // Shakes run their 0.22 s here; a block that broke meanwhile has stopped its own.
    for (size_t i = 0; i < n; ++i) {
        if (_ore_shake[i] <= 0) continue;
        _ore_shake[i] = std::max(0.0, _ore_shake[i] - delta);
        // k goes from 0 at the hit to 1 at the end while the sway fades with 1 - k. With 0.11 s
        // left, k is 0.5 and the offset is at most 0.03 on each axis. The last step passes a zero
        // offset so the block rests exactly in place.
        double k = 1.0 - _ore_shake[i] / SHAKE_SEC;
        glm::vec3 off =
            glm::vec3(float(std::sin(40.0 * k)), 0.0f, float(std::cos(33.0 * k))) * 0.06f * float(1.0 - k);
        _ore_set(int(i), true, ore.size(i, need), _ore_shake[i] > 0 ? off : glm::vec3(0.0f));
    }

    // Both are stepped outside the near test, so the push timer and the landing state stay current
    // while the player is elsewhere.
    bool ready = ore.push_ready(delta);
    bool landed = ore.landing.step(player->grounded);
    if (near && ore.shown) {
        if (landed) {
            std::vector<glm::vec3> bottoms;
            bottoms.reserve(n);
            for (const OreBlock& b : w->blocks().ore_blocks) bottoms.push_back(b.pos);
            int i = ore.landing_block(bottoms, p, need);
            if (i >= 0) _ore_hit(i);
        }
        if (ready && ore.shown) {
            if (engine::CharacterBody* body = player->collision_body()) {
                for (const engine::Hit& h : body->contacts()) {
                    // Skips floors and ceilings: a unit normal with y beyond 0.5 points more than
                    // 30 degrees up or down, so standing on a block is not a push.
                    if (std::abs(h.normal.y) > 0.5f) continue;
                    if (h.body != w->collision) continue;
                    int hit = -1;
                    // The contact's shape identifies the block; one that already has its full
                    // number of hits is passed over.
                    for (size_t i = 0; i < n && hit < 0; ++i)
                        if (w->blocks().ore_blocks[i].cs == h.shape && ore.hits[i] < need) hit = int(i);
                    if (hit < 0) continue;
                    _ore_hit(hit);
                    // One push counts per update, so touching two blocks at once hits just the
                    // first match.
                    ore.pushed();
                    break;
                }
            }
        }
    }

    // Runs down even when the player is away, so the text is refreshed on the first near update
    // and then about four times a second.
    ore.label_t -= delta;
    if (near && ore.label_t <= 0 && w->blocks().ore_label) {
        ore.label_t = 0.25;
        w->blocks().ore_label->text = ore.label(wait, need);
    }
}

void Main::_ore_set(int i, bool on, float size, glm::vec3 shake) {
    MeadowWorld* w = _ore_world();
    if (!w || i < 0 || size_t(i) >= w->blocks().ore_blocks.size()) return;
    const OreBlock& b = w->blocks().ore_blocks[size_t(i)];
    // A hidden block shrinks to a tiny size instead of zero, which keeps its matrix invertible.
    float s = on ? size : 0.0001f;
    if (b.mm) {
        // Lifts a shrunken block by half of what it lost: at size 0.6 the lift is 0.2, so a block
        // one unit high with its origin at the bottom keeps its centre at 0.5.
        glm::mat4 t = glm::translate(glm::mat4(1.0f), b.pos + glm::vec3(0, (1.0f - s) * 0.5f, 0) + shake);
        b.mm->set_transform(b.i, glm::scale(t, glm::vec3(s)));
    }
    // Collision follows visibility alone; a worn, smaller block keeps its shape enabled.
    if (w->collision) w->collision->set_shape_enabled(b.cs, on);
}

void Main::_ore_hit(int i) {
    MeadowWorld* w = _ore_world();
    if (!w || i < 0 || size_t(i) >= w->blocks().ore_blocks.size()) return;
    Game& g = game();
    size_t n = w->blocks().ore_blocks.size();
    ore.fit(n);
    if (_ore_shake.size() != n) _ore_shake.assign(n, 0.0);
    int need = _ore_need();
    OreVein::Hit r = ore.hit(size_t(i), need);
    if (r == OreVein::Hit::NONE) return;
    const OreBlock& b = w->blocks().ore_blocks[size_t(i)];
    _ore_bits(b.pos + glm::vec3(0, 0.6f, 0), b.kind, 3, 1.2f);
    haptics().on_pickup();
    if (r == OreVein::Hit::SHAKE) {
        sfx().play("coin", 0.7);
        // Restarts the full shake even if one is running; the new size is written at once, and
        // _update_ore adds the sway.
        _ore_shake[size_t(i)] = SHAKE_SEC;
        _ore_set(i, true, ore.size(size_t(i), need));
        return;
    }
    // Stops a shake left from an earlier hit, which would otherwise show the broken block again.
    _ore_shake[size_t(i)] = 0.0;
    _ore_set(i, false, 1.0f);
    _ore_bits(b.pos + glm::vec3(0, 0.5f, 0), b.kind, 10, 2.2f);
    // Higher kinds throw more coins: kind 0 gives 4, kind 2 gives 10.
    _coin_burst(b.pos + glm::vec3(0, 0.6f, 0), 4 + 3 * b.kind, 2.0f);
    sfx().play("coin", 1.2);
    if (r != OreVein::Hit::LAST) return;
    _coin_burst(w->blocks().ore_pos + glm::vec3(0, 0.5f, 0), 30, 5.0f);
    if (g.is_offline()) {
        double amount = g.open_ore_offline();
        if (amount > 0) _ore_paid(amount);
    } else if (net().is_online()) {
        // The player's update is sent ahead of the claim; no payout is shown on this path, as the
        // amount is not known here.
        _send_update(true);
        net().send({{"t", "om"}});
    }
}

void Main::_ore_bits(glm::vec3 at, int kind, int count, float spread) {
    MeadowWorld* w = _ore_world();
    if (!w || kind < 0 || size_t(kind) >= w->blocks().ore_meshes.size() ||
        !w->blocks().ore_meshes[size_t(kind)])
        return;
    engine::Rng& rng = game().rng();
    for (int c = 0; c < count; ++c) {
        auto* bit = add<engine::MeshInstance3D>(w->blocks().ore_meshes[size_t(kind)]);
        bit->name = "OreChip";
        bit->material_override = VoxelKit::material();
        bit->cast_shadow = false;
        bit->position = at;
        bit->scale = glm::vec3(float(rng.randf_range(0.14, 0.24)));
        float rx = float(rng.randf_range(0.0, 2.0 * PI_D)), ry = float(rng.randf_range(0.0, 2.0 * PI_D));
        bit->rotation = glm::vec3(rx, ry, 0.0f);
        double ang = rng.randf_range(0.0, 2.0 * PI_D);
        float k = float(rng.randf_range(0.3, 1.0)) * spread;
        glm::vec3 land = at + glm::vec3(float(std::cos(ang)) * k, -0.5f, float(std::sin(ang)) * k);
        float arc = float(rng.randf_range(0.6, 1.6));
        double dur = rng.randf_range(0.4, 0.6);
        engine::Tween& tw = engine::create_tween(bit);
        tw.tween_value<float>(
            0.0f, 1.0f, dur,
            [bit, at, land, arc](const float& t) {
                // The sine adds nothing at t 0 and 1, so the chip leaves from at and ends on land;
                // halfway it is a full arc above the midpoint.
                bit->position = glm::mix(at, land, t) + glm::vec3(0, float(std::sin(PI_D * t)) * arc, 0);
                bit->rotation.x += 0.2f;
            },
            bit);
        // Follows the flight: the chip shrinks where it landed, then frees itself.
        tw.tween_property(bit, &bit->scale, glm::vec3(0.0f), 0.25);
        tw.tween_callback([bit] { bit->queue_free(); }, bit);
    }
}

void Main::_ore_paid(double amount) {
    MeadowWorld* w = _ore_world();
    if (!w) return;
    analytics().track("minigame", {{"game", "ore"}, {"amount", amount}});
    glm::vec3 at = w->blocks().ore_pos + glm::vec3(0, 2.0f, 0);
    _payout_fx(at, at + glm::vec3(0, 1.4f, 0), amount, 1);
    ore.label_t = 0.0;
}
