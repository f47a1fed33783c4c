// The datacenter's RAM monster: a landing on one of its tables throws a RAM stick into its mouth; the
// configured number of feeds fills it for a payout (offline here, online by the server's reply), then it
// sinks into its pit behind the hatch until it is hungry again. The head, jaw, hatch, piles and label are
// animated only while the player is near.
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "actors/Player.h"
#include "engine/core/Clock.h"
#include "engine/core/Tween.h"
#include "engine/render/Node3D.h"
#include "engine/render/Types.h"
#include "engine/text/Label3D.h"
#include "kits/Angles.h"
#include "kits/Batcher.h"
#include "scene/Main.h"
#include "services/Services.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"

namespace {

// Turns a landing on a table into a feed and moves the monster's parts towards poses worked out by
// ram from the wait and the feed count. _update_ram detects the landing and animates; _ram_feed
// counts the feed, throws the stick and claims after the last one; _ram_paid shows the payout. The
// count moves when the stick is thrown, while the bite, coins and sound wait until it arrives.
constexpr double STICK_SEC = 0.45;

// k is not clamped, so callers keep it between 0 and 1.
float lerpf(float a, float b, float k) {
    return a + (b - a) * k;
}

}  // namespace

// All three coordinates must be finite; null means this world has no monster.
MeadowWorld* Main::_ram_world() const {
    MeadowWorld* w = _meadow();
    if (!w || !std::isfinite(w->datacenter().ram_pos.x) || !std::isfinite(w->datacenter().ram_pos.y) ||
        !std::isfinite(w->datacenter().ram_pos.z))
        return nullptr;
    return w;
}

void Main::_update_ram(double delta) {
    MeadowWorld* w = _ram_world();
    Game& g = game();
    if (!w || g.RAM.empty()) return;
    glm::vec3 p = player->position;
    bool near = glm::length(glm::vec2(p.x - w->datacenter().ram_pos.x, p.z - w->datacenter().ram_pos.z)) <
                RamMonster::NEAR;
    // Comes before the near test, so the landing state stays current at any distance and a table
    // decides by its own area.
    if (ram.landing.step(player->grounded)) {
        int ti = w->datacenter().ram_table_at(p);
        if (ti >= 0) _ram_feed(ti);
    }
    if (!near) return;

    double wait = g.ram_wait();
    ram.decay(delta);
    float dt = float(std::max(0.0, delta));
    double t = double(engine::clock().ticks_msec()) / 1000.0;
    float head_y = 0.0f;
    if (engine::MeshInstance3D* head = w->datacenter().ram_head) {
        float hy = ram.head_target(wait) + 0.08f * float(std::sin(2.2 * t));
        // The exponential makes the easing independent of frame rate: a step of 0.1 s closes about
        // 45% of the gap, and two steps of 0.05 s close the same share.
        head->position.y = lerpf(head->position.y, hy, 1.0f - std::exp(-6.0f * dt));
        // Taken after the height has changed, so the turn is aimed from the head's present place.
        glm::vec3 hp = head->global_position();
        ram.turn(RamMonster::head_want(glm::vec2(p.x - hp.x, p.z - hp.z)), 1.0f - std::exp(-3.0f * dt));
        head->rotation = glm::vec3(RamMonster::TILT, ram.yaw + 0.06f * float(std::sin(0.9 * t)), 0.0f);
        float q = ram.squash();
        // Squash widens and flattens together: at q 1 the head is 1.1 wide and 0.86 high.
        head->scale = glm::vec3(1.0f + 0.1f * q, 1.0f - 0.14f * q, 1.0f + 0.1f * q);
        head_y = head->position.y;
    }
    if (engine::MeshInstance3D* jaw = w->datacenter().ram_jaw) {
        jaw->rotation.x =
            lerpf(jaw->rotation.x, std::max(ram.jaw_want(), 0.0f), 1.0f - std::exp(-14.0f * dt));
        // The inside parts are hidden while the jaw is almost shut.
        for (engine::MeshInstance3D* in : w->datacenter().ram_mouth_inside)
            if (in) in->visible = jaw->rotation.x > 0.04f;
    }

    // Needs the head height set above, which stays 0 when there is no head.
    ram.step_hatch(wait, head_y, delta);
    float slide = ram.door_slide(Datacenter::RAM_PIT_R);
    for (size_t i = 0; i < w->datacenter().ram_doors.size() && i < 2; ++i) {
        engine::MeshInstance3D* door = w->datacenter().ram_doors[i];
        if (!door) continue;
        // The two doors slide in opposite directions along the same axis.
        float side = i == 0 ? -1.0f : 1.0f;
        door->position = glm::vec3(w->datacenter().ram_pos.x, ram.door_dy(), w->datacenter().ram_pos.z) +
                         w->datacenter().ram_door_dir * slide * side;
        door->visible = ram.doors_visible();
    }

    float left = ram.pile_left(wait, g.RAM.stomps);
    // Piles narrow as feeds are used but keep their height: with half left the width is 0.675. At
    // 0.02 or less they vanish.
    float width = lerpf(0.35f, 1.0f, left);
    for (const RamTable& tb : w->datacenter().ram_tables) {
        if (!tb.pile) continue;
        tb.pile->visible = left > 0.02f;
        tb.pile->scale = glm::vec3(width, 1.0f, width);
    }

    ram.label_t -= delta;
    if (ram.label_t <= 0 && w->datacenter().ram_label) {
        ram.label_t = 0.25;
        w->datacenter().ram_label->text = ram.label(wait, g.RAM.stomps);
    }
}

// Aims at the raised pose, using OUT_Y instead of the head's present height and leaving out the
// idle sway, so the target is steady for the whole flight.
glm::vec3 Main::_ram_mouth_point() const {
    MeadowWorld* w = _ram_world();
    if (!w) return glm::vec3(0.0f);
    glm::vec3 turned =
        engine::euler_basis(glm::vec3(RamMonster::TILT, ram.yaw, 0.0f)) * w->datacenter().ram_mouth;
    return glm::vec3(w->datacenter().ram_pos.x, RamMonster::OUT_Y, w->datacenter().ram_pos.z) + turned;
}

void Main::_ram_feed(int ti) {
    MeadowWorld* w = _ram_world();
    Game& g = game();
    if (!w || g.RAM.empty() || ti < 0 || size_t(ti) >= w->datacenter().ram_tables.size()) return;
    RamMonster::Feed f = ram.feed(g.ram_wait(), g.RAM.stomps);
    // A full monster takes nothing, so no stick is made.
    if (f == RamMonster::Feed::FULL) return;

    // Built on the first feed and kept, so later sticks share one mesh.
    if (!_ram_stick_mesh) {
        Batcher b;
        w->datacenter().ram_stick(b, glm::scale(glm::mat4(1.0f), glm::vec3(2.2f)));
        _ram_stick_mesh = b.commit();
    }
    auto* stick = add<engine::MeshInstance3D>(_ram_stick_mesh);
    stick->name = "RamStick";
    stick->cast_shadow = false;
    glm::vec3 from = w->datacenter().ram_tables[size_t(ti)].pos + glm::vec3(0, 0.2f, 0);
    glm::vec3 mouth = _ram_mouth_point();
    stick->position = from;
    // Copied into the callback, because the feed state may have moved on by the time the stick
    // lands.
    bool last = f == RamMonster::Feed::LAST;
    engine::Tween& tw = engine::create_tween(stick);
    tw.tween_value<float>(
        0.0f, 1.0f, STICK_SEC,
        [stick, from, mouth](const float& k) {
            // The sine lifts the path by 2.2 at the middle and by nothing at either end, so the
            // stick starts on the table and finishes at the mouth.
            stick->position = glm::mix(from, mouth, k) + glm::vec3(0, 2.2f * float(std::sin(PI_D * k)), 0);
            stick->rotation = glm::vec3(9.0f * k, 5.0f * k, 0.0f);
            stick->scale = glm::vec3(lerpf(1.0f, 0.5f, k));
        },
        stick);
    tw.tween_callback(
        [this, stick, mouth, last] {
            stick->queue_free();
            // Set on arrival, so the bite matches the stick reaching the mouth and not the jump
            // that threw it.
            ram.chomp = 1.0;
            _coin_burst(mouth, 5, 2.5f);
            sfx().play("coin", 1.2);
            haptics().on_pickup();
            if (last) _coin_burst(mouth, 30, 5.0f);
        },
        stick);
    if (!last) return;
    // Full now: the claim goes at once, while the stick is still in flight.
    if (g.is_offline()) {
        double amount = g.open_ram_offline();
        if (amount > 0) _ram_paid(amount);
    } else if (net().is_online()) {
        // Same order as the other claims: the player's update first, then the message.
        _send_update(true);
        net().send({{"t", "rf"}});
    }
}

// Gives one haptic pulse, and clearing label_t lets the sign change at the next near update.
void Main::_ram_paid(double amount) {
    MeadowWorld* w = _ram_world();
    if (!w) return;
    analytics().track("minigame", {{"game", "ram"}, {"amount", amount}});
    glm::vec3 at = w->datacenter().ram_pos + glm::vec3(0, 2.5f, 0);
    _payout_fx(at, at + glm::vec3(0, 1.4f, 0), amount, 1);
    ram.label_t = 0.0;
}
