/*
 * Creates the services in a fixed order, publishes the instance through a file-level pointer and
 * connects the services by signals, hooks and frame callbacks. Net's status and account changes go
 * to the log and to Analytics, while Game reaches Analytics, Sfx, Haptics and the interface
 * through its hooks. Net and Game start before the later services exist, so the callbacks given to
 * them test the member pointer before using it. Frame callbacks and application notifications are
 * connected once everything is built and use the members directly. Teardown runs in the reverse
 * order of creation.
 */
#include "services/Services.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/core/Env.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/ui/Ui.h"
#include "kits/UIKit.h"

using engine::Json;

namespace {

// The newest instance. Each constructor keeps the previous value in _prev and the destructor puts
// it back, so instances can nest; the pointer has no locking.
Services* g_services = nullptr;

const char* status_name(int s) {
    // Indexed by status number, so the order has to match the statuses Net reports: 3 gives
    // "ONLINE", while -1 or 7 gives "?".
    static const char* NAMES[] = {"OFF", "AUTH", "CONNECTING", "ONLINE", "REPLACED", "IDLE", "OUTDATED"};
    return s >= 0 && s < int(std::size(NAMES)) ? NAMES[s] : "?";
}

constexpr bool MOBILE_BUILD = engine::mobile_build();

constexpr bool WEB_BUILD =
#if defined(__EMSCRIPTEN__)
    true;
#else
    false;
#endif

// Ends the program when there is no instance, because a reference cannot express "none". Code that
// may run without the services asks Services::current() and tests the pointer.
Services& live() {
    if (!g_services) {
        engine::log("services", "a global service was asked for before the services started");
        std::abort();
    }
    return *g_services;
}

}  // namespace

// This and the accessors below only check that an instance exists. The service asked for must
// already have been made, since the instance is published at the top of its constructor.
Game& game() {
    return live().game();
}
Net& net() {
    return live().net();
}
Analytics& analytics() {
    return live().analytics();
}
Sfx& sfx() {
    return live().sfx();
}
Haptics& haptics() {
    return live().haptics();
}
Wallet& wallet() {
    return live().wallet();
}

Services* Services::current() {
    return g_services;
}

Services::Services(Options opt) : _opt(std::move(opt)), _prev(g_services) {
    // Published before any service is made, so code that runs while a later service starts can
    // already reach the earlier ones through the accessors.
    g_services = this;
    _loop = _opt.loop;
    // From here on only _loop is used, whether it points to the caller's loop or to the one owned
    // here.
    if (!_loop) {
        _own_loop = std::make_unique<engine::MainLoop>(nullptr);
        _loop = _own_loop.get();
    }
    // Net first: Game reads whether online mode is on; it picks the server and begins signing in.
    _start_net();
    _start_game();
    _start_analytics();
    // Sound, vibration and the wallet in any order; Game hands them its settings at the end of the frame.
    _sfx = std::make_unique<Sfx>(_opt.window == nullptr, _opt.audio_device);
    _started("sfx");
    _haptics = std::make_unique<Haptics>(_opt.haptics_platform, std::move(_opt.motor));
    _started("haptics");
    _wallet = std::make_unique<Wallet>();
    _started("wallet");
    // After Net's and Game's own hooks, still before the scene tree.
    _loop->on_process(this, [this](double dt) {
        // No pointer tests are needed: the hook is registered after all three services exist.
        _analytics->process(dt);
        _haptics->process(dt);
        _wallet->process(dt);
    });
    // Comes last because its handlers use _analytics and _wallet without testing them.
    _wire_app_notifications();
}

Services::~Services() {
    // Callbacks of the services may reach the accessors while the members go: drop the newest first.
    _release_life();
    // reset() clears the pointer before it deletes the object, so a hook that runs meanwhile and
    // tests the member finds it null. Game goes before Net because it may hold the pointer passed
    // to set_net().
    _wallet.reset();
    _haptics.reset();
    _sfx.reset();
    _analytics.reset();
    _game.reset();
    _net.reset();
    // If a newer instance has been published since, its pointer is left alone.
    if (g_services == this) g_services = _prev;
}

void Services::_started(const char* name) {
    if (_opt.on_started) _opt.on_started(name);
}

void Services::_log_status(int status) {
    engine::log("net", "status %s", status_name(status));
}

void Services::_start_net() {
    _net = std::make_unique<Net>(std::move(_opt.net_transport));
    Net& n = *_net;
    n.status_changed.connect(this, [this](int s) {
        _log_status(s);
        // Null until _start_analytics() runs; status changes that arrive earlier are only logged.
        if (_analytics) _analytics->on_status_changed(s);
    });
    n.account_changed.connect(this, [this] {
        const Json& acc = _net->account;
        std::string id = engine::jstr(acc, "id", "");
        // Logs once per account: further changes under the same id, such as a new name, stay out
        // of the log but still go to Analytics.
        if (!id.empty() && id != _signed_in_as) {
            _signed_in_as = id;
            engine::log("net", "signed in env=%s name=%s", _net->env.c_str(),
                        engine::jstr(acc, "name", "").c_str());
        }
        if (_analytics) _analytics->on_account_changed(acc);
    });
    n.welcomed.connect(this, [this](const Json& m) {
        // The account's name: the welcome's own is adopted only when it carries one.
        engine::log("net", "welcome sid=%lld name=%s room=%s level=%s", (long long)_net->sid,
                    engine::jstr(_net->account, "name", "").c_str(), _net->room.c_str(),
                    engine::jstr(m, "level", "main").c_str());
    });
    // Lets Net ask for a wallet signature without knowing the wallet. A request that comes before
    // the wallet is made is answered at once with "unavailable", so the requester's callback still
    // runs.
    n.set_wallet_sign_in([this](const std::string& statement, std::function<void(const Json&)> cb) {
        if (!_wallet) {
            if (cb) cb(Wallet::sign_in_failure("unavailable"));
            return;
        }
        _wallet->sign_in(statement, std::move(cb));
    });
    // The play connection is polled before Game's frame, so received messages are handed on first.
    _loop->on_process(this, [this](double) { _net->update(); });
    // Started only after the signals and the wallet handler are connected, since a sign-in can be
    // answered at once.
    n.start();
    if (!n.enabled()) engine::log("net", "offline mode");
    _started("net");
}

void Services::_start_game() {
    _game = std::make_unique<Game>();
    Game& g = *_game;
    if (_net->enabled()) g.set_net(_net.get());
    GameHooks h;
    h.track = [this](const std::string& event, const Json& props) {
        if (_analytics) _analytics->track(event, props);
    };
    h.sold = [this](int units, double value) {
        if (_analytics) _analytics->sold(units, value);
    };
    h.analytics_set_enabled = [this](bool on) {
        if (_analytics) _analytics->set_enabled(on);
    };
    h.play_sound = [this](const std::string& event) {
        if (_sfx) _sfx->play(event);
    };
    h.apply_sound = [this](bool enabled, int coin_sound) {
        if (!_sfx) return;
        _sfx->enabled = enabled;
        _sfx->set_coin_sound(coin_sound);
    };
    h.apply_haptics = [this](bool enabled) {
        if (_haptics) _haptics->enabled = enabled;
    };
    // The interface is not owned here, so the hooks hold it weakly and do nothing once it has
    // gone. Without an interface both hooks stay unset.
    if (engine::Ui* ui = _opt.ui) {
        engine::Weak<engine::Ui> weak(ui);
        h.set_fallback_font = [weak] {
            if (engine::Ui* u = weak.get()) u->default_theme.font = UIKit::title_font();
        };
        h.set_ui_scale = [weak](double k) {
            if (engine::Ui* u = weak.get()) u->set_content_scale(float(k));
        };
    }
    h.window = _opt.window;
    h.input = _opt.input;
    // Game's own frame hook (the periodic save) and its save on close, pause and focus loss.
    h.loop = _loop;
    h.mobile = MOBILE_BUILD;
    h.web = WEB_BUILD;
    // Must come before start(), which connects Game to the loop handed over here.
    g.set_hooks(std::move(h));
    g.start();
    // The play connection's address carries the packaged data's numbers.
    _net->proto = g.PROTO;
    _net->data_ver = g.DATA_VER;
    _started("game");
}

void Services::_start_analytics() {
    _analytics = std::make_unique<Analytics>();
    Analytics& a = *_analytics;
    // Builds the facts anew from Game's and Net's current fields on each call, so they reflect the
    // state at that moment.
    a.set_facts([this] {
        Analytics::Facts f;
        const Game& g = *_game;
        f.level = g.level;
        f.money = g.money;
        f.total = g.total;
        f.rebirths = g.rebirths;
        f.biomes = int64_t(g.unlocked_biomes.size());
        f.magnet = g.magnet;
        f.pets = int64_t(g.pets.size());
        f.proto = g.PROTO;
        f.env = _net->env;
        return f;
    });
    // A missing entry counts as on; only a stored value can turn analytics off.
    a.set_setting([this] {
        auto it = _game->settings.find("analytics");
        return it == _game->settings.end() || it->second;
    });
    // Turn indices into names from Game's tables. An index outside the table, such as -1 or the
    // table's size, gives nullopt.
    a.set_lookups(
        [this](int c) -> std::optional<std::string> {
            if (c < 0 || c >= int(_game->CHESTS.size())) return std::nullopt;
            return _game->CHESTS[size_t(c)].name;
        },
        [this](int p) -> std::optional<Analytics::PetInfo> {
            if (p < 0 || p >= int(_game->PETS.size())) return std::nullopt;
            const PetDef& d = _game->PETS[size_t(p)];
            return Analytics::PetInfo{d.name, d.rarity};
        },
        [this](int b) -> std::optional<std::string> {
            if (b < 0 || b >= int(_game->BIOMES.size())) return std::nullopt;
            return _game->BIOMES[size_t(b)].id;
        });

    Analytics::Config cfg;
    // A supplied configuration is taken without the window's facts; only the build's own is
    // completed with headless, graphics and screen values.
    if (_opt.analytics_config) {
        cfg = *_opt.analytics_config;
    } else {
        cfg = Analytics::Config::from_build();
        cfg.headless = _opt.window == nullptr;
        if (_opt.window) {
            cfg.gpu = _opt.window->gl_renderer();
            engine::IRect d = _opt.window->display_rect();
            cfg.screen_w = d.w;
            cfg.screen_h = d.h;
        }
    }
    // Either source is enough: a configuration that is not offline still becomes offline when Net
    // is disabled.
    cfg.offline = cfg.offline || !_net->enabled();
    a.start(std::move(cfg), std::move(_opt.analytics_http));
    // Asked once, after start(): when the answer is no, Game's events are never connected.
    if (a.allowed()) {
        Game& g = *_game;
        g.rebirthed.connect(this, [this](int n) { _analytics->on_rebirthed(n); });
        g.chest_opened.connect(this,
                               [this](int c, int pet, int uid) { _analytics->on_chest_opened(c, pet, uid); });
        g.biomes_changed.connect(this, [this] { _analytics->on_biomes_changed(_game->unlocked_biomes); });
        g.level_switch.connect(this, [this](const std::string& level, bool celebrate) {
            _analytics->on_level_switch(level, celebrate);
        });
        // An account known before analytics started (a sign-in answered at once) still links.
        if (!_net->account.empty()) a.on_account_changed(_net->account);
    }
    _started("analytics");
}

void Services::_wire_app_notifications() {
    // Game connected its save on close, pause and focus loss when it started: it saves before analytics
    // goes to the background.
    engine::MainLoop& l = *_loop;
    // One departure can raise several signals, for example focus loss and then a close request, so
    // app_paused() may be called more than once in a row. The same holds for the return.
    auto away = [this] { _analytics->app_paused(); };
    auto back = [this] {
        _analytics->app_resumed();
        _wallet->on_app_resumed();
    };
    l.close_requested.connect(this, away);
    l.paused.connect(this, away);
    l.resumed.connect(this, back);
    if (!MOBILE_BUILD) {
        // Focus counts as foreground and background on desktop and web only.
        l.focus_lost.connect(this, away);
        l.focus_gained.connect(this, back);
    } else {
        // On mobile, regained focus concerns only the wallet; analytics relies on paused and
        // resumed there.
        l.focus_gained.connect(this, [this] { _wallet->on_app_resumed(); });
    }
}

void Services::shutdown(double grace_s) {
    _game->on_app_leaving();
    _analytics->app_paused();
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(grace_s);
    // The frame loop is not run here, so uploads are driven by hand, with a zero step that adds no
    // time. With grace_s 0.5 and 5 ms sleeps this makes at most about 100 rounds; zero or less
    // makes none. The steady clock keeps changes of the system time out of the limit.
    while (_analytics->sending() > 0 && std::chrono::steady_clock::now() < end) {
        _analytics->process(0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
