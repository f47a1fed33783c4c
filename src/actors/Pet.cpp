/*
 * Keeps an owner's pets in formation around it. sync matches the owner's pet_nodes to the wanted
 * types; the parent node owns the followers and the list holds weak references. set_pet loads a
 * type's mesh and effect, but needs the model that enter_tree makes. In a play world, process aims
 * at a spot, adds a push away from the other pets, lets steer bend the step around walls and
 * ground_at give the height, then poses the model.
 */
#include "actors/Pet.h"

#include <algorithm>
#include <cmath>

#include "actors/Player.h"
#include "actors/RarityFX.h"
#include "actors/World.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsSpace.h"
#include "engine/physics/StaticBody.h"
#include "kits/Angles.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "services/Game.h"
#include "services/Services.h"

using namespace engine;

const std::array<glm::vec3, 5> Pet::SHOW_SPOTS = {glm::vec3(1.0f, 0, 0.3f), glm::vec3(-1.05f, 0, 0.45f),
                                                  glm::vec3(0.95f, 0, 1.4f), glm::vec3(-0.95f, 0, 1.5f),
                                                  glm::vec3(0, 0, 1.9f)};

namespace {

// Brings an angle into [-PI, PI). fmod keeps the sign of its input, hence the extra turn for
// negatives; 1.5 PI becomes -0.5 PI.
float wrap_angle(float a) {
    a = std::fmod(a + PI, 2 * PI);
    if (a < 0) a += 2 * PI;
    return a - PI;
}

// Goes fraction f along the shorter arc: from 3.0 to -3.0 the difference of -6.0 wraps to about
// 0.28, so the turn crosses PI instead of running back through 0.
float turn_toward(float from, float to, float f) {
    return from + wrap_angle(to - from) * f;
}

glm::vec3 turned(glm::vec3 v, float yaw) {
    float c = std::cos(yaw), s = std::sin(yaw);
    return glm::vec3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
}

// Followers start their animation clocks apart so they do not move in step.
Rng& clock_rng() {
    static Rng r(1234);
    return r;
}

}  // namespace

Pet::Pet() : Node3D("Pet") {
    clock = clock_rng().randf() * 10.0;
    visible = false;
}

void Pet::sync(Player* owner, const std::vector<int>& types, Node* parent) {
    if (!owner) return;
    auto& list = owner->pet_nodes;
    while (list.size() > types.size()) {
        if (Pet* p = list.back().get()) {
            p->visible = false;
            // Without an owner process returns at once, so a pet waiting to be freed no longer
            // moves.
            p->follow.reset();
            if (p->is_inside_tree())
                p->queue_free();
            else if (p->parent())
                p->parent()->remove_child(p);
        }
        list.pop_back();
    }
    auto make = [&](int i) -> Pet* {
        if (!parent) return nullptr;
        auto up = std::make_unique<Pet>();
        up->follow = Weak<Player>(owner);
        up->index = i;
        return static_cast<Pet*>(parent->add_child(std::move(up)));
    };
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i].get()) list[i] = Weak<Pet>(make(int(i)));  // freed behind our back: made again
    while (list.size() < types.size()) list.push_back(Weak<Pet>(make(int(list.size()))));
    // A new follower starts at pet_id -1, so an empty slot stays hidden without a set_pet call,
    // and an unchanged type keeps its mesh and effect.
    for (size_t i = 0; i < types.size(); ++i)
        if (Pet* p = list[i].get(); p && p->pet_id != types[i]) p->set_pet(types[i]);
}

// The id is stored even before the model exists, so enter_tree can apply it later. A negative id
// hides the pet and removes its effect.
void Pet::set_pet(int id) {
    pet_id = id;
    if (!model) return;  // entering the scene makes the model and comes back here
    visible = id >= 0;
    if (effect) {
        model->remove_child(effect);
        effect = nullptr;
    }
    if (id < 0) return;
    model->mesh = Player::shared_mesh("pet" + std::to_string(id));
    Game* g = Services::current_game();
    if (!g || id >= int(g->PETS.size())) return;
    const PetDef& row = g->PETS[size_t(id)];
    if (row.rarity >= 2) {
        auto fx = std::make_unique<RarityFX>();
        fx->rarity = row.rarity;
        fx->color = ColorOps::lighten(ColorOps::hex(row.c3, ColorOps::hex("ffffff")), 0.2f);
        fx->radius = 0.45f;
        fx->position = glm::vec3(0, 0.45f, 0);
        effect = static_cast<RarityFX*>(model->add_child(std::move(fx)));
    }
}

void Pet::enter_tree() {
    if (!model) {
        model = add<MeshInstance3D>();
        model->name = "Model";
        model->material_override = Low::plain_material();
        set_pet(pet_id);
    }
}

std::shared_ptr<const PhysicsSpace> Pet::_space() const {
    if (auto sp = space.lock()) return sp;
    // In a play world the owner's world holds the collision layer; showcases and bare scenes have none.
    Player* owner = follow.get();
    World* w = owner ? owner->world.get() : nullptr;
    if (w && w->collision) return w->collision->space();
    return nullptr;
}

// Slots past the fifth reuse rows: index 7 takes row 2. Index 5 shares the spot of index 0, and
// the separation push in process spreads such pairs.
glm::vec3 Pet::spot_at(float yaw) const {
    return turned(SHOW_SPOTS[size_t(std::max(index, 0)) % SHOW_SPOTS.size()], yaw);
}

float Pet::_hover() const {
    Game* g = Services::current_game();
    if (g && pet_id >= 0 && pet_id < int(g->PETS.size()) && g->PETS[size_t(pet_id)].kind == "whale")
        return 0.45f;
    return 0.0f;
}

void Pet::_idle(float hover) {
    float b = std::sin(2.4f * float(clock));
    model->position.y = hover > 0 ? hover + 0.05f * std::sin(2.0f * float(clock)) : 0.0f;
    model->rotation.x = 0.0f;
    model->rotation.z = 0.0f;
    model->scale = glm::vec3(1 + 0.02f * b, 1 - 0.025f * b, 1 + 0.02f * b);
}

// The ray starts 0.45 above p, so the pet can be lifted onto a ledge up to that height, and ends 8
// below it.
float Pet::ground_at(glm::vec3 p) {
    auto sp = _space();
    if (!sp) return p.y;
    ++rays;
    auto hit = sp->ray(p + glm::vec3(0, MAX_STEP + 0.05f, 0), p - glm::vec3(0, 8, 0), WORLD_LAYER);
    return hit ? hit->point.y : p.y;
}

// Casts from the height where ground_at starts, so a ledge low enough to climb passes under the
// ray. dir must have unit length for n to be a distance.
bool Pet::blocked(glm::vec3 dir, float n) {
    auto sp = _space();
    if (!sp) return false;
    ++rays;
    glm::vec3 from = global_position() + glm::vec3(0, MAX_STEP + 0.05f, 0);
    auto hit = sp->ray(from, from + dir * (n + RADIUS), WORLD_LAYER);
    return hit && hit->normal.y < 0.6f;
}

// gap is the distance to the formation spot. Below WAIT_DIST a blocked pet waits instead of
// circling the wall.
glm::vec3 Pet::steer(glm::vec3 s, float gap) {
    if (!_space()) return s;
    float n = glm::length(s);
    if (n <= 0.0f) return s;
    glm::vec3 dir = s / n;
    if (!blocked(dir, n)) return s;
    if (gap < WAIT_DIST) return glm::vec3(0.0f);
    // The side is chosen afresh once 0.8 s have passed without a blocked detour; until then it is
    // kept, so the pet does not waver. Index 1 at clock 3.7 gives 1 + 3 = 4, even, so side 1.
    if (detour_timer <= 0.0f) detour_side = ((index + int64_t(std::floor(clock))) % 2 == 0) ? 1 : -1;
    detour_timer = 0.8f;
    for (float turn : {1.0f, 1.6f, -1.0f, -1.6f}) {
        glm::vec3 d = turned(dir, turn * float(detour_side));
        if (!blocked(d, n)) {
            // A negative turn worked on the opposite side, so that side is tried first next time.
            if (turn < 0) detour_side = -detour_side;
            return d * n;
        }
    }
    return glm::vec3(0.0f);
}

void Pet::_showcase(Player* owner, glm::vec3 me, float yaw) {
    (void)owner;
    set_global_position(me + spot_at(yaw));
    rotation.y = yaw;
    scale = glm::vec3(1.0f);
    _idle(_hover());
}

void Pet::process(double delta) {
    rays = 0;
    Player* owner = follow.get();
    if (!owner || pet_id < 0 || !model) return;
    float dt = std::isfinite(delta) && delta > 0 ? float(delta) : 0.0f;
    clock += dt;
    glm::vec3 me = owner->global_position();
    float yaw = owner->model ? owner->model->rotation.y : owner->rotation.y;
    if (owner->showcase) {
        _showcase(owner, me, yaw);
        return;
    }
    // The exponential makes the smoothing independent of frame rate: a 0.1 s frame covers 1 -
    // e^-0.4, about a third of the remaining turn.
    followed_yaw = turn_toward(followed_yaw, yaw, 1.0f - std::exp(-TURN_RATE * dt));
    detour_timer -= dt;
    glm::vec3 pos = global_position();
    glm::vec2 off(pos.x - me.x, pos.z - me.z);
    // On the first frame, or when left too far behind, the pet jumps to its spot and its fall
    // speed and ground state start over.
    if (!placed || glm::length(off) > SNAP_DIST) {
        followed_yaw = yaw;
        pos = me + spot_at(yaw) * WORLD_SCALE;
        set_global_position(pos);
        placed = true;
        vspeed = 0.0f;
        settled = false;
    }
    glm::vec3 target = me + spot_at(followed_yaw) * WORLD_SCALE;
    glm::vec3 flat = target - pos;
    flat.y = 0.0f;
    float gap = glm::length(flat);
    for (const auto& w : owner->pet_nodes) {
        Pet* o = w.get();
        if (!o || o == this || !o->visible) continue;
        glm::vec3 away = pos - o->global_position();
        away.y = 0.0f;
        float d = glm::length(away);
        if (d < SEPARATION) {
            // Two pets on the same point have no direction between them, so the slot index
            // supplies one. At distance 0.35 the overlap is 0.5 and the push 0.3.
            glm::vec3 u = d > 0.001f ? away / d : turned(glm::vec3(1, 0, 0), float(index));
            flat += u * (SEPARATION - d) * 0.6f;
        }
    }
    glm::vec3 step(0.0f);
    if (glm::length(flat) > 0.08f) {
        Game* g = Services::current_game();
        bool local = !owner->remote;
        // The cap lies 35% above the owner's speed so the pet can catch up. Without a Game it is 7
        // * 1.35 = 9.45, reached once flat is about 2.36 long.
        float top = float(g ? (local ? g->move_speed() : g->RUN_SPEED * 2.0) : 7.0) * 1.35f;
        glm::vec3 v = flat * CHASE;
        float vl = glm::length(v);
        if (vl > top) v *= top / vl;
        step = steer(v * dt, gap);
    }
    glm::vec3 p = pos + step;
    bool still = step == glm::vec3(0.0f);
    // A pet standing still on found ground is settled and casts no further ground rays until it
    // moves.
    if (!still || !settled) {
        float gy = ground_at(p);
        if (gy >= p.y - 0.02f) {
            p.y = gy;
            vspeed = 0.0f;
            settled = still;
        } else {
            vspeed -= GRAVITY * dt;
            p.y = std::max(gy, p.y + vspeed * dt);
            if (p.y <= gy) vspeed = 0.0f;
        }
    }
    set_global_position(p);
    // The floor under dt avoids dividing by zero on an empty frame.
    bool moving = glm::length(step) / std::max(dt, 0.001f) > 0.4f;
    glm::vec3 face = moving ? step : glm::vec3(-std::sin(followed_yaw), 0, -std::cos(followed_yaw));
    face.y = 0.0f;
    if (glm::length(face) > 0.01f)
        rotation.y = turn_toward(rotation.y, std::atan2(-face.x, -face.z), 1.0f - std::exp(-10.0f * dt));
    float hover = _hover();
    if (moving) {
        model->position.y = std::fabs(std::sin(11.0f * float(clock))) * 0.12f + hover;
        model->rotation.x = -0.08f;
        model->rotation.z = 0.08f * std::sin(11.0f * float(clock));
        model->scale = glm::vec3(1.0f);
    } else {
        _idle(hover);
    }
    scale = glm::vec3(WORLD_SCALE);
}
