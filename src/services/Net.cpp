/*
 * Runs the client's session with the game server as a state machine around _start(), which looks
 * at the token, the account and want_play and takes the next missing step. Each successful reply
 * stores its result and enters _start() again, while failures go through _fail(), which sets the
 * time of the next try. update() must run every frame, since it polls both transports, hands on
 * play messages and starts the retry. Replies arrive in callbacks that hold a liveness token and
 * do nothing once the object is gone. The token may change while a request is under way, so the
 * account fetches compare it with the one they were sent with.
 */
#include "services/Net.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/SecureRandom.h"
#include "engine/core/Text.h"

using engine::Json;

#ifndef QUILLORY_PROD_HOST
// A build may define its own host. Only the host belongs here, because server() adds the scheme
// and the path.
#define QUILLORY_PROD_HOST "api.quillory.net"
#endif
#ifndef QUILLORY_DEV_HOST
#define QUILLORY_DEV_HOST "dev-api.quillory.net"
#endif

namespace {

// An empty body and invalid JSON both become null, so callers test the type of the data as well as
// the status code.
Json parse_body(const std::string& body) {
    if (body.empty()) return nullptr;
    auto j = engine::json_parse(body);
    return j ? *j : Json(nullptr);
}

// The account record in a reply: its "account" entry when that is a map, else the whole map.
Json unwrap_account(const Json& data) {
    if (const Json* a = engine::jobj(data, "account")) return *a;
    return data;
}

}  // namespace

Net::Server Net::server(std::string_view env) {
    std::string host = env == "prod" ? QUILLORY_PROD_HOST : QUILLORY_DEV_HOST;
    return {"https://" + host + "/v1", "wss://" + host + "/v1/play"};
}

Net::Net() : Net(Transport{}) {}

Net::Net(Transport transport) : _transport(std::move(transport)) {
    // A client passed in is used but not owned. Otherwise _own_http keeps the created one alive,
    // and _transport.http is a plain pointer to it.
    if (!_transport.http) {
        _own_http = engine::make_http_client();
        _transport.http = _own_http.get();
    }
    if (!_transport.make_ws) _transport.make_ws = [] { return engine::make_websocket(); };
}

Net::~Net() {
    // Callbacks still in flight check the liveness token; release it before the members go.
    _release_life();
    _ws.reset();
}

// The switch wins if it is exactly "dev" or "prod"; other values are ignored. Next comes the
// page's path, and only without a page the kind of build.
std::string Net::_pick_env() const {
    auto e = engine::dev_env("QUILLORY_ENV");
    if (e && (*e == "dev" || *e == "prod")) return *e;
    if (engine::Page* page = _transport.page) return page->path().starts_with("/play-dev") ? "dev" : "prod";
    return engine::production_build() ? "prod" : "dev";
}

std::string Net::_cfg_file() const {
    return cfg_path.empty() ? engine::user_path(CFG_NAME) : cfg_path;
}

void Net::start() {
    // First, so that every switch read from here on may come from the page's address.
    if (engine::Page* page = _transport.page) import_query_switches(page->host(), page->query());
    // Any non-empty value means offline, so QUILLORY_OFFLINE=0 switches online mode off too.
    _enabled = engine::dev_env("QUILLORY_OFFLINE").value_or("").empty();
    // Chosen before the addresses and the token are read, since both depend on it. Tokens are
    // stored per environment, as token_dev and token_prod, so changing environment does not
    // overwrite the other one's session.
    env = _pick_env();
    Server s = server(env);
    _api = s.api;
    _ws_url = s.ws;
    // An override replaces the whole address, including scheme and path, not just the host.
    if (auto a = engine::dev_env("QUILLORY_API"); a && !a->empty()) _api = *a;
    if (auto w = engine::dev_env("QUILLORY_WS"); w && !w->empty()) _ws_url = *w;
    _cfg = engine::Cfg::load(_cfg_file()).cfg;
    std::string token = _cfg.get_str(SECTION, "token_" + env, "");
    if (!token.empty()) engine::log_redact(token);
    std::string secret = device_secret();
    if (!secret.empty()) engine::log_redact(secret);
    _token = token;
    // Offline, the configuration is loaded all the same but no request goes out, and update()
    // returns at once.
    if (_enabled) _start();
}

std::string Net::device_secret() const {
    return _cfg.get_str(SECTION, "device_secret", "");
}

void Net::_save_cfg() {
    // A failed write only costs the stored token.
    if (!_cfg.save(_cfg_file(), true)) engine::log("net", "could not write %s", CFG_NAME);
}

// Memory and file change together, under the current environment's key. An empty token is stored
// too, which makes the next _start() sign in again.
void Net::_set_token(const std::string& token) {
    _token = token;
    if (!token.empty()) engine::log_redact(token);
    _cfg.set(SECTION, "token_" + env, token);
    _save_cfg();
}

// Setting the same status again emits nothing. The field is assigned before the signal, so
// listeners that read status see the new value.
void Net::_set_status(Status s) {
    if (status == s) return;
    status = s;
    status_changed.emit(int(s));
}

std::string Net::make_device_secret() {
    std::string bytes = engine::secure_bytes(32);
    // A short read counts as failure, so a secret is never built from fewer than 32 bytes.
    if (bytes.size() != 32) return "";
    return engine::base64url_encode(bytes);
}

// Takes one step per call: no token means guest sign-in, a token without an account means fetching
// it, and with both it connects if want_play is set or else rests in IDLE. Calling it again after
// a step is how the sequence moves on.
void Net::_start() {
    if (_token.empty()) {
        _set_status(AUTH);
        if (_signin_busy) return;  // the one sign-in request is already on its way
        std::string secret = device_secret();
        if (secret.empty()) {
            secret = make_device_secret();
            if (secret.empty()) {
                engine::log("net", "no secure random source for the device secret");
                return _fail();
            }
            engine::log_redact(secret);
            _cfg.set(SECTION, "device_secret", secret);
            // Saved before the request goes out, so a retry or a restart after a lost reply sends
            // the same secret instead of making another.
            _save_cfg();
        }
        engine::Liveness live(this);
        _signin_busy = true;
        Json body = {{"device_secret", secret}};
        engine::HttpRequestId id = _transport.http->request(
            "POST", _api + "/auth/guest", {{"Content-Type", "application/json"}}, engine::json_dump(body),
            TIMEOUT, [this, live](int code, std::string text) {
                if (!live.alive()) return;
                _signin_busy = false;
                Json data = parse_body(text);
                const Json* tok = engine::jget(data, "token");
                if (code != 200 || !data.is_object() || !tok) return _fail();
                std::string token = engine::jstr(tok, "");
                if (token.empty()) return _fail();
                const Json* acc = engine::jobj(data, "account");
                // A reply without an account leaves an empty one, which makes the _start() below
                // fetch it through _fetch_me().
                account = acc ? *acc : Json::object();
                _set_token(token);
                _backoff = 1.0;
                account_changed.emit();
                _start();
            });
        if (id == 0) _signin_busy = false;  // the callback already failed the start
        return;
    }
    if (!_account_present()) return _fetch_me();
    if (want_play) return _connect_ws();
    _set_status(IDLE);
}

// The delay doubles after each failure up to MAX_BACKOFF: 1, 2, 4, 8, then 15 seconds. OFF is the
// status that update() retries from, so both the status and _retry_at are needed.
void Net::_fail() {
    _set_status(OFF);
    _retry_at = engine::clock().now() + _backoff;
    _backoff = std::min(_backoff * 2.0, MAX_BACKOFF);
}

void Net::_fetch_me() {
    _set_status(AUTH);
    // api() sends the token held at this moment; the copy lets the reply be matched to that
    // session.
    std::string asked_with = _token;
    engine::Liveness live(this);
    api("GET", "/me", nullptr, [this, live, asked_with](int code, const Json& data) {
        if (!live.alive()) return;
        if (_token != asked_with) {
            // The token changed meanwhile (wallet link, deletion): this answer speaks for an old session. A
            // refusal must not clear the newer token; a fetch still needed is asked again with it.
            if (status == AUTH && !_token.empty() && !_account_present()) _fetch_me();
            return;
        }
        if (code == 401 || code == 403) {
            engine::log("net", "token refused (%d); signing in again", code);
            // Clearing the token sends _start() to the guest sign-in, which uses the stored device
            // secret. Other failures keep the token and only wait.
            _set_token("");
            return _start();
        }
        if (code == 200 && data.is_object()) {
            account = unwrap_account(data);
            _backoff = 1.0;
            account_changed.emit();
            return _start();
        }
        _fail();
    });
}

// Sends the current token and leaves the status alone, so each caller decides what an error code
// means. A null body is sent as empty text. The data passed to cb is a temporary, so a callback
// must copy what it wants to keep.
void Net::api(const std::string& method, const std::string& path, const Json& body,
              std::function<void(int, const Json&)> cb) {
    std::string text = body.is_null() ? "" : engine::json_dump(body);
    engine::HttpHeaders headers = {{"Content-Type", "application/json"},
                                   {"Authorization", "Bearer " + _token}};
    engine::Liveness live(this);
    _transport.http->request(method, _api + path, headers, text, TIMEOUT,
                             [cb = std::move(cb), live](int code, std::string reply) {
                                 if (!live.alive() || !cb) return;
                                 cb(code, parse_body(reply));
                             });
}

// Token abc, zone main, protocol 3 and data version 7 give the query ?token=abc&zone=main&v=3-7.
std::string Net::play_url(const std::string& ws_url, const std::string& token, const std::string& zone,
                          int proto, const std::string& data_ver) {
    return engine::strf("%s?token=%s&zone=%s&v=%d-%s", ws_url.c_str(), engine::uri_encode(token).c_str(),
                        zone.c_str(), proto, data_ver.c_str());
}

// A successful connect() leaves the status at CONNECTING. ONLINE comes only with the server's "w"
// message in _dispatch().
void Net::_connect_ws() {
    _set_status(CONNECTING);
    _drop_connection();
    _ws = _transport.make_ws ? _transport.make_ws() : nullptr;
    // Lets the message loop in update() notice that a handler has replaced the connection, even
    // though _ws is set again.
    ++_ws_serial;
    if (!_ws || !_ws->connect(play_url(_ws_url, _token, zone, proto, data_ver))) {
        _ws.reset();
        _fail();
    }
}

// Messages still waiting are discarded and _on_closed() is not called, so a close made here causes
// no retry and no back-off. sid is left to the caller.
void Net::_drop_connection() {
    if (!_ws) return;
    if (_ws->state() != engine::WebSocket::CLOSED) _ws->close(1000, "");
    _ws->poll();
    _ws.reset();
}

void Net::update() {
    if (!_enabled) return;
    // Polled even without a play connection, because sign-in and the account fetch come before
    // one.
    _transport.http->poll();
    if (_ws) {
        _ws->poll();
        auto st = _ws->state();
        if (st == engine::WebSocket::OPEN || st == engine::WebSocket::CLOSED) {
            // Frames that arrived before a close are still handed on, in arrival order.
            uint64_t serial = _ws_serial;
            for (auto& text : _ws->take_messages()) {
                auto m = engine::json_parse(text, 32);
                if (m && m->is_object()) _dispatch(*m);
                // A handler left or restarted the connection: the rest belongs to the old one.
                if (!_ws || _ws_serial != serial) return;
            }
        }
        if (_ws && _ws->state() == engine::WebSocket::CLOSED) {
            int code = _ws->close_code();
            // Released before _on_closed(), since the retry below is reached only when _ws is
            // empty.
            _ws.reset();
            sid = -1;
            _on_closed(code);
        }
        return;
    }
    // OFF is the only status retried by itself. REPLACED waits for play() or reconnect(), and
    // OUTDATED is resumed by neither.
    if (status == OFF && engine::clock().now() >= _retry_at) _start();
}

void Net::_on_closed(int code) {
    engine::log("net", "play connection closed (%d)", code);
    switch (code) {
        case 4001:
            // The refused token is dropped, so the retry after the back-off signs in anew with the
            // device secret.
            _set_token("");
            return _fail();
        case 4002:
            return _set_status(REPLACED);
        case 4005:
            _set_status(OUTDATED);
            // A page reloads once per browser tab (a newer client may be served); a second 4005 in the
            // same tab stays OUTDATED.
            if (engine::Page* page = _transport.page; page && !page->session_item(RELOADED_ITEM)) {
                // Marked before reload(), so that the fresh page finds the item if it is refused
                // as well.
                page->set_session_item(RELOADED_ITEM, "1");
                page->reload();
            }
            return;
        default:
            return _fail();
    }
}

// Messages other than "w" go to the listeners unchanged. "w" is the welcome: without a numeric sid
// and an st map it is dropped and the status stays as it was.
void Net::_dispatch(const Json& msg) {
    if (engine::jstr(msg, "t", "") != "w") {
        message.emit(msg);
        return;
    }
    const Json* sidv = engine::jget(msg, "sid");
    if (!sidv || !sidv->is_number() || !engine::jobj(msg, "st")) {
        engine::log("net", "dropped \"w\": missing sid or st");
        return;
    }
    sid = engine::jint(sidv, -1);
    room = engine::jstr(msg, "room", "");
    std::string name = engine::jstr(msg, "name", "");
    if (!name.empty() && name != engine::jstr(account, "name", "")) {
        if (!account.is_object()) account = Json::object();
        account["name"] = name;
        account_changed.emit();
    }
    // Reset at the welcome rather than when the socket opens, so a server that accepts and then
    // closes at once still meets growing delays.
    _backoff = 1.0;
    // Must precede welcomed, because send() discards messages unless the status is ONLINE and a
    // handler may want to answer immediately.
    _set_status(ONLINE);
    // After a welcome, a later 4005 in this tab may reload the page once more.
    if (engine::Page* page = _transport.page) page->remove_session_item(RELOADED_ITEM);
    welcomed.emit(msg);
}

// A message that cannot be sent now is dropped, not queued.
void Net::send(const Json& msg) {
    if (status != ONLINE || !_ws) return;
    _ws->send_text(engine::json_dump(msg));
}

// The wish is remembered in every state. During AUTH or OFF nothing more happens here, as _start()
// reads want_play once the account is there.
void Net::play() {
    want_play = true;
    if (!_enabled) return;
    if (status == IDLE)
        _connect_ws();
    else if (status == REPLACED)
        _start();
}

void Net::leave() {
    want_play = false;
    _drop_connection();
    sid = -1;
    // AUTH and OFF are left alone, so a sign-in or a pending retry carries on and ends in IDLE.
    if (_enabled && (status == ONLINE || status == CONNECTING || status == REPLACED)) _set_status(IDLE);
}

// Skips the rest of the waiting time but does not reset _backoff, so another failure still waits
// longer.
void Net::reconnect() {
    if (_enabled && (status == OFF || status == REPLACED)) _start();
}

std::string Net::display_name() const {
    if (!_enabled) return engine::dev_env("QUILLORY_STORE").value_or("").empty() ? "Offline" : "RavaraDeza";
    return engine::jstr(account, "name", "");
}

int64_t Net::avatar() const {
    return engine::jint(account, "avatar", 0);
}

bool Net::has_identity(std::string_view provider) const {
    const Json* ids = engine::jarr(account, "identities");
    for (size_t i = 0; i < engine::jlen(ids); ++i) {
        const Json* e = engine::jat(ids, i);
        if (e->is_object() && engine::jstr(*e, "provider", "") == provider) return true;
    }
    return false;
}

std::string Net::identity_display(std::string_view provider) const {
    const Json* ids = engine::jarr(account, "identities");
    for (size_t i = 0; i < engine::jlen(ids); ++i) {
        const Json* e = engine::jat(ids, i);
        if (e->is_object() && engine::jstr(*e, "provider", "") == provider)
            return engine::jstr(*e, "display", "");
    }
    return "";
}

// Callers have checked that the name is not empty. The other two fields keep their old values when
// the reply lacks them.
void Net::_apply_name_reply(const Json& data) {
    if (!account.is_object()) account = Json::object();
    account["name"] = engine::jstr(data, "name", "");
    if (const Json* s = engine::jget(data, "name_source")) account["name_source"] = *s;
    if (const Json* c = engine::jget(data, "custom_name")) account["custom_name"] = *c;
    account_changed.emit();
}

void Net::set_custom_name(const std::string& name, std::function<void(bool, const std::string&)> cb) {
    engine::Liveness live(this);
    api("POST", "/me/name", Json{{"use", "custom"}, {"name", name}},
        [this, live, cb](int code, const Json& data) {
            if (!live.alive()) return;
            if (code == 200 && data.is_object() && !engine::jstr(data, "name", "").empty()) {
                _apply_name_reply(data);
                if (cb) cb(true, "");
                return;
            }
            std::string err = "network";
            // Only a 400 carries the server's own error word to the caller. Other failures, and a
            // 400 without a usable word, are reported as "network".
            if (code == 400 && data.is_object()) err = engine::jstr(data, "error", "network");
            if (err.empty()) err = "network";
            if (cb) cb(false, err);
        });
}

void Net::reroll_name(std::function<void(bool)> cb) {
    engine::Liveness live(this);
    api("POST", "/me/name/reroll", Json::object(), [this, live, cb](int code, const Json& data) {
        if (!live.alive()) return;
        bool ok = code == 200 && data.is_object() && !engine::jstr(data, "name", "").empty();
        if (ok) _apply_name_reply(data);
        if (cb) cb(ok);
    });
}

void Net::reroll_avatar(std::function<void(bool)> cb) {
    engine::Liveness live(this);
    api("POST", "/me/avatar/reroll", Json::object(), [this, live, cb](int code, const Json& data) {
        if (!live.alive()) return;
        // Tests that the entry is present, not its value, so avatar 0 is a success.
        bool ok = code == 200 && data.is_object() && engine::jget(data, "avatar");
        if (ok) {
            if (!account.is_object()) account = Json::object();
            account["avatar"] = engine::jint(data, "avatar", 0);
            account_changed.emit();
        }
        if (cb) cb(ok);
    });
}

// Unlike _fetch_me() it changes neither status nor token: a failed or outdated reply is simply
// ignored and the known account stays.
void Net::refresh_me() {
    if (!_enabled || _token.empty()) return;
    std::string asked_with = _token;
    engine::Liveness live(this);
    api("GET", "/me", nullptr, [this, live, asked_with](int code, const Json& data) {
        if (!live.alive() || _token != asked_with) return;
        if (code != 200 || !data.is_object()) return;
        account = unwrap_account(data);
        account_changed.emit();
    });
}

void Net::delete_account(std::function<void(bool)> cb) {
    engine::Liveness live(this);
    api("DELETE", "/me", nullptr, [this, live, cb](int code, const Json&) {
        if (!live.alive()) return;
        if (code != 200 && code != 204) {
            if (cb) cb(false);
            return;
        }
        // Closes the connection opened with the deleted session's token. It also clears want_play,
        // so the new guest ends in IDLE until play() is called.
        leave();
        _token = "";
        account = Json::object();
        _cfg.set(SECTION, "token_" + env, "");
        // Without this, _start() would sign in again with the deleted account's secret. Emptied,
        // it makes a new one.
        _cfg.set(SECTION, "device_secret", "");
        _save_cfg();
        account_changed.emit();
        // Reports the deletion only; the new guest sign-in has not started yet.
        if (cb) cb(true);
        _start();
    });
}

// Four steps in a chain: fetch a challenge, let the wallet sign its statement, have the server
// verify the signature, then load the account. A failure in the first three ends the chain through
// fail() and leaves token and account untouched.
void Net::connect_wallet(const std::string& mode, std::function<void(const Json&)> cb) {
    auto fail = [cb](const std::string& word) {
        if (cb) cb(Json{{"ok", false}, {"error", word}, {"merged", false}});
    };
    engine::Liveness live(this);
    api("POST", "/auth/solana/challenge", Json::object(),
        [this, live, mode, cb, fail](int code, const Json& ch) {
            if (!live.alive()) return;
            if (code != 200 || !ch.is_object() || engine::jstr(ch, "code", "").empty())
                return fail("network");
            if (!_sign_in) return fail("unavailable");
            std::string statement = engine::jstr(ch, "statement", "");
            _sign_in(statement, [this, live, mode, cb, fail](const Json& res) {
                if (!live.alive()) return;
                if (!engine::jbool(res, "ok", false)) {
                    std::string err = engine::jstr(res, "error", "");
                    return fail(err.empty() ? "cancelled" : err);
                }
                Json body = {{"mode", mode},
                             {"pubkey", engine::jstr(res, "pubkey", "")},
                             {"message", engine::jstr(res, "message_b64", "")},
                             {"signature", engine::jstr(res, "signature_b64", "")},
                             {"label", engine::jstr(res, "label", "")}};
                api("POST", "/auth/solana/verify", body, [this, live, cb, fail](int vcode, const Json& v) {
                    if (!live.alive()) return;
                    std::string token = engine::jstr(v, "token", "");
                    if (vcode != 200 || !v.is_object() || token.empty()) {
                        if (vcode == 409) return fail("identity_in_use");
                        if (vcode == 400 && v.is_object() && !engine::jstr(v, "error", "").empty())
                            return fail(engine::jstr(v, "error", ""));
                        return fail("network");
                    }
                    // The play connection belongs to the old token, so it is closed before the new
                    // one is stored. want_play is now false, and the caller has to call play() to
                    // return.
                    leave();
                    _set_token(token);
                    bool merged = engine::jbool(v, "merged", false);
                    Json fallback = v;
                    api("GET", "/me", nullptr, [this, live, cb, merged, fallback](int mcode, const Json& me) {
                        if (!live.alive()) return;
                        // The link already stands at this point, so a failed fetch still reports
                        // ok. The account then comes from the verify reply, or stays as it was if
                        // that had none.
                        if (mcode == 200 && me.is_object())
                            account = unwrap_account(me);
                        else if (const Json* a = engine::jobj(fallback, "account"))
                            account = *a;
                        account_changed.emit();
                        if (cb) cb(Json{{"ok", true}, {"error", ""}, {"merged", merged}});
                    });
                });
            });
        });
}

// On a local page, ?QUILLORY_OFFLINE=1&x=2&QUILLORY_ENV=dev sets two switches and skips x. A key
// without "=" gets "1", and a value that cannot be decoded becomes empty.
void Net::import_query_switches(std::string_view page_host, std::string_view query) {
    if (page_host != "localhost" && page_host != "127.0.0.1") return;
    if (query.starts_with("?")) query.remove_prefix(1);
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (piece.empty()) continue;
        size_t eq = piece.find('=');
        std::string_view key = piece.substr(0, eq);
        if (!key.starts_with("QUILLORY_")) continue;
        std::string value = "1";
        if (eq != std::string_view::npos) value = engine::uri_decode(piece.substr(eq + 1)).value_or("");
        engine::set_env(key, value);
    }
}
