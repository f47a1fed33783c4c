// Progress self-tests: tutorial autoplay, profile reset across two scenes, the gift box.
#include <cmath>
#include <memory>

#include "actors/CoinField.h"
#include "actors/Gift.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Env.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "scene/Main.h"
#include "scene/SelfTests.h"
#include "scene/TutorialCoach.h"
#include "services/Services.h"
#include "ui/Hud.h"

namespace {

// Whole-metre ground point.
glm::vec2 metres(glm::vec2 p) {
    return glm::round(p);
}

}  // namespace

// Plays the tutorial as a small state machine, called with the step time until it returns true. A
// pass either counts down a wait, buys from the open shop, or picks a goal from the current money,
// bag and coins and walks toward it. The goal is chosen anew in every walking pass, so nothing has
// to be undone when a purchase or a sale changes the situation.
void SelfTests::tut_test() {
    struct S {
        double t = 0.0;     // summed step times; waits inside a pass do not count
        double hold = 0.0;  // a wait inside a pass still running
        int stage = 0;      // 0 walking, 1 waiting before the buy, 2 waiting after it
        long last_report = -1;
    };
    auto s = std::make_shared<S>();
    add(1.0).until([this, s](double dt) {
        Main& m = main;
        Game& g = game();
        // While a wait runs, the pass ends here, before the time limit and the steering. When it
        // runs out, stage 1 buys and starts a second wait, while stage 2 drops back to walking and
        // goes on within the same pass.
        if (s->hold > 0.0) {
            s->hold -= dt;
            if (s->hold > 0.0) return false;
            if (s->stage == 1) {
                // The kind is copied before the shop is closed, and the money is logged before the
                // purchase changes it.
                std::string kind = m.hud->shop_kind;
                engine::out("tuttest", "t=%.0f buy %s at $%s", s->t, kind.c_str(),
                            Game::fmt(g.money).c_str());
                g.buy(kind, 0);
                m.hud->close_shop();
                s->stage = 2;
                s->hold = 0.5;
                return false;
            }
            s->stage = 0;
        }
        // The run ends after 240 s of counted time, or earlier once a level switch has begun.
        // Walking is stopped first so that no movement input stays set.
        if (s->t >= 240.0 || m._switching()) {
            walk(glm::vec2(0.0f));
            engine::out("tuttest", "done t=%.0f switching=%s level=%s", s->t, boolean(m._switching()).c_str(),
                        g.level.c_str());
            return true;
        }
        s->t += dt;
        // An open shop takes priority over any goal: the player stands still for 0.6 s, then the
        // stage 1 branch above buys item 0.
        if (!m.hud->shop_kind.empty()) {
            walk(glm::vec2(0.0f));
            s->stage = 1;
            s->hold = 0.6;
            return false;
        }
        glm::vec2 me(m.player->position.x, m.player->position.z);
        std::string kind = TutorialCoach::missing_kind(g);
        double cost = 0.0;
        if (!kind.empty()) {
            auto items = g.shop_items(kind);
            cost = items.empty() ? 0.0 : items[0].cost;
        }
        bool full = g.bag_n >= g.bag_capacity();
        std::optional<glm::vec2> goal;
        const ShopZone* zone = kind.empty() ? nullptr : m.world->shop(kind);
        // The order of these cases matters: an affordable missing item comes first, then selling,
        // then collecting. A missing shop zone makes the first case fail, so the goal never comes
        // from a null zone.
        if (!kind.empty() && g.money >= cost && zone) {
            goal = zone->pos;
        } else if (kind.empty() && full) {
            goal = m.world->deposit_pos;
        } else if (!kind.empty() && (full || (g.bag_n > 0 && g.money + g.sell_price(g.bag_v) >= cost))) {
            // Selling early is worth the walk once it covers the price: with a cost of 50, 30 in
            // hand and a bag worth 20, the player goes to sell even though the bag is not full.
            // The test for bag_n keeps an empty bag from triggering this.
            goal = m.world->deposit_pos;
        } else {
            // Otherwise the nearest living coin is the goal, measured on the ground plane so that
            // height does not count. With no coin alive the goal stays empty and the player stands
            // still.
            float best = INFINITY;
            for (int i = 0; i < int(m.field->alive.size()); ++i) {
                if (!m.field->is_alive(i)) continue;
                glm::vec3 w = m.field->world_pos(i);
                float d = glm::distance(me, glm::vec2(w.x, w.z));
                if (d < best) {
                    best = d;
                    goal = glm::vec2(w.x, w.z);
                }
            }
        }
        // Stopping within 0.3 m also keeps normalize away from a zero-length vector, which would
        // give NaN as a direction.
        if (goal && glm::distance(me, *goal) > 0.3f)
            walk(glm::normalize(*goal - me));
        else
            walk(glm::vec2(0.0f));
        // One report per 5 s of counted time: 4.9 gives 0 and 5.0 gives 1. Since last_report
        // starts at -1, the first walking pass reports too.
        long report = long(std::floor(s->t / 5.0));
        if (report != s->last_report) {
            s->last_report = report;
            std::string title = m.hud->_tut_title ? m.hud->_tut_title->text : "";
            engine::out("tuttest", "t=%.0f money=%s bag=%d/%d step=%s pos=%s goal=%s dep=%s", s->t,
                        Game::fmt(g.money).c_str(), g.bag_n, g.bag_capacity(), title.c_str(),
                        point(metres(me)).c_str(), goal ? point(metres(*goal)).c_str() : "none",
                        point(m.world->deposit_pos).c_str());
        }
        return false;
    });
}

// First half of the reset check: it logs the profile, applies an emptied one to the running game,
// lets that run for half a second and then changes level. It does not quit, because
// after_reset_test finishes the run in the new scene.
void SelfTests::reset_test() {
    add(1.0)
        .run([this] {
            Game& g = game();
            engine::out("resettest", "before: money %s pets %d magnet %d rebirths %d level %s",
                        Game::fmt(g.money).c_str(), int(g.pets.size()), g.magnet, g.rebirths,
                        g.level.c_str());
            // A tier of -1 means not owned, while 0 is already the first item;
            // TutorialCoach::missing_kind reads ownership the same way.
            engine::Json st = {{"money", 0},
                               {"bag", {0, 0}},
                               {"bag_tier", -1},
                               {"magnet", -1},
                               {"total", 0},
                               {"biomes", {0}},
                               {"hat", 0},
                               {"shoes", 0},
                               {"shirt", 0},
                               {"pants", 0},
                               {"own", {-1, -1, 0, 0}},
                               {"chests", engine::Json::array()},
                               {"pets", engine::Json::array()},
                               {"pet_eq", engine::Json::array()},
                               {"rebirths", 0},
                               {"tokens", 0}};
            g.apply_reset(st);
            engine::out("resettest", "after reset: money %s pets %d magnet %d", Game::fmt(g.money).c_str(),
                        int(g.pets.size()), g.magnet);
        })
        .wait(0.5)
        .run([this] {
            engine::out("resettest",
                        "alive after 0.5 s; switching to the tutorial like the server's 'lvl' does");
            // The reloaded scene reads these: it runs the second half and starts in the tutorial.
            engine::set_env("QUILLORY_DEV_RESETTEST", "");
            // Both variables have to be set before the switch, since the new scene reads them as
            // it starts.
            engine::set_env("QUILLORY_LEVEL", "");
            main._switch_level("tutorial", false);
        });
}

void SelfTests::after_reset_test() {
    add(2.0).run([this] {
        std::string w = main.world ? type_name(*main.world) : "none";
        engine::out("resettest", "new scene up: level %s, world %s, magnet %d", game().level.c_str(),
                    w.c_str(), game().magnet);
        quit();
    });
}

void SelfTests::gift_test() {
    // Leaving before any step is queued lets the steps below use gifts[0] without checking again.
    if (main.gifts.empty()) {
        engine::out("gifttest", "this level has no gift box; nothing to test");
        quit();
        return;
    }
    // Filled in by the first step, not here, so money that changes before the script starts is
    // left out. Both later reports subtract this same value.
    auto m0 = std::make_shared<double>(0.0);
    add(1.0)
        .run([this, m0] {
            *m0 = game().money;
            // Places the player 1.4 m to the side along x, so the first report shows whether
            // merely standing near pays out. The later walk toward negative x then leads into the
            // box.
            place(main.gifts[0]->base + glm::vec3(1.4f, 0.3f, 0.0f));
        })
        .wait(0.5)
        .run([this, m0] {
            engine::out("gifttest", "next to it: money %d, standing at y=%.2f, gift visible=%s",
                        int(game().money - *m0), main.player->position.y,
                        boolean(main.gifts[0]->visible).c_str());
        })
        .during(0.6, [this](double) { walk(glm::vec2(-1.0f, 0.0f)); })
        .run([this] { walk(glm::vec2(0.0f)); })
        .wait(0.3)
        .run([this, m0] {
            engine::out(
                "gifttest", "after touching: +%d money (expected %d), gift visible=%s, back in %.0f s",
                int(game().money - *m0), 100, boolean(main.gifts[0]->visible).c_str(), game().gift_wait(0));
            quit();
        });
}
