// The exchange hall's opening bell: a landing beside it rings it, a ring when it is ready starts a bull
// run of falling stock tokens, and the run's score becomes money at its end (offline here, online by the
// server's reply).
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "actors/Player.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Tween.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "kits/Batcher.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "scene/Main.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "worlds/BullMarket.h"
#include "worlds/MeadowWorld.h"
#include "worlds/TickerBoard.h"

namespace {

constexpr float HALF_PI = 1.57079632679489661923f;

}  // namespace

// Null means the bell game is off, which happens without a meadow, without its district, or when
// the bell's position was left at infinity. The world owns the result, so look it up again instead
// of keeping it across a level switch.
BullMarket* Main::_bull() const {
    MeadowWorld* w = _meadow();
    if (!w || !w->bull || _unset(w->bull->bell_pos)) return nullptr;
    return w->bull.get();
}

// One frame of the bell: landing check, swing, the running session, then the label. It does
// nothing while the BELL table is empty.
void Main::_update_bell(double delta) {
    BullMarket* bm = _bull();
    if (!bm || game().BELL.empty()) return;
    glm::vec3 p = player->position;
    float flat = glm::length(glm::vec2(p.x - bm->bell_pos.x, p.z - bm->bell_pos.z));
    // The landing step stands first in the condition so that it sees the grounded state every
    // frame. Behind the distance tests it would be skipped while the player is far away.
    if (bell.landing.step(player->grounded) && flat < 2.4f && p.y > bm->bell_pos.y - 0.5f) _bell_ring();

    if (bell.swing > 0 && bm->bell_node) {
        // The swing fades by 0.5 a second, so from 1.0 it takes two seconds to rest. The angle
        // peaks at 0.55 rad times what is left. It is always applied to the rest pose, so the
        // turns don't add up.
        bell.swing = std::max(0.0f, bell.swing - 0.5f * float(delta));
        bell.swing_t += delta;
        float a = float(std::sin(9.0 * bell.swing_t)) * 0.55f * bell.swing;
        bm->bell_node->set_local_transform(bm->bell_rest *
                                           glm::rotate(glm::mat4(1.0f), a, glm::vec3(1, 0, 0)));
    }
    if (bell.on) _bell_session(delta, *bm);

    // The timer keeps running below zero while the player is beyond 40 units, so the label
    // refreshes on the first frame back in range and then four times a second.
    bell.label_t -= delta;
    if (bell.label_t <= 0 && bm->bell_label && flat < 40.0f) {
        bell.label_t = 0.25;
        bm->bell_label->text = bell.label(game().bell_wait());
    }
}

// The sound and haptic answer every ring, and bell.ring picks what follows. START begins the run
// here, while ASK leaves it to the server, whose "bsr" reply calls _bell_start.
void Main::_bell_ring() {
    Game& g = game();
    sfx().play("cash", 0.55);
    haptics().on_pickup();
    switch (bell.ring(g.bell_wait(), g.is_offline(), net().is_online())) {
        case OpeningBell::Ring::START:
            _bell_start();
            break;
        case OpeningBell::Ring::ASK:
            // The forced pose goes out before the request, so the server receives the player's
            // newest position first.
            _send_update(true);
            net().send({{"t", "bs"}});
            break;
        case OpeningBell::Ring::SWING:
            break;
    }
}

// Also called from a server reply, which can arrive after the world changed, so the district is
// looked up again.
void Main::_bell_start() {
    BullMarket* bm = _bull();
    if (!bm) return;
    bell.start(game().BELL.secs);
    _coin_burst(bm->bell_pos + glm::vec3(0, 2.0f, 0), 20, 3.0f);
    sfx().play("buy", 1.1);
    // Built once and kept in the order of KINDS, because a token's kind indexes both lists.
    // Positive points give an upward arrow, more than one point the bigger token.
    if (_bell_meshes.empty())
        for (const OpeningBell::Kind& k : OpeningBell::KINDS)
            _bell_meshes.push_back(_bell_token_mesh(ColorOps::hex(k.col), k.points > 0, k.points > 1));
}

// Tokens are moved and collected before the time check at the end, so a grab on the last frame
// still scores.
void Main::_bell_session(double delta, BullMarket& bull) {
    Game& g = game();
    bell.left -= delta;
    int target = OpeningBell::whole(g.BELL.target, 40);
    if (bull.board) {
        // The time left can drop below zero on the last frame. The board gets 0 then, since
        // _bell_end uses a negative value to mark the session as over.
        bull.board->session_left = std::max(0.0, bell.left);
        bull.board->session_score = bell.score;
        bull.board->session_target = target;
    }
    hud->set_tutorial(bell.card_title(), bell.card_sub(target));
    std::string post = bell.post_text(target);
    for (engine::Label3D* l : bull.post_labels) {
        if (!l) continue;
        l->text = post;
        l->color = ColorOps::hex("7dff8a");
        l->font_size = 64;
    }

    if (bell.may_drop(delta, int(_bell_tokens.size()))) {
        glm::vec3 at = bull.random_floor(_bell_rng());
        // A drop is skipped when the floor spot is unset or the three meshes are not ready, which
        // keeps the index by kind in range.
        if (!_unset(at) && _bell_meshes.size() == 3) {
            int kind = OpeningBell::kind_for(g.rng().randf());
            auto* node = add<engine::MeshInstance3D>(_bell_meshes[size_t(kind)]);
            node->name = "BellToken";
            node->material_override = _bell_material();
            node->cast_shadow = false;
            node->position = at + glm::vec3(0, 8.0f, 0);
            // The landing point is the floor spot raised by the kind's hover height. The loop
            // below already moves the new token on this same frame, with its age counting from
            // zero.
            _bell_tokens.push_back({node, kind, 0.0, at + glm::vec3(0, OpeningBell::KINDS[kind].hover, 0)});
        }
    }

    glm::vec3 me = player->position;
    // Walks backwards so that an erase only shifts tokens already handled: with five tokens,
    // removing index 3 moves index 4 into its place, and index 2 comes next.
    for (size_t n = _bell_tokens.size(); n-- > 0;) {
        BellToken& tk = _bell_tokens[n];
        tk.t += delta;
        tk.node->position = OpeningBell::token_pos(tk.land, tk.t);
        tk.node->rotation.y += 3.0f * float(delta);
        bool grab = OpeningBell::grabs(tk.land, tk.t, me, _bell_test);
        if (grab) {
            const OpeningBell::Kind& k = OpeningBell::KINDS[tk.kind];
            int pts = bell.grab(tk.kind);
            // Negative points print their own minus sign, so only gains need the plus added.
            _popup(tk.land + glm::vec3(0, 1.0f, 0), engine::strf(pts > 0 ? "+%d" : "%d", pts),
                   ColorOps::hex(k.col));
            if (pts > 0)
                sfx().play("coin", 1.0 + 0.1 * pts);
            else
                sfx().play("jump", 0.5);
            haptics().on_pickup();
        }
        if (grab || tk.t > OpeningBell::LIFE) {
            // Copied out before the erase, after which tk no longer refers to this token. Leaving
            // the list at once also stops a second grab during the 0.2 s shrink, and the tween
            // then frees the node.
            engine::MeshInstance3D* node = tk.node;
            _bell_tokens.erase(_bell_tokens.begin() + long(n));
            engine::Tween& tw = engine::create_tween(node);
            tw.tween_property(node, &node->scale, glm::vec3(0.0f), 0.2);
            tw.tween_callback([node] { node->queue_free(); }, node);
        }
    }
    if (bell.left <= 0) _bell_end(bull);
}

// Offline the score is turned into money right here. Online only the score is sent, and the payout
// shows when the "ber" reply arrives.
void Main::_bell_end(BullMarket& bull) {
    Game& g = game();
    bell.on = false;
    if (bull.board) bull.board->session_left = -1.0;
    hud->set_tutorial("", "");
    for (size_t k = 0; k < bull.post_labels.size(); ++k) {
        engine::Label3D* l = bull.post_labels[k];
        if (!l) continue;
        // Restores the text, colour and size that the session overwrote each frame. Labels count
        // from one, so index 0 reads "POST 1".
        l->text = engine::strf("POST %d", int(k + 1));
        l->color = ColorOps::hex("ffe08a");
        l->font_size = 48;
    }
    // Tokens still in play go without scoring. Those already shrinking have left the list and free
    // themselves.
    for (BellToken& tk : _bell_tokens) tk.node->queue_free();
    _bell_tokens.clear();
    int score = bell.score;
    if (g.is_offline()) {
        double amount = g.end_bell_offline(score);
        if (amount > 0) _bell_paid(amount);
        if (_bell_test)
            engine::out("belltest", "stocks %d / %d, paid +%s (%s), wait %.0f s", score,
                        OpeningBell::whole(g.BELL.target, 40), Game::fmt(amount).c_str(),
                        Game::fmt(g.money - _bell_m0).c_str(), g.bell_wait());
    } else if (net().is_online()) {
        _send_update(true);
        net().send({{"t", "be"}, {"n", score}});
    }
}

// Feedback and tracking only; this method does not add the amount to the player's money.
void Main::_bell_paid(double amount) {
    analytics().track("minigame", {{"game", "bell"}, {"amount", amount}});
    glm::vec3 p = player->position;
    _payout_fx(p, p + glm::vec3(0, 2.2f, 0), amount, 1);
    _coin_burst(p + glm::vec3(0, 0.6f, 0), 30, 4.0f);
    // Makes the label due at once, so it shows the new wait without the quarter-second delay.
    bell.label_t = 0.0;
}

engine::Rng& Main::_bell_rng() {
    // Takes a single draw from the game's generator as a seed. Later landing spots then leave the
    // game's own sequence alone.
    if (!_bell_r) _bell_r = std::make_unique<engine::Rng>(uint64_t(game().rng().randi()));
    return *_bell_r;
}

// All tokens share this one material, so a change to it shows on every token.
std::shared_ptr<engine::Material> Main::_bell_material() {
    if (!_bell_mat) {
        _bell_mat = engine::Material::with_shader("neon");
        _bell_mat->unshaded = true;
    }
    return _bell_mat;
}

std::shared_ptr<engine::Mesh> Main::_bell_token_mesh(glm::vec4 col, bool up, bool big) {
    const float s = big ? 1.9f : 1.45f;
    const glm::vec4 white(1.0f);
    Batcher b;
    const glm::vec3 upright(HALF_PI, 0.0f, 0.0f);
    b.add(Low::cyl(16), Low::xf(glm::vec3(0.0f), upright, glm::vec3(0.48f * s, 0.14f * s, 0.48f * s)), col);
    // The inner disc is narrower but thicker than the outer one (0.38 and 0.16 against 0.48 and
    // 0.14), so it stands out on both faces and leaves a darker rim.
    b.add(Low::cyl(16), Low::xf(glm::vec3(0.0f), upright, glm::vec3(0.38f * s, 0.16f * s, 0.38f * s)),
          ColorOps::lighten(col, 0.25f));
    // Stocks point up, bears down; an arrow on each face. A 3-sided cylinder turned by -90 degrees about x
    // has its first corner at +y.
    const float shaft_y = (up ? -0.06f : 0.06f) * s, head_y = (up ? 0.13f : -0.13f) * s;
    const glm::vec3 head_rot(up ? -HALF_PI : HALF_PI, 0.0f, 0.0f);
    for (float z : {-0.085f * s, 0.085f * s}) {
        b.add(Low::box(),
              Low::xf(glm::vec3(0.0f, shaft_y, z), glm::vec3(0.0f), glm::vec3(0.1f, 0.32f, 0.02f) * s),
              white);
        b.add(Low::cyl(3),
              Low::xf(glm::vec3(0.0f, head_y, z), head_rot, glm::vec3(0.2f * s, 0.02f * s, 0.2f * s)), white);
    }
    return b.commit();
}
