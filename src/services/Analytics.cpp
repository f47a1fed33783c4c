/*
 * Collects usage events as JSON records in one queue and uploads them from its front in batches.
 * start() decides whether the run may send, loads the saved queue and the installation id, then
 * opens a session. track() adds the shared properties and appends, and the notification handlers
 * go through it except for the account link, which is queued directly. flush() copies a batch and
 * leaves the events queued until _on_upload_done() sees the answer, so _sending must match the
 * events in flight at the front. The queue reaches the disk after a successful upload and when the
 * app pauses.
 */
#include "Analytics.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Cfg.h"
#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/utsname.h>
#endif
#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

using engine::Json;

// Settings of the build (CMake cache entries QUILLORY_ANALYTICS_KEY and QUILLORY_ANALYTICS_URL).
#ifndef QUILLORY_ANALYTICS_KEY
#define QUILLORY_ANALYTICS_KEY ""
#endif
#ifndef QUILLORY_ANALYTICS_URL
#define QUILLORY_ANALYTICS_URL ""
#endif

namespace {

// Both are string literals even when the build sets nothing; from_build() takes an empty one as
// "keep the default in Config".
constexpr const char* BUILD_KEY = QUILLORY_ANALYTICS_KEY;
constexpr const char* BUILD_URL = QUILLORY_ANALYTICS_URL;

// Connection states of the game-server client that end the play connection for good.
constexpr int STATUS_REPLACED = 4;
constexpr int STATUS_OUTDATED = 6;
// A queue file far beyond 500 events is not ours.
constexpr size_t MAX_QUEUE_FILE = size_t(8) << 20;

// Accepts the 36-character lowercase form with dashes at 8, 13, 18 and 23. start() replaces a
// stored id that fails this, and the run then counts as a first open.
bool is_uuid(const std::string& s) {
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!std::isxdigit(uint8_t(c)) || std::isupper(uint8_t(c))) {
            return false;
        }
    }
    return true;
}

// One queued record from the file, or null when it isn't one.
Json sanitize_event(const Json& e) {
    // Only three keys are carried over. A record without properties gets an empty object and one
    // without a timestamp gets "", but a missing or empty event name rejects it.
    if (!e.is_object()) return nullptr;
    const Json* name = engine::jget(e, "event");
    if (!name || !name->is_string() || name->get_ref<const std::string&>().empty()) return nullptr;
    const Json* props = engine::jobj(e, "properties");
    return Json{{"event", *name},
                {"properties", props ? *props : Json::object()},
                {"timestamp", engine::jstr(e, "timestamp", "")}};
}

// The complete elements at the start of a JSON array that is cut short or damaged after them.
std::vector<Json> leading_elements(std::string_view t) {
    // Splits on commas at depth 0 and parses each piece by itself. For [{"a":1},{"b": the first
    // comma outside the braces yields {"a":1}, and the unfinished rest is dropped. A last element
    // is dropped as well when neither a comma nor a closing bracket follows it, since nothing
    // proves it complete.
    std::vector<Json> out;
    size_t i = t.find_first_not_of(" \t\r\n");
    if (i == std::string_view::npos || t[i] != '[') return out;
    size_t start = ++i;
    int depth = 0;
    bool in_string = false, escaped = false;
    for (; i < t.size(); ++i) {
        char c = t[i];
        // Brackets and commas inside strings must not count, and an escaped quote must not end the
        // string.
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        // Taken before depth changes, so the brace that ends a nested object only lowers depth,
        // while a closer already at depth 0 ends the array.
        bool closes = (c == ']' || c == '}') && depth == 0;
        if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if ((c == ',' && depth == 0) || closes) {
            std::string_view item = t.substr(start, i - start);
            // An empty piece, as in [] or between two commas, ends the scan with what was found so
            // far.
            if (item.find_first_not_of(" \t\r\n") == std::string_view::npos) return out;
            auto e = engine::json_parse(item);
            if (!e) return out;
            out.push_back(std::move(*e));
            if (closes) return out;
            start = i + 1;
        }
    }
    return out;
}

// The id may arrive as text or as a number, and each form must give the same text for comparison
// with _uid. 42 and 42.0 both become "42"; 42.5, a missing id or another type gives "", which
// on_account_changed() ignores.
std::string account_id_text(const Json& account) {
    const Json* id = engine::jget(account, "id");
    if (!id) return "";
    if (id->is_string()) return id->get<std::string>();
    if (id->is_number_integer() || id->is_number_unsigned()) return id->dump();
    if (id->is_number_float()) {
        double v = id->get<double>();
        // Below 9e15 a double holds whole numbers exactly, so the printed digits are the real id.
        if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 9e15) return engine::strf("%.0f", v);
    }
    return "";
}

}  // namespace

// Later sources win: defaults in Config, then the build settings, then the developer overrides. An
// empty value at any stage leaves the earlier one in place.
Analytics::Config Analytics::Config::from_build() {
    Config c;
    if (std::string_view(BUILD_KEY).size() > 0) c.project_key = BUILD_KEY;
    if (std::string_view(BUILD_URL).size() > 0) c.ingestion_base = BUILD_URL;
    c.platform = platform_word();
#ifndef NDEBUG
    c.debug_build = true;
#endif
    if (auto v = engine::dev_env("QUILLORY_ANALYTICS_URL"); v && !v->empty()) c.ingestion_base = *v;
    if (auto v = engine::dev_env("QUILLORY_ANALYTICS_KEY"); v && !v->empty()) c.project_key = *v;
#if defined(__unix__) || defined(__APPLE__)
    utsname u{};
    if (uname(&u) == 0) {
        c.os_version = std::string(u.sysname) + " " + u.release;
        c.device_model = u.machine;
    }
#endif
    return c;
}

Analytics::Analytics() = default;

Analytics::~Analytics() {
    // Liveness ends first, so an upload callback that still runs during the cancel finds
    // live.alive() false and leaves the members alone.
    _release_life();
    if (_http && _request) _http->cancel(_request);
}

void Analytics::set_lookups(std::function<std::optional<std::string>(int)> chest_name,
                            std::function<std::optional<PetInfo>(int)> pet_info,
                            std::function<std::optional<std::string>(int)> biome_id) {
    _chest_name = std::move(chest_name);
    _pet_info = std::move(pet_info);
    _biome_id = std::move(biome_id);
}

// The first match wins, so the order counts: Android toolchains define __linux__ too, and the
// wallet build has to be tested before plain Android.
std::string Analytics::platform_word() {
#if defined(__EMSCRIPTEN__)
    return "web";
#elif defined(QUILLORY_WALLET_BUILD)
    return "seeker";
#elif defined(__ANDROID__)
    return "android";
#elif defined(__APPLE__) && TARGET_OS_IPHONE
    return "ios";
#elif defined(__APPLE__)
    return "macos";
#elif defined(_WIN32)
    return "windows";
#elif defined(__linux__)
    return "linux";
#else
    return "unknown";
#endif
}

// The prefix alone and the placeholder both fail. active() depends on this, so without a real key
// events are neither queued nor sent.
bool Analytics::key_well_formed(std::string_view key) {
    std::string_view prefix = KEY_PREFIX;
    return key.size() > prefix.size() && key.substr(0, prefix.size()) == prefix && key != PLACEHOLDER_KEY;
}

std::string Analytics::money_tier(double money) {
    struct Row {
        double at;
        const char* word;
    };
    // Highest threshold first, because the first row reached is returned: 2,500,000 gives "1M" and
    // 99 gives "0". NaN fails every comparison and gives "0" too.
    static const Row ROWS[] = {{1e9, "1B+"},  {1e8, "100M"}, {1e7, "10M"}, {1e6, "1M"},
                               {1e5, "100K"}, {1e4, "10K"},  {1e3, "1K"},  {100, "100"}};
    for (const Row& r : ROWS)
        if (money >= r.at) return r.word;
    return "0";
}

std::string Analytics::timestamp(double unix_seconds) {
    // Converting a non-finite double to an integer is undefined, so such a time becomes 0, the
    // Unix epoch.
    int64_t t = std::isfinite(unix_seconds) ? int64_t(std::floor(unix_seconds)) : 0;
    engine::UtcParts p = engine::utc_parts(t);
    return engine::strf("%04lld-%02d-%02dT%02d:%02d:%02dZ", (long long)p.year, p.month, p.day, p.hour,
                        p.minute, p.second);
}

std::string Analytics::_version() const {
    return _config.app_version.empty() ? std::string(DEFAULT_VERSION) : _config.app_version;
}

int64_t Analytics::_now() const {
    double t = engine::clock().unix_time();
    return std::isfinite(t) ? int64_t(std::floor(t)) : 0;
}

void Analytics::start(Config config, std::unique_ptr<engine::HttpClient> http) {
    if (_started) return;
    _config = std::move(config);
    bool allowed = !_config.headless && !_config.recording && !_config.offline;
    // Any non-empty value switches the client off, even "0".
    for (const char* sw : {"QUILLORY_OFFLINE", "QUILLORY_SHOT", "QUILLORY_STORE", "QUILLORY_AUTOPILOT",
                           "QUILLORY_PERF", "QUILLORY_NO_ANALYTICS"})
        if (!engine::dev_env(sw).value_or("").empty()) allowed = false;
    _allowed = allowed;
    if (!_allowed) {
        engine::log("analytics", "off for this run");
        return;
    }
    _started = true;
    _http = http ? std::move(http) : engine::make_http_client();

    // Loaded before the first track(), so events from earlier runs stay ahead of the new ones.
    _load_queue();

    bool first_open = false;
    engine::CfgLoad id = engine::Cfg::load(engine::user_path(ID_PATH));
    _install_id = id.cfg.get_str("a", "install_id", "");
    if (!is_uuid(_install_id)) {
        _install_id = engine::uuid_v4();
        first_open = true;
        // Written with the first event the player allows, so an opted-out player leaves no id behind.
        _id_unsaved = !_install_id.empty();
        if (_install_id.empty()) engine::log("analytics", "no secure random source, events are off");
    }
    // Has to be set before the session starts: active() needs a distinct id, and app_open would be
    // lost without one. If no id could be made, it stays empty and keeps the client silent.
    _uid = _install_id;
    _start_session(first_open, false);
    track("app_ready", {{"device_model", _config.device_model},
                        {"gpu", _config.gpu},
                        {"os_version", _config.os_version},
                        {"screen", engine::strf("%dx%d", _config.screen_w, _config.screen_h)}});
}

std::deque<Json> Analytics::read_queue(std::string_view text, bool* whole) {
    std::deque<Json> out;
    auto arr = engine::json_parse(text);
    bool all = arr && arr->is_array();
    // Text that parses as an array is taken whole; anything else goes through the scan for
    // complete leading elements.
    std::vector<Json> items = all ? std::vector<Json>(arr->begin(), arr->end()) : leading_elements(text);
    for (const Json& e : items) {
        Json ev = sanitize_event(e);
        if (ev.is_null())
            all = false;
        else
            out.push_back(std::move(ev));
    }
    while (int(out.size()) > MAX_QUEUE) out.pop_front();
    // Trimming to MAX_QUEUE does not clear the flag: 501 good records give the newest 500 and
    // whole stays true.
    if (whole) *whole = all;
    return out;
}

// A queue file that isn't ours whole (cut short, damaged, not a file, too large) is kept aside, as the
// other user files are, and the events that can still be read stay queued.
void Analytics::_load_queue() {
    std::string path = engine::user_path(QUEUE_PATH);
    if (!engine::file_exists(path)) return;
    // Set even if the file turns out unreadable, so that _write_queue() later writes an empty
    // queue as well.
    _queue_file_seen = true;
    auto text = engine::read_file(path, MAX_QUEUE_FILE);
    bool whole = false;
    if (text) _queue = read_queue(*text, &whole);
    // A whole file stays where it is until the next write. After a damaged one is moved aside, the
    // recovered events live only in memory until then.
    if (whole) return;
    std::string aside = engine::keep_aside(path);
    engine::log("analytics", "queue file %s, %zu events read from it; kept aside as %s",
                text ? "damaged" : "not a readable file or too large", _queue.size(),
                aside.empty() ? "(nothing: it could not be moved)" : aside.c_str());
}

bool Analytics::active() const {
    // The setting is asked on every call, so a change by the player takes effect at once without a
    // restart.
    return _started && _http && !_uid.empty() && key_well_formed(_config.project_key) &&
           (!_setting || _setting());
}

bool Analytics::_may_upload() const {
    if (active()) return true;
    // After the player opted out, the events up to "analytics_disabled" still go.
    return _final_left > 0 && _started && _http && key_well_formed(_config.project_key);
}

void Analytics::_save_id_if_needed() {
    if (!_id_unsaved) return;
    // Cleared before the save, so a failing disk is tried and logged once per run, not on every
    // event.
    _id_unsaved = false;
    engine::Cfg c;
    c.set("a", "install_id", _install_id);
    if (!c.save(engine::user_path(ID_PATH))) engine::log("analytics", "install id not saved");
}

Json Analytics::_common() const {
    Facts f = _facts ? _facts() : Facts{};
    return Json{{"distinct_id", _uid},
                {"$session_id", _session_id},
                {"platform", _config.platform},
                {"app_version", _version()},
                {"proto", f.proto},
                {"env", f.env},
                {"dev", _config.debug_build || f.env == "dev"},
                {"$lib", _config.lib},
                {"level", f.level},
                {"money_tier", money_tier(f.money)},
                {"money_now", std::isfinite(f.money) ? f.money : 0.0},
                {"total_now", std::isfinite(f.total) ? f.total : 0.0},
                {"rebirths_now", f.rebirths},
                {"biomes_now", f.biomes},
                {"magnet_now", f.magnet},
                {"pets_now", f.pets}};
}

void Analytics::track(const std::string& event, const Json& props) {
    if (!active() || event.empty()) return;
    _save_id_if_needed();
    Json p = props.is_object() ? props : Json::object();
    Json common = _common();
    for (auto it = common.begin(); it != common.end(); ++it) {
        // The shared properties overwrite those of the caller, with "level" as the one exception:
        // an event may name a level other than the current one.
        if (it.key() == "level" && p.contains("level")) continue;
        p[it.key()] = it.value();
    }
    _queue.push_back(Json{{"event", event}, {"properties", std::move(p)}, {"timestamp", timestamp(_now())}});
    _trim();
    // After a failed upload the queue length no longer triggers uploads; the timed one retries.
    if (int(_queue.size()) >= FLUSH_AT && _failures == 0) flush();
}

void Analytics::_trim() {
    // The oldest events not in flight go first: the batch in flight must stay at the front, or its
    // completion would remove events that were never sent.
    while (int(_queue.size()) > MAX_QUEUE && int(_queue.size()) > _sending) {
        // With 100 events in flight and 501 queued, index 100 goes. If that index lies among the
        // last events still owed after an opt-out, their count shrinks too, or later events would
        // be sent in their place.
        _queue.erase(_queue.begin() + _sending);
        if (_sending < _final_left) --_final_left;
    }
}

// Removes delivered or rejected events and lowers the opt-out remainder by the same number, as
// both are counted from the front.
void Analytics::_drop_front(size_t n) {
    n = std::min(n, _queue.size());
    _queue.erase(_queue.begin(), _queue.begin() + long(n));
    _final_left = std::max(0, _final_left - int(n));
}

void Analytics::sold(int64_t units, double value) {
    if (!_started) return;
    if (!std::isfinite(value)) value = 0.0;
    // Totals grow with every sale while events go out for sales 1, 5, 10 and so on. units and
    // value describe that one sale; the sums are reported by session_end.
    _sells += 1;
    _coins_sold += value;
    if (_sells == 1 || _sells % 5 == 0)
        track("sell", {{"units", units}, {"value", value}, {"sells_this_session", _sells}});
}

// Call it with false while the setting provider still answers true: active() must hold for the
// closing event to be queued. The queue length at that moment then limits what may be sent
// afterwards.
void Analytics::set_enabled(bool v) {
    if (v || !_started || !active()) return;
    track("analytics_disabled");
    _final_left = int(_queue.size());
    flush();
}

void Analytics::flush() {
    // One upload at a time, since _sending can describe only one batch at the front.
    if (_sending > 0 || _queue.empty() || !_may_upload()) return;
    size_t n = std::min(_queue.size(), size_t(BATCH_SIZE));
    // With 130 events owed after an opt-out, the first batch takes 100 and the next 30; anything
    // queued behind them stays.
    if (!active()) n = std::min(n, size_t(_final_left));
    Json batch = Json::array();
    for (size_t i = 0; i < n; ++i) batch.push_back(_queue[i]);
    std::string body = engine::json_dump(Json{{"api_key", _config.project_key}, {"batch", std::move(batch)}});
    std::string base = _config.ingestion_base;
    while (!base.empty() && base.back() == '/') base.pop_back();

    // A client that cannot start the request answers at once, inside request(): that is "not started".
    auto refused = std::make_shared<bool>(false);
    auto starting = std::make_shared<bool>(true);
    engine::Liveness live(this);
    engine::HttpRequestId id =
        _http->request("POST", base + "/batch/", {{"Content-Type", "application/json"}}, body, UPLOAD_TIMEOUT,
                       [this, live, refused, starting](int status, std::string) {
                           if (*starting) {
                               *refused = true;
                               return;
                           }
                           if (live.alive()) _on_upload_done(status);
                       });
    *starting = false;
    // A refused start leaves _sending at 0 and the events queued, so a later flush() picks them up
    // again.
    if (id == 0 || *refused) return;
    _sending = int(n);
    _request = id;
}

void Analytics::_on_upload_done(int status) {
    size_t n = size_t(_sending);
    // Reset before anything else: flush() returns early while _sending is above 0, so the
    // follow-up batches below would not start.
    _sending = 0;
    _request = 0;
    if (status >= 200 && status <= 299) {
        _failures = 0;
        _drop_front(n);
        // Saved at once, or a restart would load the delivered events and send them a second time.
        _write_queue();
        if (int(_queue.size()) >= FLUSH_AT || _final_left > 0) flush();
    } else if (status == 400) {
        _failures = 0;
        _drop_front(n);
        if (_final_left > 0) flush();
    } else {
        // Other statuses keep the batch for a retry. The count drives the waiting time in
        // process().
        _failures = std::min(_failures + 1, 30);
        engine::log("analytics", "upload failed status=%d, %d events kept", status, int(_queue.size()));
    }
}

void Analytics::_write_queue() {
    // An opted-out player with nothing queued gets no new file.
    if (_queue.empty() && !_queue_file_seen && !active()) return;
    // An empty queue is written as an empty array over an existing file, otherwise old events
    // would come back at the next start.
    Json arr = Json::array();
    for (const Json& e : _queue) arr.push_back(e);
    if (engine::write_atomic(engine::user_path(QUEUE_PATH), engine::json_dump(arr))) _queue_file_seen = true;
}

void Analytics::process(double delta) {
    if (!_started) return;
    if (_http) _http->poll();
    if (_queue.empty()) return;
    if (std::isfinite(delta) && delta > 0) _flush_t += delta;
    double interval = FLUSH_SEC;
    // The wait doubles with each failure and stops at MAX_BACKOFF_STEPS intervals: 30 s after one
    // failure, then 60, 120, 240, and 240 from there on.
    if (_failures > 0) interval *= double(std::min(1 << std::min(_failures - 1, 10), MAX_BACKOFF_STEPS));
    if (_flush_t >= interval) {
        _flush_t = 0.0;
        flush();
    }
}

void Analytics::_start_session(bool first_open, bool resumed) {
    int64_t now = _now();
    // The new id and the zeroed counters must be in place before app_open is tracked, since that
    // event already carries the session id.
    _session_id = engine::uuid_v4();
    _session_start = _fg_since = now;
    _in_foreground = true;
    _fg_total = 0;
    _sells = 0;
    _coins_sold = 0.0;
    track("app_open",
          {{"first_open", first_open}, {"resumed", resumed}, {"device_model", _config.device_model}});
}

// Counts foreground time only: the finished stretches plus the running one.
double Analytics::session_seconds() const {
    int64_t s = _fg_total;
    if (_in_foreground) s += _now() - _fg_since;
    return double(s);
}

void Analytics::app_paused() {
    if (!_started || !_in_foreground) return;
    int64_t now = _now();
    // The clock may be set back while the app runs; a negative stretch counts as 0.
    _fg_total += std::max<int64_t>(0, now - _fg_since);
    _fg_since = 0;
    _in_foreground = false;
    _bg_since = now;
    // Sent on each pause with running totals. After 40 s, a short break and 20 s more, the same
    // session reports 40 and then 60, so the values must not be added up.
    track("session_end", {{"duration_s", _fg_total}, {"sells", _sells}, {"coins_sold", _coins_sold}});
    flush();
    // The system may end a paused app without further notice, so the queue is saved without
    // waiting for the upload.
    _write_queue();
}

void Analytics::app_resumed() {
    if (!_started || _in_foreground) return;
    int64_t now = _now();
    // A break of 60 s or more opens a new session; after 59 s the old one goes on with its id and
    // counters, and no app_open is sent.
    if (now - _bg_since >= int64_t(NEW_SESSION_AFTER)) {
        _start_session(false, true);
    } else {
        _fg_since = now;
        _in_foreground = true;
    }
    flush();
}

void Analytics::on_account_changed(const Json& account) {
    if (!_started) return;
    std::string id = account_id_text(account);
    if (id.empty() || id == _uid) return;
    if (active()) {
        // This event bypasses track(), so the installation id it refers to has to be saved here.
        _save_id_if_needed();
        bool wallet = false;
        const Json* ids = engine::jarr(account, "identities");
        for (size_t i = 0; i < engine::jlen(ids); ++i)
            if (engine::jstr(engine::jat(ids, i), "provider", "") == "solana") wallet = true;
        _queue.push_back(
            Json{{"event", "$identify"},
                 {"properties",
                  {{"distinct_id", id},
                   {"$anon_distinct_id", _install_id},
                   {"$set",
                    {{"platform", _config.platform},
                     {"country", engine::jstr(account, "country", "")},
                     {"wallet", wallet}}},
                   {"$set_once", {{"first_platform", _config.platform}, {"first_version", _version()}}}}},
                 {"timestamp", timestamp(_now())}});
    }
    // Updated even while events are off, so that those tracked after the player turns them on
    // belong to the account.
    _uid = id;
}

void Analytics::on_status_changed(int status) {
    if (status == STATUS_REPLACED) track("net_replaced");
    if (status == STATUS_OUTDATED) track("net_outdated");
}

void Analytics::on_rebirthed(int64_t n) {
    track("rebirth", {{"rebirths", n}});
}

void Analytics::on_chest_opened(int chest, int pet, int64_t uid) {
    (void)uid;
    // An unknown pet drops the event, while an unknown chest is still reported with an empty name.
    if (!_started || pet < 0) return;
    std::optional<PetInfo> info = _pet_info ? _pet_info(pet) : std::nullopt;
    if (!info) return;
    std::string name = _chest_name ? _chest_name(chest).value_or("") : "";
    track("chest_open", {{"chest", name}, {"pet", info->name}, {"rarity", info->rarity}});
}

void Analytics::on_biomes_changed(const std::vector<int>& unlocked) {
    if (!_started) return;
    int64_t count = int64_t(unlocked.size());
    int64_t before = _biomes;
    // The first call only sets the baseline, as _biomes starts at -1, so biomes already owned are
    // not reported as new. Going from 2 to 3 sends one event naming the last entry; a jump from 2
    // to 4 also sends just one.
    _biomes = count;
    if (before < 0 || count <= before || unlocked.empty()) return;
    int last = unlocked.back();
    std::optional<std::string> id = _biome_id ? _biome_id(last) : std::nullopt;
    track("biome_unlock", {{"biome", id ? *id : std::to_string(last)}, {"biomes", count}});
}

void Analytics::on_level_switch(const std::string& level, bool celebrate) {
    // The duration is the foreground time of the current session, so a tutorial spread over
    // several sessions reports only its last part.
    if (level == "main" && celebrate) track("tutorial_complete", {{"duration_s", session_seconds()}});
}
