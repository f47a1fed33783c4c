// Usage events: a queue that survives restarts, uploaded in batches to the product-analytics service's
// batch capture endpoint; app sessions; the link from the anonymous installation to the account.
// Inert for the whole run in offline mode and automated runs; silent while the player's setting is off.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Object.h"
#include "engine/net/Http.h"

class Analytics : public engine::Object {
public:
    static constexpr const char* QUEUE_PATH = "analytics_queue.json";
    static constexpr const char* ID_PATH = "analytics.cfg";
    static constexpr double FLUSH_SEC = 30.0;
    static constexpr int FLUSH_AT = 20;
    static constexpr int MAX_QUEUE = 500;
    static constexpr double NEW_SESSION_AFTER = 60.0;
    static constexpr int BATCH_SIZE = 100;
    static constexpr double UPLOAD_TIMEOUT = 15.0;
    // Automatic uploads after failures wait up to this many timed intervals.
    static constexpr int MAX_BACKOFF_STEPS = 8;
    // Settings of the build.
    static constexpr const char* KEY_PREFIX = "phc_";
    static constexpr const char* PLACEHOLDER_KEY = "phc_PLACEHOLDER";
    static constexpr const char* INGESTION_BASE = "https://us.i.posthog.com";
    static constexpr const char* LIB_TAG = "quillory-sdl2";
    static constexpr const char* DEFAULT_VERSION = "0.1.1";

    // What the run is and where it sends; from_build() reads the build settings (CMake cache entries
    // QUILLORY_ANALYTICS_KEY and QUILLORY_ANALYTICS_URL; no key: the placeholder, which never uploads), then
    // the developer overrides QUILLORY_ANALYTICS_URL (ingestion base) and QUILLORY_ANALYTICS_KEY (project
    // key), which a production build does not read.
    struct Config {
        std::string project_key = PLACEHOLDER_KEY;
        std::string ingestion_base = INGESTION_BASE;
        std::string platform;
        std::string app_version = DEFAULT_VERSION;
        std::string lib = LIB_TAG;
        bool debug_build = false;
        // Reasons the client stays off for the whole run.
        bool headless = false;
        bool recording = false;
        bool offline = false;
        std::string device_model, gpu, os_version;
        int screen_w = 0, screen_h = 0;
        static Config from_build();
    };

    // The game's numbers carried by every event.
    struct Facts {
        std::string level = "tutorial";
        double money = 0.0, total = 0.0;
        int64_t rebirths = 0, biomes = 0, magnet = -1, pets = 0;
        int64_t proto = 0;
        std::string env = "prod";
    };
    struct PetInfo {
        std::string name;
        int64_t rarity = 0;
    };

    Analytics();
    ~Analytics() override;

    // Providers, set before start(). Without a setting provider the setting counts as on.
    void set_facts(std::function<Facts()> fn) { _facts = std::move(fn); }
    void set_setting(std::function<bool()> fn) { _setting = std::move(fn); }
    // Names for the chest, pet and biome notifications; nullopt / "" when the index is outside the table.
    void set_lookups(std::function<std::optional<std::string>(int)> chest_name,
                     std::function<std::optional<PetInfo>(int)> pet_info,
                     std::function<std::optional<std::string>(int)> biome_id);

    // Decides once whether the client may run; when it may, loads the queue and the installation id and
    // opens the first session. http == nullptr makes the real client.
    void start(Config config, std::unique_ptr<engine::HttpClient> http = nullptr);

    void track(const std::string& event, const engine::Json& props = engine::Json::object());
    void sold(int64_t units, double value);
    void set_enabled(bool v);
    void flush();
    bool active() const;

    // Every rendered frame: transfers and the timed upload.
    void process(double delta);
    // Application notifications: paused / focus lost (web, desktop) / close request, and resumed / focus.
    void app_paused();
    void app_resumed();

    // Notifications followed by the client.
    void on_account_changed(const engine::Json& account);
    void on_status_changed(int status);
    void on_rebirthed(int64_t n);
    void on_chest_opened(int chest, int pet, int64_t uid);
    void on_biomes_changed(const std::vector<int>& unlocked);
    void on_level_switch(const std::string& level, bool celebrate);

    // Read-outs.
    bool allowed() const { return _allowed; }
    const std::deque<engine::Json>& queue() const { return _queue; }
    // The saved queue's text as the events kept from it: well-formed ones only (of an array cut short, the
    // complete ones before the cut), at most MAX_QUEUE, newest. whole: false when any were not.
    static std::deque<engine::Json> read_queue(std::string_view text, bool* whole = nullptr);
    int sending() const { return _sending; }
    const std::string& install_id() const { return _install_id; }
    const std::string& distinct_id() const { return _uid; }
    const std::string& session_id() const { return _session_id; }
    double session_seconds() const;
    engine::HttpClient* http() const { return _http.get(); }
    const Config& config() const { return _config; }

    static std::string money_tier(double money);
    static std::string platform_word();
    static bool key_well_formed(std::string_view key);
    // "2026-01-02T03:04:05Z".
    static std::string timestamp(double unix_seconds);

private:
    bool _may_upload() const;
    void _start_session(bool first_open, bool resumed);
    engine::Json _common() const;
    void _trim();
    void _drop_front(size_t n);
    void _on_upload_done(int status);
    void _load_queue();
    void _write_queue();
    void _save_id_if_needed();
    int64_t _now() const;
    std::string _version() const;

    Config _config;
    std::unique_ptr<engine::HttpClient> _http;
    std::function<Facts()> _facts;
    std::function<bool()> _setting;
    std::function<std::optional<std::string>(int)> _chest_name;
    std::function<std::optional<PetInfo>(int)> _pet_info;
    std::function<std::optional<std::string>(int)> _biome_id;

    bool _started = false;
    bool _allowed = false;
    bool _id_unsaved = false;
    bool _queue_file_seen = false;
    std::string _install_id;
    std::string _uid;
    std::string _session_id;
    int64_t _session_start = 0;
    int64_t _fg_since = 0;
    int64_t _fg_total = 0;
    int64_t _bg_since = 0;
    bool _in_foreground = false;
    std::deque<engine::Json> _queue;
    int _sending = 0;
    engine::HttpRequestId _request = 0;
    double _flush_t = 0.0;
    int _failures = 0;
    // Events up to and including "analytics_disabled" still to be delivered after the player opted out.
    int _final_left = 0;
    int64_t _biomes = -1;
    int64_t _sells = 0;
    double _coins_sold = 0.0;
};
