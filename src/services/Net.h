#pragma once
// The one game-server client: guest sign-in with the device secret, the account and its REST calls, the
// wallet link, and at most one play connection with its states, back-off and message hand-off.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Cfg.h"
#include "engine/core/Json.h"
#include "engine/core/Object.h"
#include "engine/core/Signal.h"
#include "engine/net/Http.h"
#include "engine/net/WebSocket.h"
#include "engine/platform/Page.h"
#include "services/NetLink.h"

class Net : public engine::Object, public NetLink {
public:
    enum Status { OFF, AUTH, CONNECTING, ONLINE, REPLACED, IDLE, OUTDATED };

    static constexpr double TIMEOUT = 10.0;
    static constexpr double MAX_BACKOFF = 15.0;
    static constexpr const char* CFG_NAME = "net.cfg";
    static constexpr const char* SECTION = "net";
    // Session-storage item of a page that has reloaded after an outdated-client close.
    static constexpr const char* RELOADED_ITEM = "qr_reloaded";

    struct Server {
        std::string api, ws;
    };
    // The environments' addresses ("prod", "dev"); anything else reads as "dev".
    static Server server(std::string_view env);

    // The transport: an HTTP client (kept, not owned) and a maker of websocket clients.
    struct Transport {
        engine::HttpClient* http = nullptr;
        std::function<std::unique_ptr<engine::WebSocket>()> make_ws;
        // The web page (kept, not owned): the query switches, the environment by path, the one reload
        // after an outdated-client close. nullptr: a native build, which has none.
        engine::Page* page = engine::browser_page();
    };
    // Wallet.sign_in(statement, cb) with a SignInResult map.
    using SignIn =
        std::function<void(const std::string& statement, std::function<void(const engine::Json&)>)>;

    Net();  // the real Beast transport
    explicit Net(Transport transport);
    ~Net() override;

    // --- state (read by the rest of the game) ---
    Status status = OFF;
    engine::Json account = engine::Json::object();
    int64_t sid = -1;
    std::string room;
    std::string zone = "main";
    bool want_play = false;
    std::string env = "dev";
    // Game.PROTO and Game.DATA_VER for the play connection address; set by the owner before play().
    int proto = 0;
    std::string data_ver;
    // "" = net.cfg in the user data folder.
    std::string cfg_path;

    std::string _api, _ws_url;
    std::string _token;
    double _retry_at = 0.0;
    double _backoff = 1.0;

    // --- notifications ---
    engine::Signal<int> status_changed;
    engine::Signal<engine::Json> welcomed;
    engine::Signal<engine::Json> message;
    engine::Signal<> account_changed;

    // --- service ---
    // Start-up: environment, addresses, stored token, then the sign-in when online mode is on.
    void start();
    // Every rendered frame: transport polls, the play connection's packets and close, the retry.
    void update();
    void set_wallet_sign_in(SignIn fn) { _sign_in = std::move(fn); }

    // --- NetLink ---
    bool enabled() const override { return _enabled; }
    bool is_online() const override { return status == ONLINE; }
    void send(const engine::Json& msg) override;

    // --- play connection ---
    void play();
    void leave();
    void reconnect();

    // --- REST ---
    // cb(code, data): code 0 when the transfer failed; data null when the body is empty or not JSON.
    void api(const std::string& method, const std::string& path, const engine::Json& body,
             std::function<void(int, const engine::Json&)> cb);
    // REST calls started and not yet answered.
    size_t requests_in_flight() const { return _transport.http ? _transport.http->in_flight() : 0; }

    // --- account ---
    std::string display_name() const;
    int64_t avatar() const;
    bool has_identity(std::string_view provider) const;
    std::string identity_display(std::string_view provider) const;
    void set_custom_name(const std::string& name, std::function<void(bool, const std::string&)> cb);
    void reroll_name(std::function<void(bool)> cb);
    void reroll_avatar(std::function<void(bool)> cb);
    void refresh_me();
    void delete_account(std::function<void(bool)> cb);
    // cb gets a WalletLinkResult {ok, error, merged}.
    void connect_wallet(const std::string& mode, std::function<void(const engine::Json&)> cb);

    // --- pieces with their own rules ---
    // The play connection address: "%s?token=%s&zone=%s&v=%d-%s".
    static std::string play_url(const std::string& ws_url, const std::string& token, const std::string& zone,
                                int proto, const std::string& data_ver);
    // A device secret: 32 secure random bytes, URL-safe Base64 without padding; "" when the source fails.
    static std::string make_device_secret();
    // Web builds served from the local host: the page query's QUILLORY_ keys become environment switches.
    static void import_query_switches(std::string_view page_host, std::string_view query);
    std::string _pick_env() const;

    // Internal steps, public for the tests' sake.
    void _start();
    void _fail();
    void _fetch_me();
    void _connect_ws();
    void _set_status(Status s);

    engine::WebSocket* connection() const { return _ws.get(); }
    std::string device_secret() const;

private:
    void _dispatch(const engine::Json& msg);
    void _on_closed(int code);
    void _drop_connection();
    void _set_token(const std::string& token);
    void _save_cfg();
    void _apply_name_reply(const engine::Json& data);
    bool _account_present() const { return account.is_object() && !account.empty(); }
    std::string _cfg_file() const;

    bool _enabled = true;
    Transport _transport;
    std::unique_ptr<engine::HttpClient> _own_http;
    std::unique_ptr<engine::WebSocket> _ws;
    uint64_t _ws_serial = 0;  // counts play connections, so a frame of an older one is never handed on
    engine::Cfg _cfg;
    bool _signin_busy = false;  // the one sign-in request is in flight
    SignIn _sign_in;
};
