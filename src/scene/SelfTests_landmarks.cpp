// Self-tests of the live world's landmarks: the piggy bank, the festival chest and the rebirth (its small
// games and progress), and the movement through the mine tunnel, over the parkour stones and up a pillar
// tower. Each one finds its landmark missing in another world, says so and does nothing.
#include <cmath>
#include <memory>

#include "actors/CoinField.h"
#include "actors/Player.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/physics/CharacterBody.h"
#include "engine/text/Label3D.h"
#include "engine/ui/Containers.h"
#include "scene/Main.h"
#include "scene/SelfTests.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "worlds/BlockLands.h"
#include "worlds/Festival.h"
#include "worlds/GiantPiggy.h"
#include "worlds/LobbyLandmarks.h"
#include "worlds/MeadowWorld.h"

namespace {

// A height as the climbing tests note it: rounded to centimetres.
double cm(float y) {
    // Widened before scaling so that the result is the double nearest to the centimetre value and
    // prints short: 1.2345 becomes 1.23.
    return std::round(double(y) * 100.0) / 100.0;
}

std::string heights(const std::vector<double>& v) {
    return SelfTests::list(v, [](double h) { return SelfTests::real(h); });
}

}  // namespace

std::string SelfTests::one_line(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += " | ";
        else
            out += c;
    }
    return out;
}

std::string SelfTests::label_text(const engine::Label3D* l) {
    return l ? one_line(l->text) : "none";
}

void SelfTests::piggy_test() {
    MeadowWorld* w = main._meadow();
    if (!w || Main::_unset(w->piggy().piggy_pos) || game().PIGGY.empty())
        return _absent("QUILLORY_DEV_PIGGYTEST", "piggy bank");
    // Shared because the first step writes the starting money and the last one reads it, long
    // after this function has returned.
    auto m0 = std::make_shared<double>(0.0);
    add(0.6)
        .run([this, w, m0] {
            *m0 = game().money;
            // Starts 0.3 above the bank's top, so the player drops onto its back; the held key
            // then makes the jumps for the whole wait.
            place(w->piggy().piggy_pos + glm::vec3(0.0f, 0.3f, 0.0f));
            hold_jump(true);
        })
        .wait(9.0)
        .run([this, w, m0] {
            // The jump action stays pressed until it is released, so this comes before the report.
            hold_jump(false);
            Game& g = game();
            // The count shown belongs to the current round, since a burst starts it again from 0;
            // the payout shows up as the money gained since the first step.
            engine::out(
                "piggytest", "pos %s grounded %s top %s | count %d, paid +%s, refill wait %.0f s, label %s",
                point(main.player->position).c_str(), boolean(main.player->grounded).c_str(),
                point(w->piggy().piggy_pos).c_str(), main.piggy.count, Game::fmt(g.money - *m0).c_str(),
                g.piggy_wait(), label_text(w->piggy().piggy_label).c_str());
            quit();
        });
}

void SelfTests::fest_test() {
    MeadowWorld* w = main._meadow();
    if (!w || Main::_unset(w->fest_pos)) return _absent("QUILLORY_DEV_FESTTEST", "festival chest");
    auto m0 = std::make_shared<double>(0.0);
    add(1.5)
        .run([this, m0] {
            *m0 = game().money;
            main._open_fest();
        })
        .wait(0.6)
        .run([this, w, m0] {
            Game& g = game();
            bool panel = main.hud->fest_panel && main.hud->fest_panel->visible;
            engine::out("festtest", "+%d money, wait %.0f s, label %s, panel %s", int(g.money - *m0),
                        g.fest_wait(), label_text(w->festival().fest_label).c_str(), boolean(panel).c_str());
            // Opens the chest again within the same step. The difference is still taken from the
            // starting money, so a second opening that pays nothing repeats the amount printed
            // above.
            main._open_fest();
            engine::out("festtest", "second open: money diff now %d", int(g.money - *m0));
        });
}

void SelfTests::rebirth_test() {
    add(1.5).run([this] {
        Game& g = game();
        // Formatted before the signal goes out, because the rebirth changes the very fields that
        // are read here.
        std::string before =
            engine::strf("rebirths %d, money %s, magnet %d, mult x%s", g.rebirths, Game::fmt(g.money).c_str(),
                         g.magnet, Game::fmt(g.rebirth_mult()).c_str());
        // Emits the HUD's own confirmation signal, so the rebirth takes the route of a confirmed
        // panel instead of a direct call.
        main.hud->rebirth_confirmed.emit();
        bool panel = main.hud->rebirth_panel && main.hud->rebirth_panel->visible;
        engine::out("rebirthtest", "before: %s | panel was open: %s", before.c_str(), boolean(panel).c_str());
        CoinField* f = main.field;
        int alive = 0;
        // The test for f inside the condition makes a scene without a coin field print 0/0.
        for (size_t i = 0; f && i < f->alive.size(); ++i) alive += f->alive[i] ? 1 : 0;
        int spots = f ? int(f->alive.size()) : 0;
        glm::vec3 at = glm::round(main.player->position);
        engine::out("rebirthtest",
                    "after: rebirths %d, money %s, magnet %d, bag %d, hat %d, shoes %d, biomes %s, mult x%s, "
                    "tokens %s, at %s, coins alive %d/%d",
                    g.rebirths, Game::fmt(g.money).c_str(), g.magnet, g.bag_tier, g.hat, g.shoes,
                    list(g.unlocked_biomes, [](int b) { return std::to_string(b); }).c_str(),
                    Game::fmt(g.rebirth_mult()).c_str(), Game::fmt(g.rebirth_tokens).c_str(),
                    point(at).c_str(), alive, spots);
    });
}

// --- movement through the landmarks ---

void SelfTests::mine_test() {
    MeadowWorld* w = main._meadow();
    if (!w || w->blocks().mine_mouth() == BlockLands::NO_CELL)
        return _absent("QUILLORY_DEV_MINETEST", "mine");
    struct S {
        double t = 0.0;
        float last_x = 0.0f;
    };
    // The time and the last reported x must survive from frame to frame, so the steps share them
    // on the heap.
    auto s = std::make_shared<S>();
    // A ground cell as a 2D vector: its y component holds the world z.
    glm::vec2 m(float(w->blocks().mine_mouth().first), float(w->blocks().mine_mouth().second));
    add(1.0)
        .run([this, m, s] {
            // Half a unit is added to stand in the middle of the cell: mouth (4, 7) gives x 4.5, z
            // 7.5.
            place(glm::vec3(m.x + 0.5f, 0.0f, m.y + 0.5f));
            s->last_x = main.player->position.x;
        })
        .wait(0.3)
        .run([this] { walk(glm::vec2(0.0f, -1.0f)); })
        .during(5.0,
                [this, w, s](double dt) {
                    s->t += dt;
                    Player& p = *main.player;
                    engine::CharacterBody* body = p.collision_body();
                    if (!body) return;
                    for (const engine::Hit& h : body->contacts()) {
                        // Skips contacts that push mostly up or down, such as the floor or a
                        // gentle slope along the walk. A normal of (0, 0.9, 0.44) is skipped,
                        // while (0.1, 0.99, 0) is printed because it pushes sideways.
                        if (std::abs(h.normal.x) <= 0.05f && std::abs(h.normal.z) <= 0.5f) continue;
                        std::string shape = h.shape_position ? std::string(engine::shape_kind_name(h.kind)) +
                                                                   " at " + point(*h.shape_position)
                                                             : "?";
                        engine::out("minetest", "t=%.2f pos=(%.2f, %.2f) normal=%s shape=%s", s->t,
                                    p.position.x, p.position.z, point(h.normal).c_str(), shape.c_str());
                    }
                    // The walk goes straight along -z, so a change in x means that something
                    // pushed the player aside. The reference moves only when a line is printed, so
                    // slow creep adds up: 0.008 a frame is reported on the third frame.
                    if (std::abs(p.position.x - s->last_x) > 0.02f) {
                        // Probes the ground 0.1 further along the walking direction.
                        glm::vec2 ahead(p.position.x, p.position.z - 0.1f);
                        engine::out(
                            "minetest",
                            "drift x %.2f -> %.2f at z=%.2f floor=%s on_floor=%s y=%.3f vel=%s walk=%s",
                            s->last_x, p.position.x, p.position.z, point(body->floor_normal()).c_str(),
                            boolean(body->is_on_floor()).c_str(), p.position.y, point(p.velocity).c_str(),
                            boolean(w->is_walkable(ahead)).c_str());
                        s->last_x = p.position.x;
                    }
                })
        .run([this, m] {
            walk(glm::vec2(0.0f));
            engine::out("minetest", "end pos (%.2f, %.2f), mouth z=%d, tunnel end z~%d",
                        main.player->position.x, main.player->position.z, int(m.y), int(m.y) - 15);
            quit();
        });
}

// Queues one attempt. Its last step judges the landing and, after a miss, calls this method again;
// as that happens inside a running step, the retry is placed before the steps of the next target.
// Each target therefore notes exactly one height, from the successful or the last attempt. The
// captured script reference holds because the script outlives its own steps.
void SelfTests::climb_to(SelfTestScript& sc, const Climb& c, int tries,
                         std::shared_ptr<std::vector<double>> noted) {
    glm::vec2 target = c.target;
    float threshold = c.threshold, ok_dist = c.ok_dist;
    sc.run([this, c] {
          // Sets the direction before the jump is requested, so the player already has a heading
          // at take-off; the 0 threshold means it is set even very close to the target.
          if (c.walk_first) steer(c.target, 0.0f);
          main.player->request_jump();
      })
        .during(0.9, [this, target, threshold](double) { steer(target, threshold); })
        .run([this] { walk(glm::vec2(0.0f)); })
        .wait(0.25)
        .run([this, &sc, c, target, ok_dist, tries, noted] {
            Player& p = *main.player;
            // A landing counts when the player is grounded and near the target on the ground
            // plane. Height is not part of the check, only noted for comparison in the printed
            // line.
            bool ok = glm::distance(glm::vec2(p.position.x, p.position.z), target) < ok_dist && p.grounded;
            if (!ok && tries > 1)
                climb_to(sc, c, tries - 1, noted);
            else
                noted->push_back(cm(p.position.y));
        });
}

void SelfTests::climb_test() {
    MeadowWorld* w = main._meadow();
    if (!w) return _absent("QUILLORY_DEV_CLIMBTEST", "parkour stones");
    const glm::vec2 centre(0.0f, -2.5f);
    std::vector<glm::vec2> targets;
    std::vector<float> expected;
    for (const auto& row : LobbyLandmarks::PARKOUR) {
        float a = glm::radians(row.angle);
        // The stones stand on a circle of radius 6 around the centre: an angle of 0 gives (6,
        // -2.5).
        targets.push_back(centre + glm::vec2(std::cos(a), std::sin(a)) * 6.0f);
        expected.push_back(row.h);
    }
    auto noted = std::make_shared<std::vector<double>>();
    SelfTestScript& sc = add(1.0);
    glm::vec2 first = targets[0];
    sc.run([this, first, centre] {
          // Starts 2.2 inside the circle on the line to the first stone: for a stone at (6, -2.5)
          // that is (3.8, -2.5).
          glm::vec2 at = first + glm::normalize(centre - first) * 2.2f;
          place(glm::vec3(at.x, 0.0f, at.y));
      }).wait(0.3);
    // Only queues the climbs; each one starts where the one before it ended, so the order of the
    // targets is the route.
    for (glm::vec2 t : targets) climb_to(sc, {t, 0.15f, 0.6f, true}, 3, noted);
    sc.run([this, noted, expected] {
        engine::out("climbtest", "standing heights: %s (expected %s)", heights(*noted).c_str(),
                    list(expected, [](float h) { return real(h); }).c_str());
        quit();
    });
}

void SelfTests::tower_test() {
    MeadowWorld* w = main._meadow();
    if (!w || w->towers.empty()) return _absent("QUILLORY_DEV_TOWERTEST", "pillar towers");
    const glm::mat4 t = w->towers[0];
    const glm::vec3 tops[4] = {
        {0.2f, 0.0f, -0.9f}, {-0.7f, 0.0f, 0.7f}, {0.9f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f}};
    std::vector<glm::vec2> targets;
    for (glm::vec3 top : tops) {
        // The w of 1 applies the tower's translation as well as its rotation. Only x and z are
        // kept, since steering works on the ground plane.
        glm::vec3 p = glm::vec3(t * glm::vec4(top, 1.0f));
        targets.emplace_back(p.x, p.z);
    }
    // The fourth column of the matrix is the tower's position.
    glm::vec2 c(t[3].x, t[3].z);
    glm::vec2 out = targets[0] - c;
    // Starts 2 units outside the first pillar, on the line from the tower's middle through it. For
    // an unrotated tower the offset (0.2, -0.9) leads to about (0.63, -2.85) from the middle. The
    // fixed direction is used when the pillar lies on the middle, where normalising would divide
    // by zero.
    glm::vec2 start =
        targets[0] + (glm::length(out) > 1e-4f ? glm::normalize(out) : glm::vec2(1.0f, 0.0f)) * 2.0f;
    auto noted = std::make_shared<std::vector<double>>();
    auto m0 = std::make_shared<double>(0.0);
    SelfTestScript& sc = add(1.0);
    // The starting money is read only after the player has been placed and has settled, so the
    // printed gain covers just the climb.
    sc.run([this, start] { place(glm::vec3(start.x, 0.0f, start.y)); }).wait(0.3).run([m0] {
        *m0 = game().money;
    });
    // Unlike the parkour climb, the jump is requested before any steering, and the landing must be
    // closer: 0.5 instead of 0.6.
    for (glm::vec2 top : targets) climb_to(sc, {top, 0.12f, 0.5f, false}, 3, noted);
    // Leaves half a second after the last landing before the money is compared.
    sc.wait(0.5).run([this, noted, m0] {
        engine::out("towertest", "standing heights %s (expected ~[1.2, 1.6, 2.2, 3.2]), gift money +%d",
                    heights(*noted).c_str(), int(game().money - *m0));
        quit();
    });
}
