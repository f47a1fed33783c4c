// The client's global services for the whole run: made in their start-up order (Net, Game, Analytics, Sfx,
// Haptics, Wallet), wired to one another, run every frame before the scene tree and saved when the
// application goes away. game(), net(), sfx(), haptics(), analytics() and wallet() reach them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/net/Http.h"
#include "services/Analytics.h"
#include "services/Game.h"
#include "services/Haptics.h"
#include "services/Net.h"
#include "services/Sfx.h"
#include "services/Wallet.h"

namespace engine {
class Window;
class Input;
class MainLoop;
class Ui;
}  // namespace engine

class Services : public engine::Object {
public:
    struct Options {
        // Platform pieces; no window means a headless run (tests): no sound, no analytics.
        engine::Window* window = nullptr;
        engine::Input* input = nullptr;
        // nullptr: the services run a headless loop of their own (loop()).
        engine::MainLoop* loop = nullptr;
        // The interface whose fallback font and scale Game sets; may be absent.
        engine::Ui* ui = nullptr;
        // The game-server transport; empty members are the real clients.
        Net::Transport net_transport;
        // The analytics upload client (nullptr: the real one) and its settings (nullopt: the build's, with
        // the window's facts).
        std::unique_ptr<engine::HttpClient> analytics_http;
        std::optional<Analytics::Config> analytics_config;
        // false keeps the sound players off the audio device.
        bool audio_device = true;
        Haptics::Platform haptics_platform = Haptics::this_platform();
        std::unique_ptr<Haptics::Motor> motor;
        // Called right after each service has started, with its name.
        std::function<void(const char* name)> on_started;
    };

    explicit Services(Options opt);
    ~Services() override;
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // The live instance; nullptr before one is made and after it is gone.
    static Services* current();
    // The live instance's game; nullptr when there is none (actors made without the services).
    static Game* current_game() {
        Services* s = current();
        return s ? &s->game() : nullptr;
    }

    Net& net() { return *_net; }
    Game& game() { return *_game; }
    Analytics& analytics() { return *_analytics; }
    Sfx& sfx() { return *_sfx; }
    Haptics& haptics() { return *_haptics; }
    Wallet& wallet() { return *_wallet; }
    engine::MainLoop& loop() { return *_loop; }

    // The run ends: the last save and the trip to the background (when no close request came first), then
    // up to grace_s seconds of wall time for the analytics upload that trip started.
    void shutdown(double grace_s);

private:
    void _start_net();
    void _start_game();
    void _start_analytics();
    void _wire_app_notifications();
    void _started(const char* name);
    void _log_status(int status);

    Options _opt;
    std::unique_ptr<engine::MainLoop> _own_loop;
    engine::MainLoop* _loop = nullptr;
    std::unique_ptr<Net> _net;
    std::unique_ptr<Game> _game;
    std::unique_ptr<Analytics> _analytics;
    std::unique_ptr<Sfx> _sfx;
    std::unique_ptr<Haptics> _haptics;
    std::unique_ptr<Wallet> _wallet;
    std::string _signed_in_as;
    Services* _prev = nullptr;
};

// The services of the live Services instance; calling one while none exists is a programming error.
Game& game();
Net& net();
Analytics& analytics();
Sfx& sfx();
Haptics& haptics();
Wallet& wallet();
