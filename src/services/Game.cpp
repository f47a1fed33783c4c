// Game's construction, its start-up order, the frame's periodic save, the offline developer switches and
// the hooks through which the rules reach analytics, sound and the network.
#include "services/Game.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Env.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/SecureRandom.h"
#include "engine/platform/MainLoop.h"
#include "services/GameNumbers.h"

using engine::Json;
using namespace game_numbers;

namespace {

// Comma-separated whole numbers; malformed items are skipped.
std::vector<int64_t> csv_ints(const std::string& text) {
    std::vector<int64_t> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        item.erase(0, item.find_first_not_of(" \t"));
        // A blank item is cleared by the erase above, since its search gives npos; here npos + 1
        // wraps to 0, a legal position in the now empty string.
        item.erase(item.find_last_not_of(" \t") + 1);
        if (auto n = engine::parse_int(item)) out.push_back(*n);
        start = end + 1;
    }
    return out;
}

}  // namespace

Game::Game() = default;

Game::~Game() {
    // Has to run in this body: Game's members are destroyed right after it, before any base
    // destructor starts.
    _release_life();
}

// -1 means nothing owned, for which magnet_def() and bag_def() return their NO_ entries; hats and
// shoes start at row 0 of their tables.
std::map<std::string, int> Game::default_own() {
    return {{"magnet", -1}, {"bag", -1}, {"hat", 0}, {"shoes", 0}};
}

std::map<std::string, bool> Game::default_settings() {
    return {
        {"sound", true}, {"music", true}, {"vibration", true}, {"range_always", false}, {"analytics", true}};
}

void Game::start() {
    // A second pass would connect update() again, and the save timer would then advance twice per
    // frame.
    if (_started) return;
    _started = true;
    std::string seed = engine::secure_bytes(8);
    uint64_t s = 0;
    // Packs the bytes into one integer, first byte highest: 01 02 becomes 0x0102. The unsigned
    // char matters, because a negative char would set all the higher bits.
    for (unsigned char c : seed) s = (s << 8) | c;
    _rng.seed(s ^ uint64_t(now_unix() * 1000.0));

    if (_hooks.set_fallback_font) _hooks.set_fallback_font();
    // Must precede apply_dev_switches(), which clamps tiers and pet types to the table sizes;
    // against empty tables a hat or shoe tier would become 0.
    _load_economy();
    load_settings();
    // Sound and vibration may start after us: apply at the end of the frame.
    engine::call_deferred(this, [this] { _apply_settings(); });
    _fit_desktop_window();
    engine::call_deferred(this, [this] { _fit_ui_scale(); });
    if (_hooks.window) _hooks.window->resized.connect(this, [this](glm::ivec2) { _fit_ui_scale(); });
    _setup_input();
    _fresh = is_offline() && engine::dev_flag("QUILLORY_DEV_FRESH");
    if (is_offline()) {
        if (!_fresh) load_game();
    } else {
        load_look();
    }
    // Runs after the load, so that the switches override the loaded progress instead of being
    // overwritten by it.
    if (is_offline()) apply_dev_switches();
    // Connected last, since both update() and on_app_leaving() save: no frame or close event can
    // reach them through these signals before the progress is in place.
    if (_hooks.loop) {
        _hooks.loop->on_process(this, [this](double dt) { update(dt); });
        _hooks.loop->close_requested.connect(this, [this] { on_app_leaving(); });
        _hooks.loop->focus_lost.connect(this, [this] { on_app_leaving(); });
        _hooks.loop->paused.connect(this, [this] { on_app_leaving(); });
    }
}

void Game::update(double dt) {
    if (!is_offline()) return;
    // A single NaN would stick in the sum and make the comparison below false from then on, ending
    // the periodic save.
    if (std::isfinite(dt) && dt > 0.0) _save_timer += dt;
    if (_save_timer > SAVE_EVERY) {
        // Restarts from zero instead of subtracting the interval, so one 20-second frame causes
        // one save, not four.
        _save_timer = 0.0;
        save_game();
    }
}

void Game::on_app_leaving() {
    save_game();
}

void Game::apply_dev_switches() {
    if (auto lv = engine::dev_env("QUILLORY_LEVEL"); lv && !lv->empty()) level = *lv;
    if (auto look = engine::dev_env("QUILLORY_DEV_LOOK")) {
        auto v = csv_ints(*look);
        // Counts the items that parsed: "1,x,2,3" leaves three numbers, and the whole switch is
        // ignored.
        if (v.size() < 4) {
            engine::log("game", "QUILLORY_DEV_LOOK needs hat,shoes,shirt,pants[,pet]; ignored");
        } else {
            hat = _clamp_tier("hat", v[0]);
            shoes = _clamp_tier("shoes", v[1]);
            shirt = _clamp_tier("shirt", v[2]);
            pants = _clamp_tier("pants", v[3]);
            if (v.size() > 4 && v[4] >= 0 && !PETS.empty())
                pet_eq = {add_pet(clamp_int(v[4], 0, int(PETS.size()) - 1))};
        }
    }
    if (auto c = engine::dev_env("QUILLORY_DEV_CHESTS")) {
        chests.clear();
        for (int64_t n : csv_ints(*c))
            if (chests.size() < CHESTS.size()) chests.push_back(clamp_int(n, 0, BIG));
    }
    if (auto p = engine::dev_env("QUILLORY_DEV_PETS"); p && !PETS.empty())
        for (int64_t t : csv_ints(*p)) add_pet(clamp_int(t, 0, int(PETS.size()) - 1));
    if (auto p = engine::dev_env("QUILLORY_DEV_PETEQ"); p && !PETS.empty()) {
        for (int64_t t : csv_ints(*p)) pet_eq.push_back(add_pet(clamp_int(t, 0, int(PETS.size()) - 1)));
        // New uids are appended behind those already worn, so the cut drops the latest ones; their
        // pets stay in `pets`. The size test keeps resize from padding a short list with zeros.
        if (int(pet_eq.size()) > pet_slots()) pet_eq.resize(size_t(pet_slots()));
        pet_eq = trim_eq(pet_eq);
    }
}

void Game::_track(const std::string& event, Json props) {
    if (_hooks.track) _hooks.track(event, props);
}

void Game::_sound(const std::string& event) {
    if (_hooks.play_sound) _hooks.play_sound(event);
}

void Game::_send(Json msg) {
    if (_net) _net->send(msg);
}

// Takes int64_t so that a huge number is clamped before it is narrowed. With five magnets, 9
// becomes 4 and -7 becomes -1. An empty table gives the lower bound, because clamp_int never lets
// the upper bound fall below it. A kind not named here is treated as shoes.
int Game::_clamp_tier(const std::string& kind, int64_t t) const {
    if (kind == "magnet") return clamp_int(t, -1, int64_t(MAGNETS.size()) - 1);
    if (kind == "bag") return clamp_int(t, -1, int64_t(BACKPACKS.size()) - 1);
    if (kind == "hat") return clamp_int(t, 0, int64_t(HATS.size()) - 1);
    if (kind == "shirt") return clamp_int(t, 0, int64_t(SHIRTS.size()) - 1);
    if (kind == "pants") return clamp_int(t, 0, int64_t(PANTS.size()) - 1);
    return clamp_int(t, 0, int64_t(SHOES.size()) - 1);
}
