// Pictures of the play scene's windows, each laid out by the widget layer at 720 x 1280 over a plain
// backdrop and saved as a PNG, with the services running offline on the packaged economy.
//   quillory-windowshots [out_dir]
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/net/FakeHttp.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiRenderer.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"
#include "services/Services.h"
#include "ui/AvatarFace.h"
#include "ui/CaseOpen.h"
#include "ui/EmoteWheel.h"
#include "ui/ProfileCard.h"

using namespace engine;
using engine::Json;
using glm::vec2;

namespace {

std::string g_out = ".";

// One picture: a fresh tree under a Ui of the given size, built by `build`, run for `frames` frames of
// 1/60 s, then drawn and saved.
void shot(const std::string& name, vec2 size, int frames,
          const std::function<void(Node& root, Ui& ui)>& build, Color backdrop = ColorOps::hex("5d8a4a")) {
    Ui ui(size);
    ui.default_theme.font = UIKit::title_font();
    ui.default_theme.font_size = 30;
    SceneTree tree;
    ui.set_root(tree.root());
    auto* bg = tree.root()->add<ColorRect>(backdrop);
    bg->set_anchors_preset(Preset::FULL_RECT);
    bg->mouse_filter = MouseFilter::IGNORE;
    build(*tree.root(), ui);
    for (int i = 0; i < frames; ++i) {
        tree.advance_frame(1.0 / 60.0);
        ui.layout();
    }
    ui.layout();
    Canvas c;
    c.begin(size, 1.0f);
    ui.draw(c);
    Image im = render_canvas_to_image(c, size, glm::ivec2(size), Color(0, 0, 0, 1));
    std::string path = g_out + "/" + name + ".png";
    if (im.empty() || !save_png(path, im))
        log("windowshots", "could not write %s", path.c_str());
    else
        log("windowshots", "wrote %s", path.c_str());
}

void faces() {
    shot(
        "faces", vec2(1240, 440), 1,
        [](Node& root, Ui&) {
            for (int i = 0; i < 20; ++i) {
                auto* big = root.add<AvatarFace>();
                big->seed = i == 0 ? 0 : int64_t(i) * 7919;
                big->set_offsets(float(i % 10) * 122 + 6, float(i / 10) * 214 + 8, float(i % 10) * 122 + 126,
                                 float(i / 10) * 214 + 128);
                auto* small = root.add<AvatarFace>();
                small->seed = big->seed;
                small->rim = 4;
                small->set_offsets(float(i % 10) * 122 + 37, float(i / 10) * 214 + 140,
                                   float(i % 10) * 122 + 95, float(i / 10) * 214 + 198);
            }
            auto* hud_btn = root.add<AvatarFace>();
            hud_btn->seed = 77;
            hud_btn->rim = 5;
            hud_btn->shadow = true;
            hud_btn->set_offsets(1240 - 98, 440 - 98, 1240 - 6, 440 - 6);
        },
        ColorOps::hex("fff6e3"));
}

void emote_wheel() {
    for (int hover : {-1, 2}) {
        shot(hover < 0 ? "emote_wheel_closed_open" : "emote_wheel_hover", vec2(720, 1280), 30,
             [hover](Node& root, Ui&) {
                 auto* w = root.add<EmoteWheel>();
                 w->set_anchors_preset(Preset::FULL_RECT);
                 w->btn_c = vec2(720 - 38 - 48, 38 + 104 + 190 + 16 + 96 + 16 + 46);
                 w->_set_open(true);
                 w->_hover = hover;
             });
    }
}

void chest() {
    for (int frames : {150, 420}) {
        shot(frames < 400 ? "chest_spin" : "chest_revealed", vec2(720, 1280), frames, [](Node& root, Ui&) {
            game().money = 1e9;
            auto* c = root.add<CaseOpen>();
            c->rng.seed(4);
            game().chests = {0, 1};
            c->open(1);
            game().chest_opened.emit(1, 3, 17);
        });
    }
}

void profile() {
    shot("profile_own", vec2(720, 1280), 30, [](Node& root, Ui&) {
        auto* p = root.add<ProfileCard>();
        p->open(net().sid);
        p->on_profile(Json{{"t", "pf"},
                           {"sid", net().sid},
                           {"p",
                            {{"name", "Ann"},
                             {"avatar", 77},
                             {"joined", 1709251200},
                             {"total", 123456},
                             {"rebirths", 1},
                             {"pets", 3},
                             {"biomes", 2},
                             {"magnet", 4}}}});
    });
    shot("profile_other", vec2(720, 1280), 30, [](Node& root, Ui&) {
        auto* p = root.add<ProfileCard>();
        p->open(31);
        p->on_profile(Json{{"t", "pf"},
                           {"sid", 31},
                           {"p",
                            {{"name", "Bartholomew The Long-Named"},
                             {"avatar", 4242},
                             {"joined", 1700000000},
                             {"vip", true},
                             {"total", 98765432},
                             {"rebirths", 7},
                             {"pets", 12},
                             {"biomes", 5},
                             {"magnet", 9}}}});
        p->_act();
        p->status->text = "Blocked: you won't see their name or emotes.";
    });
}

}  // namespace

int main(int argc, char** argv) {
    g_out = argc > 1 ? argv[1] : ".";
    std::filesystem::create_directories(g_out);
    std::string user = (std::filesystem::temp_directory_path() / "quillory-windowshots").string();
    std::filesystem::create_directories(user);
    set_env("QUILLORY_USER_DIR", user + "/");
    WindowConfig cfg;
    cfg.hidden = true;
    cfg.width = 320;
    cfg.height = 240;
    auto win = Window::open(cfg);
    if (!win) return 1;
    ManualClock clk(0.0);
    set_clock(&clk);
    SceneTree services_tree;
    MainLoop loop(nullptr);
    loop.set_tree(&services_tree);
    // Signed in and welcomed on a scripted play connection, so other players' cards can be shown.
    FakeHttpClient http;
    FakeWebSocket* ws = nullptr;
    Services::Options o;
    o.loop = &loop;
    o.audio_device = false;
    o.net_transport.http = &http;
    o.net_transport.make_ws = [&ws] {
        auto w = std::make_unique<FakeWebSocket>();
        ws = w.get();
        return w;
    };
    o.analytics_http = std::make_unique<FakeHttpClient>();
    Services services(std::move(o));
    http.respond(200, R"({"token": "t", "account": {"id": "a", "name": "Ann", "avatar": 77}})");
    net().play();
    if (ws) {
        ws->open();
        ws->deliver(R"({"t":"w","sid":12,"room":"main-1","name":"Ann","st":{}})");
        net().update();
    }

    faces();
    emote_wheel();
    chest();
    profile();
    set_clock(nullptr);
    return 0;
}
