// Other players: their figures, ghost pulls and the tap that opens a profile.
#include "actors/Coin.h"
#include "actors/CoinField.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Log.h"
#include "scene/Main.h"
#include "scene/PetLink.h"
#include "scene/RemoteRules.h"
#include "services/Services.h"
#include "ui/Hud.h"

void Main::_add_remote(const PlayerInfo& info) {
    // The local player's own sid and a sid that already has a figure are turned away, so a
    // repeated announcement keeps the existing figure instead of replacing its pointer in remotes.
    if (info.sid == net().sid || remotes.count(int(info.sid)) || tutorial) return;
    auto p = std::make_unique<Player>();
    p->remote = true;
    p->world = world;
    p->display_name = info.name;
    p->blocked = blocked_sids.count(int(info.sid)) > 0;
    p->magnet_idx = info.magnet;
    p->bag_idx = info.bag;
    if (info.has_look) {
        engine::Json k =
            engine::Json::array({info.look.hat, info.look.shoes, info.look.shirt, info.look.pants});
        if (info.look.has_pets) k.push_back(info.look.pets);
        p->set_remote_look(k);
    }
    p->position = glm::vec3(float(info.x), 0.0f, float(info.z));
    // The raw pointer is taken before the move because p is empty afterwards; the scene tree then
    // owns the figure, and remotes only refers to it.
    Player* raw = p.get();
    add_child(std::move(p));
    PetLink::sync(raw, raw->pet_ids, this);
    raw->snap_to(info.x, info.z, info.yaw, info.h);
    remotes[int(info.sid)] = raw;
}

void Main::_remove_remote(int64_t sid) {
    auto it = remotes.find(int(sid));
    if (it == remotes.end()) return;
    Player* p = it->second;
    // The entry leaves the map before the figure leaves the tree, so no loop over remotes can meet
    // a removed figure. The empty type list then asks for no followers while the owner still
    // exists.
    remotes.erase(it);
    PetLink::sync(p, {}, this);
    remove_child(p);
}

const std::vector<Player*>& Main::_remote_list() const {
    // All callers share this one buffer: the next call overwrites the list an earlier reference
    // points to.
    _remote_buf.clear();
    for (auto& [sid, r] : remotes) _remote_buf.push_back(r);
    return _remote_buf;
}

void Main::_tick_remotes(double delta) {
    glm::vec3 me = player->position;
    for (auto& [sid, r] : remotes) {
        glm::vec3 before = r->position;
        r->remote_tick(delta);
        // Traces the frame time and the speed actually covered: 0.08 m in 0.016 s prints 5.0000.
        // The floor of 0.0001 keeps a zero delta from dividing by zero.
        if (_trace)
            engine::out("trace", "%.4f %.4f", delta,
                        glm::length(r->position - before) / std::max(delta, 0.0001));
        // Judged after remote_tick has moved the figure; the followers come last because they copy
        // the resulting shown flag, which _ghost_pull also checks.
        r->set_shown(RemoteRules::shown_at(r->position, me));
        PetLink::show(r, r->shown);
    }
}

void Main::_ghost_pull(int64_t sid, int64_t spot) {
    auto it = remotes.find(int(sid));
    if (it == remotes.end() || !it->second->shown) return;
    // The range is checked on the 64-bit value, before the narrowing to int below could turn a
    // huge index into a valid one.
    if (spot < 0 || spot >= int64_t(field->points.size())) return;
    Player* r = it->second;
    if (!RemoteRules::ghost_within(r->position, player->position)) return;
    Coin* c = _flyer();
    if (!c) return;
    int s = int(spot);
    // The target is a function rather than a fixed point, so the coin can chase the tip while the
    // other player keeps moving.
    c->launch(
        field->world_pos(s), r, [r] { return r->tip_position(); }, r->magnet_index(), true, s, -1,
        field->type_of(s));
}

void Main::_tap_player(glm::vec2 pos) {
    if (hud->menu_open || !_spawned || !cam) return;
    std::vector<RemoteRules::Candidate> c;
    for (auto& [sid, r] : remotes) c.push_back({sid, r->position});
    int64_t sid = RemoteRules::pick(*cam, _viewport(), pos, c);
    if (sid >= 0) hud->open_profile(sid);
}
