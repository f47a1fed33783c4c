// End to end against the real stand-in server on a free loopback port: the play scene in this process,
// driven only through synthetic key and touch events, plays the tutorial to its end (its card counting the
// coins as they land) and lands in the main level; there a second client (a bare play connection) sees its
// pose and ghost pulls, it sees the second client's, and after a sale the server's record holds the
// client's money. The game runs in fixed frames on its own clock, so a loaded machine plays the same game
// in slower frames rather than less of it.
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>

#include "../tools/ChildProcess.h"
#include "AccountStore.h"
#include "actors/CoinField.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Loop.h"
#include "engine/platform/Image.h"
#include "engine/platform/Input.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/SceneHost.h"
#include "engine/platform/Screenshot.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "scene/Main.h"
#include "services/Services.h"
#include "ui/Hud.h"
#include "worlds/IslandsWorld.h"

namespace fs = std::filesystem;
using engine::Json;

namespace {

// Every frame moves the game's clock by exactly this (the player's physics takes steps up to 0.1 s).
constexpr double STEP = 0.05;
// Guards against a game that never gets there, in seconds of game time; a working run plays about 45 s.
// A phase may take up to LIMIT and the whole test up to TOTAL_LIMIT.
constexpr double LIMIT = 200.0;
constexpr double TOTAL_LIMIT = 250.0;
// Wall-clock guard against a hang, under the test runner's own timeout, so that a run too slow fails at
// the phase it was in, with its state printed.
constexpr double WALL_LIMIT = 285.0;
constexpr double EXIT_LIMIT = 20.0;  // the stand-in's orderly exit after SIGTERM, then it is killed

std::string server_exe() {
    return engine::exe_dir() + "../tools/devserver/quillory-devserver";
}

// Holds the movement keys toward a ground point; releases them all when there.
class Steer {
public:
    void toward(glm::vec3 from, glm::vec2 to, float near = 0.4f) {
        glm::vec2 d = to - glm::vec2(from.x, from.z);
        set(SDL_SCANCODE_D, d.x > near);
        set(SDL_SCANCODE_A, d.x < -near);
        set(SDL_SCANCODE_S, d.y > near);
        set(SDL_SCANCODE_W, d.y < -near);
    }
    void stop() {
        for (int k : {SDL_SCANCODE_D, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_W}) set(k, false);
    }

private:
    void set(int key, bool down) {
        if (_down[key] == down) return;
        _down[key] = down;
        engine::input().key(key, down);
    }
    std::map<int, bool> _down;
};

class PlayEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        started = std::chrono::steady_clock::now();
        engine::set_clock(&clock);
        dir = fs::temp_directory_path() / ("play_e2e_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "user");
        fs::create_directories(dir / "server");
        ASSERT_TRUE(server.start({server_exe(), "--port", "0", "--data", (dir / "server").string()}));
        static const std::regex LISTEN(R"(listening on 127\.0\.0\.1:(\d+))");
        std::smatch m;
        ASSERT_TRUE(server.read_until([&] { return std::regex_search(server.out, m, LISTEN); }, LIMIT))
            << server.err;
        port = m[1].str();
        for (const char* k :
             {"QUILLORY_OFFLINE", "QUILLORY_ENV", "QUILLORY_SHOT", "QUILLORY_LEVEL", "QUILLORY_DEV_FRESH",
              "QUILLORY_START", "QUILLORY_DEV_INTRO", "QUILLORY_DEV_BIOME"})
            engine::set_env(k, std::nullopt);
        engine::set_env("QUILLORY_USER_DIR", (dir / "user").string() + "/");
        engine::set_env("QUILLORY_API", "http://127.0.0.1:" + port);
        engine::set_env("QUILLORY_WS", "ws://127.0.0.1:" + port + "/play");
        engine::set_env("QUILLORY_NO_ANALYTICS", "1");
        engine::set_env("QUILLORY_SKIP_MENU", "1");
        engine::reset_loop();

        loop = std::make_unique<engine::MainLoop>(nullptr);
        Services::Options o;
        o.loop = loop.get();
        o.input = &engine::input();
        o.audio_device = false;
        services = std::make_unique<Services>(std::move(o));
        host = std::make_unique<engine::SceneHost>(*loop);
        host->register_scene(Main::SCENE_PATH, [] { return std::make_unique<Main>(); });
        host->register_scene(Main::MENU_PATH, [] { return std::make_unique<engine::Node>(); });
        host->scene_changed.connect(&ui, [this](engine::Node* root) {
            ui.set_root(root);
            ++scenes_made;
        });
        // The interface routes each frame's events after the services, as the game's window does.
        loop->on_process(&ui, [this](double) {
            if (bot) bot();
            size_t n = engine::input().events().size();
            ui.route(engine::input().events());
            engine::input().mark_routed(n);
        });
        host->change_scene(Main::SCENE_PATH);
    }
    void TearDown() override {
        steer.stop();
        bot = nullptr;
        host.reset();
        services.reset();
        loop.reset();
        engine::reset_loop();
        server.signal(SIGTERM);
        server.wait(EXIT_LIMIT);
        for (const char* k : {"QUILLORY_USER_DIR", "QUILLORY_API", "QUILLORY_WS", "QUILLORY_NO_ANALYTICS",
                              "QUILLORY_SKIP_MENU"})
            engine::set_env(k, std::nullopt);
        engine::set_clock(nullptr);
        fs::remove_all(dir);
    }

    Main* scene() const { return dynamic_cast<Main*>(host->scene()); }

    double wall() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    // One frame of dt seconds of game time, taking at least dt of wall time: the stand-in judges by its own
    // clock how far a player can have walked, so the game may run slower than real time but never faster
    // (not even to make up for slow frames before).
    void frame(double dt) {
        clock.advance(dt);
        loop->step(dt);
        ui.layout();
        maybe_shoot();
        double due = frame_end + dt, w = wall();
        if (w < due) usleep(useconds_t((due - w) * 1e6));
        frame_end = std::max(due, w);
    }
    // Frames until done() holds or the limit of game time (or the whole test's) passes.
    bool run_until(const std::function<bool()>& done, double limit) {
        double t0 = clock.now();
        limit = std::min(limit, TOTAL_LIMIT - t0);
        while (!done()) {
            if (clock.now() - t0 > limit || wall() > WALL_LIMIT) return false;
            frame(STEP);
        }
        return true;
    }

    // With QUILLORY_TEST_SHOTS naming a folder: a picture of the scene and its interface every 2.5 s.
    void maybe_shoot() {
        static const std::string folder = engine::env("QUILLORY_TEST_SHOTS").value_or("");
        if (folder.empty() || !host->scene()) return;
        double now = engine::clock().now();
        if (now - last_shot < 2.5) return;
        last_shot = now;
        if (!win) {
            engine::WindowConfig cfg;
            cfg.width = 720;
            cfg.height = 1280;
            cfg.hidden = true;
            win = engine::Window::open(cfg);
            if (!win) return;
            ui.set_window_size({720, 1280}, {720, 1280});
        }
        win->make_current();
        engine::Renderer::get().render_frame(host->scene(), {720, 1280}, glm::vec4(0, 0, 0, 1));
        ui.render();
        char name[64];
        std::snprintf(name, sizeof name, "/e2e_%02d.png", shots++);
        engine::write_atomic(folder + name, engine::encode_png(engine::read_framebuffer()));
    }

    // Taps the centre of a control with the first finger (down this frame, up the next).
    void tap(const engine::Control* c) {
        glm::vec2 at = c->global_rect().pos + c->global_rect().size * 0.5f;
        engine::input().touch(0, true, ui.ui_to_window(at));
        frame(STEP);
        engine::input().touch(0, false, ui.ui_to_window(at));
        frame(STEP);
    }

    // Land all the way and no obstacle on the straight line between two ground points.
    static bool clear_path(Main* m, glm::vec2 a, glm::vec2 b) {
        float len = glm::length(b - a);
        int n = std::max(1, int(len / 0.5f));
        for (int k = 1; k <= n; ++k) {
            glm::vec2 p = a + (b - a) * (float(k) / float(n));
            if (!m->world->is_walkable(p)) return false;
        }
        return true;
    }

    // Ground points to walk through from a to b: straight when the land allows, else over the islands'
    // bridges (shortest chain of bridge ends). Empty when there is no way.
    static std::vector<glm::vec2> route(Main* m, glm::vec2 a, glm::vec2 b) {
        if (clear_path(m, a, b)) return {b};
        auto* iw = dynamic_cast<IslandsWorld*>(m->world);
        if (!iw) return {};
        std::vector<glm::vec2> nodes = {a, b};
        for (const BridgeSpan& s : iw->bridges) {
            glm::vec2 d = glm::normalize(s.b - s.a) * 0.8f;
            nodes.push_back(s.a - d);  // just off each end, on land
            nodes.push_back(s.b + d);
        }
        size_t n = nodes.size();
        std::vector<float> dist(n, 1e9f);
        std::vector<int> prev(n, -1);
        std::vector<bool> done(n, false);
        dist[0] = 0;
        for (size_t it = 0; it < n; ++it) {
            int u = -1;
            for (size_t i = 0; i < n; ++i)
                if (!done[i] && (u < 0 || dist[i] < dist[size_t(u)])) u = int(i);
            if (u < 0 || dist[size_t(u)] >= 1e9f) break;
            done[size_t(u)] = true;
            for (size_t v = 0; v < n; ++v) {
                if (done[v]) continue;
                bool bridge = u >= 2 && v >= 2 && (size_t(u) - 2) / 2 == (v - 2) / 2;
                if (!bridge && !clear_path(m, nodes[size_t(u)], nodes[v])) continue;
                float w = dist[size_t(u)] + glm::length(nodes[v] - nodes[size_t(u)]);
                if (w < dist[v]) dist[v] = w, prev[v] = u;
            }
        }
        if (prev[1] < 0) return {};
        std::vector<glm::vec2> out;
        for (int v = 1; v > 0; v = prev[size_t(v)]) out.insert(out.begin(), nodes[size_t(v)]);
        return out;
    }

    // Walks the current route; false when there is none left.
    bool follow(Main* m) {
        glm::vec3 me = m->player->position;
        while (!path.empty() && glm::length(path.front() - glm::vec2(me.x, me.z)) < 0.6f && path.size() > 1) {
            path.erase(path.begin());
            target_best = glm::length(path.front() - glm::vec2(me.x, me.z));
            target_since = engine::clock().now();
        }
        if (path.empty()) return false;
        steer.toward(me, path.front(), 0.3f);
        return true;
    }

    // The nearest coin still lying on walkable ground that the player has not given up on; a coin that
    // comes no nearer for 1.5 s (a rock, a cliff in the way) is given up.
    int pick_coin(Main* m) {
        glm::vec3 me = m->player->position;
        glm::vec2 here(me.x, me.z);
        double now = engine::clock().now();
        if (target >= 0) {
            glm::vec2 next = path.empty() ? m->field->points[size_t(target)] : path.front();
            float d = glm::length(next - here);
            if (!m->field->is_alive(target)) {
                target = -1;
            } else if (d < target_best - 0.3f) {
                target_best = d;
                target_since = now;
            } else if (now - target_since > 4.0) {
                given_up.insert(target);
                target = -1;
            }
        }
        if (target < 0) {
            std::vector<std::pair<float, int>> near;
            for (size_t i = 0; i < m->field->points.size(); ++i)
                if (m->field->is_alive(int(i)) && !given_up.count(int(i)))
                    near.push_back({glm::length(m->field->points[i] - here), int(i)});
            std::sort(near.begin(), near.end());
            for (auto& [d, i] : near) {
                auto r = route(m, here, m->field->points[size_t(i)]);
                if (r.empty()) continue;
                target = i;
                path = r;
                target_best = d;
                target_since = now;
                break;
            }
        }
        return target;
    }

    // One step of the tutorial's player: coins, the pad, the stall of the item it can afford, its button.
    void tutorial_bot() {
        Main* m = scene();
        if (!m || !m->_spawned || !m->tutorial) return steer.stop();
        Game& g = game();
        glm::vec3 me = m->player->position;
        std::string kind = g.own_max["bag"] < 0 ? "bag" : g.own_max["magnet"] < 0 ? "magnet" : "";
        double cost = kind.empty() ? 0 : g.shop_cost(kind, 0);
        if (!kind.empty() && g.money >= cost) {
            if (m->hud->shop_kind == kind && m->hud->rows.count(0) && m->hud->rows[0].btn) {
                steer.stop();
                pending_tap = m->hud->rows[0].btn;  // tapped after this frame, if still there
                return;
            }
            const ShopZone* z = m->world->shop(kind);
            if (z) steer.toward(me, z->pos, 0.3f);
            return;
        }
        bool sell =
            g.bag_n > 0 && (g.bag_full() || (!kind.empty() && g.money + g.sell_price(g.bag_v) >= cost));
        if (sell) return steer.toward(me, m->world->deposit_pos, 0.5f);
        int best = pick_coin(m);
        if (best >= 0)
            follow(m);
        else
            steer.stop();
    }

    engine::ManualClock clock{0.0, double(std::time(nullptr))};  // the game's: STEP a frame
    fs::path dir;
    ChildProcess server;
    std::string port;
    engine::Ui ui{glm::vec2(720, 1280)};
    std::unique_ptr<engine::MainLoop> loop;
    std::unique_ptr<Services> services;
    std::unique_ptr<engine::SceneHost> host;
    std::function<void()> bot;
    Steer steer;
    engine::Weak<const engine::Control> pending_tap;
    std::chrono::steady_clock::time_point started;
    double frame_end = 0.0;  // wall time the last frame ended (or was due to)
    int scenes_made = 0;
    std::unique_ptr<engine::Window> win;
    double last_shot = -100.0;
    int shots = 0;
    int target = -1;
    float target_best = 0.0f;
    double target_since = 0.0;
    std::set<int> given_up;
    std::vector<glm::vec2> path;
    bool selling = false;  // a new scene may sit where the old one was freed: counted, not compared
};

TEST_F(PlayEndToEnd, NewPlayerFinishesTheTutorialThenTwoClientsShareTheMainLevel) {
    // --- the tutorial, from a new guest account ---
    ASSERT_TRUE(run_until([&] { return scene() && scene()->_spawned; }, LIMIT)) << server.err;
    ASSERT_TRUE(scene()->tutorial);
    EXPECT_EQ(net().zone, "tut");
    int first = scenes_made;
    bot = [&] { tutorial_bot(); };
    // The card's coin count, read off the card while the player collects toward the end of the tutorial:
    // how often it went up from one frame to the next while the money stayed (no sale, whose record
    // brings the server's total along).
    static const std::regex COUNT(R"(^(?:Then collect more: )?(\d+) / 20)");
    int count_seen = -1, rises_without_sale = 0;
    double money_seen = -1.0;
    auto read_card = [&] {
        Main* t = scene();
        if (!t || !t->tutorial || !t->hud->_tut_sub || !t->hud->tut_panel->visible) return;
        std::smatch cm;
        const std::string sub = t->hud->_tut_sub->text;
        if (!std::regex_search(sub, cm, COUNT)) return;
        int got = std::stoi(cm[1].str());
        if (count_seen >= 0 && got > count_seen && game().money == money_seen) ++rises_without_sale;
        count_seen = got;
        money_seen = game().money;
    };
    bool done = run_until(
        [&] {
            if (const engine::Control* c = pending_tap.get()) {
                pending_tap.reset();
                tap(c);
            }
            read_card();
            return scenes_made > first && scene() && scene()->_spawned;
        },
        LIMIT);
    bot = nullptr;
    steer.stop();
    ASSERT_TRUE(done) << "money=" << game().money << " bag=" << game().bag_n << " total=" << game().total;
    // Online the count follows the coins as they land, not only the server's record after a sale.
    EXPECT_GT(rises_without_sale, 0) << "last count " << count_seen;
    Main* m = scene();
    EXPECT_FALSE(m->tutorial);
    EXPECT_EQ(game().level, "main");
    EXPECT_EQ(net().zone, "main");
    EXPECT_GE(game().own_max["magnet"], 0);
    EXPECT_GE(game().own_max["bag"], 0);

    // --- a second client joins the same room ---
    Net other;
    other.cfg_path = (dir / "other_net.cfg").string();
    other.zone = "main";
    other.proto = game().PROTO;
    other.data_ver = game().DATA_VER;
    std::vector<Json> seen;
    other.message.connect([&](const Json& msg) { seen.push_back(msg); });
    other.start();
    other.play();
    loop->on_process(&other, [&](double) { other.update(); });
    ASSERT_TRUE(run_until([&] { return other.is_online() && m->remotes.count(int(other.sid)); }, LIMIT))
        << server.err;
    int64_t my_sid = net().sid;

    // It walks up next to the player: the player's scene shows its figure there.
    glm::vec3 me = m->player->position;
    int64_t ct = 1000;
    auto pose = [&](float x, float z, Json claims = Json()) {
        Json u = {{"t", "u"}, {"x", x}, {"z", z}, {"y", 0.0}, {"h", 0.0}, {"ct", ct += 100}};
        if (!claims.is_null()) u["p"] = claims;
        other.send(u);
    };
    for (int i = 0; i < 10; ++i) {
        pose(me.x + 3.0f, me.z);
        run_until([] { return false; }, 0.1);
    }
    Player* fig = m->remotes[int(other.sid)];
    ASSERT_NE(fig, nullptr);
    EXPECT_TRUE(fig->shown);
    EXPECT_NEAR(fig->position.x, me.x + 3.0f, 0.5f);

    // The player pulls coins (walking to them by keys) and sells them on the pad.
    double money_before = game().money;
    int bag_seen = game().bag_n, pulled = 0;
    target = -1;
    given_up.clear();
    bot = [&] {
        glm::vec3 p = m->player->position;
        if (game().bag_n > bag_seen) pulled += game().bag_n - bag_seen;
        bag_seen = game().bag_n;
        if (pulled >= 3 || game().bag_full()) {
            if (!selling) {
                selling = true;
                path = route(m, glm::vec2(p.x, p.z), m->world->deposit_pos);
            }
            if (!follow(m)) steer.toward(p, m->world->deposit_pos, 0.5f);
            return;
        }
        int spot = pick_coin(m);
        if (spot >= 0) follow(m);
    };
    ASSERT_TRUE(
        run_until([&] { return pulled >= 3 && game().money > money_before && game().bag_n == 0; }, LIMIT))
        << "bag=" << game().bag_n << " money=" << game().money;
    bot = nullptr;
    steer.stop();

    // The second client saw the player's poses and its pulls as ghost pulls.
    bool saw_pose = false, saw_ghost = false;
    for (const Json& msg : seen) {
        if (engine::jstr(msg, "t", "") != "s") continue;
        for (const Json& row : msg.value("p", Json::array()))
            if (row.is_array() && !row.empty() && row[0] == my_sid) saw_pose = true;
        for (const Json& row : msg.value("L", Json::array()))
            if (row.is_array() && !row.empty() && row[0] == my_sid) saw_ghost = true;
    }
    EXPECT_TRUE(saw_pose);
    EXPECT_TRUE(saw_ghost);

    // The server's record holds the money the client shows (read once the server has shut down).
    std::string id = engine::jstr(net().account, "id", "");
    double shown = game().money;
    other.leave();
    server.signal(SIGTERM);
    server.wait(EXIT_LIMIT);
    AccountStore store;
    ASSERT_TRUE(store.open((dir / "server").string()));
    DevAccount* acc = store.by_id(id);
    ASSERT_NE(acc, nullptr);
    double stored = engine::jreal(engine::jobj(acc->progress, "p"), "money", -1);
    EXPECT_DOUBLE_EQ(stored, shown);
}

}  // namespace
