/*
 * Runs one wallet request at a time against a plugin that is polled for its answer. Each request
 * first passes a common check, then starts the plugin call, then stores its callback and mode and
 * resets the timers. The frame step adds up time and at intervals reads the status that belongs to
 * the mode: 0 means waiting, 1 means done, and anything else ends the request as cancelled.
 * Results reach the callback as JSON, failures included. The helpers at the end turn key bytes
 * into Base58 and bring the plugin's payment result into one signature form.
 */
#include "Wallet.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Env.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Text.h"

namespace {

// Solana keys are 32 bytes; anything far longer from the plugin is not a key (and Base58 is quadratic).
constexpr size_t MAX_KEY_BYTES = 128;

// strchr also finds the terminating zero of the alphabet, so a zero character has to be excluded
// first.
bool is_b58(char c) {
    return c != 0 && std::strchr(Wallet::B58, c) != nullptr;
}

bool is_b64(char c) {
    return is_b58(c) || c == '0' || c == 'O' || c == 'I' || c == 'l' || c == '+' || c == '/' || c == '=';
}

// An oversized key comes back empty, like a missing one, and callers then try another source or go
// on to connect.
std::string key_text(const std::string& bytes) {
    if (bytes.size() > MAX_KEY_BYTES) return "";
    return Wallet::base58(bytes);
}

}  // namespace

Wallet::Wallet()
    : Wallet(wallet_build() ? WalletPlugin::find(PLUGIN_NAME) : nullptr, wallet_build(),
             !engine::dev_env("QUILLORY_FAKE_WALLET").value_or("").empty()) {}

Wallet::Wallet(std::unique_ptr<WalletPlugin> plugin, bool wallet_build, bool fake)
    : _fake(fake), _wallet_build(wallet_build), _plugin(std::move(plugin)) {}

Wallet::~Wallet() {
    _release_life();
}

// Carries the same fields as a successful sign-in, so a receiver can read any of them whatever ok
// says.
engine::Json Wallet::sign_in_failure(const std::string& error) {
    return {{"ok", false},         {"pubkey", ""}, {"message_b64", ""},
            {"signature_b64", ""}, {"label", ""},  {"error", error}};
}

engine::Json Wallet::pay_failure(const std::string& error) {
    return {{"ok", false}, {"pubkey", ""}, {"signature", ""}, {"signed_b64", ""}, {"error", error}};
}

engine::Json Wallet::_failure(const std::string& error) const {
    return _mode == "siws" ? sign_in_failure(error) : pay_failure(error);
}

// Refusals reach cb before the function returns. The result shape is a parameter because _mode
// still describes the running request when the answer is "busy". cb is taken by reference and not
// consumed, so on true the caller can still pass it to _begin().
bool Wallet::_start_checks(Callback& cb, bool sign_in_shape) {
    auto fail = [&](const char* error) {
        if (cb) cb(sign_in_shape ? sign_in_failure(error) : pay_failure(error));
    };
    if (busy()) {
        fail("busy");
        return false;
    }
    // The plugin test protects the calls that follow in the requests, which use it directly.
    if (!available() || !_plugin) {
        fail("unavailable");
        return false;
    }
    return true;
}

void Wallet::_begin(Callback cb, const char* mode) {
    // An empty _pending means that no request is running, so a missing callback is replaced by one
    // that does nothing; otherwise the request would never be polled.
    _pending = cb ? std::move(cb) : Callback([](const engine::Json&) {});
    _mode = mode;
    // A negative value means that the application has not yet come back from the wallet.
    _resumed_at = -1.0;
    _elapsed = 0.0;
    _acc = 0.0;
}

void Wallet::sign_in(const std::string& statement, Callback cb) {
    if (!_start_checks(cb, true)) return;
    _plugin->clearStateFullReset();
    _plugin->setAuthToken("");
    _plugin->connectWalletSiws(CLUSTER_MAINNET, IDENTITY_URI, ICON_PATH, APP_NAME, DOMAIN, statement);
    _begin(std::move(cb), "siws");
}

// Without force, a key and token the plugin already holds answer the request and no new connection
// is started. If either is missing, or the key cannot be converted, it connects as usual; force
// skips the shortcut.
void Wallet::authorize(Callback cb, bool force) {
    if (!_start_checks(cb, false)) return;
    if (!force) {
        std::string key = _plugin->getConnectedKey();
        std::string token = _plugin->getAuthToken();
        if (!key.empty() && token != "" && token != "<null>") {
            std::string pub = key_text(key);
            if (!pub.empty()) {
                engine::Json ok = {{"ok", true}, {"pubkey", pub}, {"error", ""}};
                // Deferred, so a successful shortcut answers after authorize() has returned.
                // _begin() is not called on this path, so there is nothing to poll.
                engine::call_deferred(this, [cb = std::move(cb), ok] {
                    if (cb) cb(ok);
                });
                return;
            }
        }
    } else {
        _plugin->clearStateFullReset();
    }
    _plugin->clearState();
    _plugin->connectWallet(CLUSTER_MAINNET, IDENTITY_URI, ICON_PATH, APP_NAME);
    _begin(std::move(cb), "authorize");
}

void Wallet::pay(const std::string& tx, Callback cb) {
    if (!_start_checks(cb, false)) return;
    _plugin->clearState();
    _plugin->signAndSendTransaction(tx);
    _begin(std::move(cb), "pay");
}

// Drops the callback without calling it, whereas disconnect_wallet() answers a waiting request
// with "cancelled".
void Wallet::cancel() {
    _pending = nullptr;
    if (_plugin) _plugin->clearState();
}

void Wallet::disconnect_wallet() {
    if (_plugin) {
        _plugin->clearStateFullReset();
        _plugin->setAuthToken("");
    }
    if (_pending) {
        Callback cb = std::move(_pending);
        _pending = nullptr;
        cb(sign_in_failure("cancelled"));
    }
}

void Wallet::on_app_resumed() {
    if (!_pending || _mode == "siws") return;
    // Keeps only the first return later than 1 s into the request, measured in time counted by
    // process(). Repeated notifications do not move it.
    if (_elapsed > 1.0 && _resumed_at < 0) _resumed_at = _elapsed;
}

void Wallet::process(double delta) {
    if (!_pending || !_plugin) return;
    // Negative and non-finite steps are ignored, so they can neither turn the timers back nor
    // spoil them.
    if (std::isfinite(delta) && delta > 0) {
        _elapsed += delta;
        _acc += delta;
    }
    if (_acc < POLL) return;
    // Set to zero instead of reduced by POLL, so one long frame leads to one poll and not to a
    // burst.
    _acc = 0.0;
    _poll();
}

void Wallet::_finish(const engine::Json& result) {
    // The callback is moved out and _pending cleared before the call, so the callback may start a
    // new request without being refused as busy or overwritten afterwards.
    Callback cb = std::move(_pending);
    _pending = nullptr;
    if (cb) cb(result);
}

void Wallet::_poll() {
    if (_mode == "siws") {
        int st = _plugin->getSiwsStatus();
        if (st == 0) {
            // The time limit applies only while the status is 0; a result found late is still
            // delivered.
            if (_elapsed > TIMEOUT) _finish(sign_in_failure("timeout"));
            return;
        }
        if (st != 1) return _finish(sign_in_failure("cancelled"));
        std::string pub = key_text(_plugin->getSiwsPublicKey());
        if (pub.empty()) pub = _plugin->getConnectedKeyBase58();
        std::string sig = _plugin->getSiwsSignature();
        std::string msg = _plugin->getSiwsSignedMessage();
        // Status 1 alone is not enough: a sign-in lacking the key, signature or message counts as
        // cancelled.
        if (pub.empty() || pub == "<null>" || sig.empty() || msg.empty())
            return _finish(sign_in_failure("cancelled"));
        _finish({{"ok", true},
                 {"pubkey", pub},
                 {"message_b64", engine::base64_encode(msg)},
                 {"signature_b64", engine::base64_encode(sig)},
                 {"label", _plugin->getSiwsAccountLabel()},
                 {"error", ""}});
        return;
    }
    bool authorize = _mode == "authorize";
    int st = authorize ? _plugin->getConnectionStatus() : _plugin->getSignAndSendStatus();
    if (st == 0) {
        if (_elapsed > TIMEOUT) return _finish(pay_failure("timeout"));
        // Back in the application with no result, the wallet gets 3 more seconds. After a return
        // at 5.0 s, the first poll past 8.0 s that still reads 0 cancels the request.
        if (_resumed_at >= 0 && _elapsed - _resumed_at > 3.0) {
            _plugin->clearState();
            return _finish(pay_failure("cancelled"));
        }
        return;
    }
    if (st != 1) return _finish(pay_failure("cancelled"));
    if (authorize) {
        std::string pub = key_text(_plugin->getConnectedKey());
        if (pub.empty()) pub = _plugin->getConnectedKeyBase58();
        if (pub.empty() || pub == "<null>") return _finish(pay_failure("cancelled"));
        _finish({{"ok", true}, {"pubkey", pub}, {"error", ""}});
        return;
    }
    std::string raw = _plugin->getSignAndSendResult();
    std::string sig = normalize_signature(raw);
    if (sig.empty()) return _finish(pay_failure("cancelled"));
    _finish({{"ok", true}, {"signature", sig}, {"signed_b64", raw}, {"error", ""}});
}

std::string Wallet::base58(std::string_view bytes) {
    if (bytes.empty()) return "";
    size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
    // Base-58 digits, least significant first, of the big-endian number after the leading zeros.
    std::vector<uint8_t> digits;
    // A byte needs log 256 / log 58, about 1.37, Base58 digits, so 138/100 reserves enough.
    digits.reserve(bytes.size() * 138 / 100 + 1);
    for (size_t i = zeros; i < bytes.size(); ++i) {
        uint32_t carry = uint8_t(bytes[i]);
        // Multiplies the number so far by 256 and adds the next byte. For bytes 1, 2 the digits go
        // from [1] to [26, 4], since 258 = 4 * 58 + 26.
        for (uint8_t& d : digits) {
            carry += uint32_t(d) << 8;
            d = uint8_t(carry % 58);
            carry /= 58;
        }
        while (carry > 0) {
            digits.push_back(uint8_t(carry % 58));
            carry /= 58;
        }
    }
    // Each leading zero byte becomes one '1', as the number itself cannot show them.
    std::string out(zeros, '1');
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) out.push_back(B58[*it]);
    return out;
}

// Accepts Base58 signature text, Base64 of the 64 signature bytes, or Base64 of a whole signed
// transaction, and returns Base58. Anything else gives an empty string.
std::string Wallet::normalize_signature(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return "";
    bool all58 = true;
    for (char c : text) all58 = all58 && is_b58(c);
    // Base64 of 64 bytes is 88 characters long too, but its "==" padding is not Base58, so it does
    // not end up here.
    if (text.size() >= 86 && text.size() <= 90 && all58) return std::string(text);
    if (text.size() % 4 != 0) return "";
    for (char c : text)
        if (!is_b64(c)) return "";
    auto raw = engine::base64_decode(text);
    if (!raw) return "";
    if (raw->size() == 64) return base58(*raw);
    if (raw->size() > 65) {
        // A Solana transaction starts with its signature count, a single byte up to 127, followed
        // by 64-byte signatures. The first of them, bytes 1 to 64, identifies the transaction.
        uint8_t count = uint8_t((*raw)[0]);
        if (count >= 1 && count <= 127) return base58(std::string_view(*raw).substr(1, 64));
    }
    return "";
}
