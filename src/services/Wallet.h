// Bridge to a Solana wallet app through the wallet-adapter plugin: sign-in with a signed message,
// authorize and pay, each answered once through its callback with a result map; the plugin is polled
// while a request is pending.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "WalletPlugin.h"
#include "engine/core/Json.h"
#include "engine/core/Object.h"

class Wallet : public engine::Object {
public:
    // Settings of the build.
    static constexpr const char* PLUGIN_NAME = "QuilloryWalletAdapter";
    static constexpr const char* IDENTITY_URI = "https://quillory.app";
    static constexpr const char* DOMAIN = "quillory.app";
    static constexpr int CLUSTER_MAINNET = 1;
    static constexpr const char* ICON_PATH = "icon.png";
    static constexpr const char* APP_NAME = "Quillory";
    static constexpr double TIMEOUT = 120.0;
    static constexpr double POLL = 0.25;
    static constexpr const char* B58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

    // A SignInResult {ok, pubkey, message_b64, signature_b64, label, error} or a PayResult {ok, pubkey,
    // signature, signed_b64, error}.
    using Callback = std::function<void(const engine::Json& result)>;

    // True in a build that carries the wallet-adapter plugin (feature "mwa").
    static constexpr bool wallet_build() {
#ifdef QUILLORY_WALLET_BUILD
        return true;
#else
        return false;
#endif
    }

    // The service of this build: `fake` from QUILLORY_FAKE_WALLET, the plugin looked up on a wallet build.
    Wallet();
    // Tests: a given plugin (may be null) and flags.
    Wallet(std::unique_ptr<WalletPlugin> plugin, bool wallet_build, bool fake);
    ~Wallet() override;

    bool fake() const {
        return _fake;
    }
    bool available() const {
        return _fake || (_wallet_build && _plugin);
    }
    bool busy() const {
        return bool(_pending);
    }
    const std::string& mode() const {
        return _mode;
    }

    void sign_in(const std::string& statement, Callback cb);
    void authorize(Callback cb, bool force = false);
    // Nothing in the game calls this; it exists for a store build.
    void pay(const std::string& tx, Callback cb);
    // Drops the pending request without calling its callback.
    void cancel();
    // Resets the plugin; a pending request ends "cancelled".
    void disconnect_wallet();

    // Every rendered frame.
    void process(double delta);
    // The application was resumed or regained focus.
    void on_app_resumed();

    static std::string base58(std::string_view bytes);
    static std::string normalize_signature(std::string_view text);

    static engine::Json sign_in_failure(const std::string& error);
    static engine::Json pay_failure(const std::string& error);

private:
    bool _start_checks(Callback& cb, bool sign_in_shape);
    void _begin(Callback cb, const char* mode);
    void _poll();
    void _finish(const engine::Json& result);
    engine::Json _failure(const std::string& error) const;

    bool _fake = false;
    bool _wallet_build = false;
    std::unique_ptr<WalletPlugin> _plugin;
    Callback _pending;
    double _elapsed = 0.0;
    double _acc = 0.0;
    double _resumed_at = -1.0;
    std::string _mode;
};
