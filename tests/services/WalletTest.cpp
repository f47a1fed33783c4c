/*
 * Drives the wallet service through sign-in, authorize and pay against a scripted plugin, and
 * checks its signature and Base58 conversions by table. A request calls the plugin at once;
 * afterwards each call of process adds frame time and lets the wallet see the plugin's status,
 * which ends in one JSON answer to the callback. One request can be pending at a time, and the
 * test decides when the plugin's status changes. Answers that need no plugin round trip arrive
 * either inside the call or, for a cached key, at engine::end_frame.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Loop.h"
#include "engine/core/Text.h"
#include "services/Wallet.h"

namespace {

// Turns pairs of hex digits into raw bytes; a lone last digit is ignored. The result is built byte
// by byte, so zero bytes such as those of "000001" stay in the string.
std::string hex(const char* h) {
    std::string out;
    for (size_t i = 0; h[i] && h[i + 1]; i += 2)
        out.push_back(char(std::stoi(std::string(h + i, 2), nullptr, 16)));
    return out;
}

// Scripted plugin: statuses and answers are set by the test; every call is logged by name.
struct FakePlugin : WalletPlugin {
    // Not owned: the vector has to outlive the wallet that owns this plugin. The tests declare it
    // before the wallet, so it is destroyed after it.
    std::vector<std::string>* log;
    explicit FakePlugin(std::vector<std::string>* l) : log(l) {}
    // The tests use 0 for still waiting, 1 for an answer ready to be read, and 2 for a sign-in
    // that was refused.
    int siws_status = 0, conn_status = 0, pay_status = 0;
    std::string siws_key, key58, siws_sig, siws_msg, label = "main", conn_key, token, pay_result;
    std::string last_statement, last_tx;

    void clearStateFullReset() override { log->push_back("clearStateFullReset"); }
    void clearState() override { log->push_back("clearState"); }
    void setAuthToken(const std::string& t) override { log->push_back("setAuthToken:" + t); }
    void connectWalletSiws(int cluster, const std::string& uri, const std::string& icon,
                           const std::string& app, const std::string& domain,
                           const std::string& statement) override {
        log->push_back("connectWalletSiws:" + std::to_string(cluster) + "," + uri + "," + icon + "," + app +
                       "," + domain);
        last_statement = statement;
    }
    // The getters are not logged, so the exact call lists in the tests show the calls that change
    // plugin state and do not depend on how often the wallet polls.
    int getSiwsStatus() override { return siws_status; }
    std::string getSiwsPublicKey() override { return siws_key; }
    std::string getConnectedKeyBase58() override { return key58; }
    std::string getSiwsSignature() override { return siws_sig; }
    std::string getSiwsSignedMessage() override { return siws_msg; }
    std::string getSiwsAccountLabel() override { return label; }
    void connectWallet(int cluster, const std::string&, const std::string&, const std::string&) override {
        log->push_back("connectWallet:" + std::to_string(cluster));
    }
    std::string getConnectedKey() override { return conn_key; }
    std::string getAuthToken() override { return token; }
    int getConnectionStatus() override { return conn_status; }
    void signAndSendTransaction(const std::string& tx) override {
        log->push_back("signAndSendTransaction");
        last_tx = tx;
    }
    int getSignAndSendStatus() override { return pay_status; }
    std::string getSignAndSendResult() override { return pay_result; }
};

struct WalletRig : ::testing::Test {
    std::vector<std::string> calls;
    // Borrowed from the wallet, which owns the plugin after SetUp; valid as long as the wallet
    // lives.
    FakePlugin* plugin = nullptr;
    std::unique_ptr<Wallet> wallet;
    std::vector<engine::Json> results;
    void SetUp() override {
        engine::reset_loop();
        auto p = std::make_unique<FakePlugin>(&calls);
        plugin = p.get();
        // The two flags are the wallet build and the fake wallet: here a real plugin in a wallet
        // build.
        wallet = std::make_unique<Wallet>(std::move(p), true, false);
    }
    Wallet::Callback cb() {
        return [this](const engine::Json& r) { results.push_back(r); };
    }
    // Runs frames of dt until `seconds` have passed.
    void run(double seconds, double dt = 0.05) {
        // The small margin absorbs rounding in the summed dt, which could otherwise add a frame.
        // With dt 0.25 the sums are exact, so 120 s is exactly 480 frames.
        for (double t = 0; t < seconds - 1e-9; t += dt) wallet->process(dt);
    }
    // The fallback "?" tells a missing error field from the empty error of a success; at() throws
    // if no such answer has arrived.
    std::string error(size_t i = 0) const { return engine::jstr(results.at(i), "error", "?"); }
};

// Each leading zero byte becomes a '1' and the rest is one big number: 000001 gives "11" for the
// two zeros and '2' for the value 1. For ff, 255 is 4 * 58 + 23, which gives the digits '5' and
// 'Q'.
TEST(WalletBase58, Table) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {hex("000001"), "112"},
        {hex("00"), "1"},
        {hex("00000000000000000000"), "1111111111"},
        {hex("ff"), "5Q"},
        {hex("516b6fcd0f"), "ABnLTmg"},
        {hex("bf4f89001e670274dd"), "3SEo3LWLoPntC"},
        {hex("ecac89cad93923c02321"), "EJDM8drfXA6uyA"},
        {hex("00eb15231dfceb60925886b67d065299925915aeb172c06647"), "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"},
        {"Hello World!", "2NEpo7TZRRrLZSi2U"},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(Wallet::base58(in), out) << out;
}

TEST(WalletSignature, NormalizeTable) {
    std::string sig64;
    // The first byte is 0, so the expected Base58 text starts with '1'. Read as a transaction, the
    // same bytes would start with a signature count of 0.
    for (int i = 0; i < 64; ++i) sig64.push_back(char(i));
    const std::string sig58 =
        "1GMkH3brNXiNNs1tiFZHu4yZSRrzJwxi5wB9bHFtMinfCXNnR1adh8Vo8NTheK4evneedH4qmvjeqcBBNAefgS";
    // 88 characters, the same length as 64 bytes in Base64, so length cannot tell the two forms
    // apart. The Base64 form of 64 bytes ends in "==", which Base58 does not contain.
    const std::string b58_88 =
        "51qBJbPz3c9Uoxn2yDQu7MQQASgJ3nWKwXZcMC1dwxiw5VvZ1yEtWZ4j11XKF5KyvvWjuTkCP1K5gPBBEzoqtevT";
    // A signed transaction in small: a count of 1, one 64-byte signature (bytes 100 to 163), then
    // three bytes of message. The expected text covers the 64 bytes alone, without the count or
    // the message.
    std::string tx(1, char(1));
    for (int i = 100; i < 164; ++i) tx.push_back(char(i));
    tx += "\x05\x06\x07";
    const std::string tx_first =
        "31RMWYUY89wmcrGNzzvCcU6mZHH5PP4cRyNErF6bjNDgpufJPGXxLQizVoPXajooXcgf6szskqvy5LvhJBGb6VeA";
    std::string tx_zero = tx;
    tx_zero[0] = 0;
    std::string tx_high = tx;
    // Where char is signed this byte is negative, so the case also covers reading the count as an
    // unsigned value.
    tx_high[0] = char(200);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"  \t\n", ""},
        {b58_88, b58_88},                                       // already Base58: unchanged
        {" " + b58_88 + "\n", b58_88},                          // blanks trimmed
        {engine::base64_encode(sig64), sig58},                  // 64 bytes in Base64
        {engine::base64_encode(tx), tx_first},                  // a signed transaction: its first signature
        {engine::base64_encode(tx_zero), ""},                   // signature count 0
        {engine::base64_encode(tx_high), ""},                   // signature count above 127
        {engine::base64_encode(sig64.substr(0, 63)), ""},       // 63 bytes
        {engine::base64_encode(sig64 + "x"), ""},               // 65 bytes
        {engine::base64_encode(sig64).substr(1), ""},           // length not a multiple of 4
        {"abc-" + engine::base64_encode(sig64).substr(4), ""},  // character outside Base64
        {"====" + engine::base64_encode(sig64).substr(4), ""},  // padding in the middle
    };
    for (auto& [in, out] : cases) EXPECT_EQ(Wallet::normalize_signature(in), out) << in;
}

TEST(WalletFlags, FakeAloneShowsControlsButAnswersUnavailable) {
    Wallet fake(nullptr, false, true);
    EXPECT_TRUE(fake.available());
    std::vector<engine::Json> got;
    fake.sign_in("hi", [&](const engine::Json& r) { got.push_back(r); });
    ASSERT_EQ(got.size(), 1u);
    // The fallback true makes a missing "ok" field fail the check, just as "?" does for the
    // signature below.
    EXPECT_FALSE(engine::jbool(got[0], "ok", true));
    EXPECT_EQ(engine::jstr(got[0], "error", ""), "unavailable");
    EXPECT_EQ(engine::jstr(got[0], "signature_b64", "?"), "");
    EXPECT_FALSE(fake.busy());

    // A plugin without a wallet build is not used either; this desktop build has neither.
    std::vector<std::string> log;
    Wallet no_build(std::make_unique<FakePlugin>(&log), false, false);
    EXPECT_FALSE(no_build.available());
    no_build.pay("tx", [&](const engine::Json& r) { got.push_back(r); });
    EXPECT_EQ(engine::jstr(got.back(), "error", ""), "unavailable");
    // An empty log shows that the plugin received none of the logged calls, not even a state
    // reset.
    EXPECT_TRUE(log.empty());
    Wallet desktop;
    // Compared with each other rather than with fixed values, since the environment of the test
    // run may turn the fake wallet on.
    EXPECT_EQ(desktop.available(), desktop.fake());
}

TEST(WalletFlags, DeveloperSwitchMakesTheFakeWallet) {
    engine::set_env("QUILLORY_FAKE_WALLET", "1");
    Wallet w;
    // The switch is read when the wallet is constructed: it is removed here, yet w remains a fake
    // wallet. Removing it at once also keeps it from later tests.
    engine::set_env("QUILLORY_FAKE_WALLET", std::nullopt);
    EXPECT_TRUE(w.fake());
    EXPECT_TRUE(w.available());
    std::vector<engine::Json> got;
    w.sign_in("hi", [&](const engine::Json& r) { got.push_back(r); });
    w.authorize([&](const engine::Json& r) { got.push_back(r); });
    ASSERT_EQ(got.size(), 2u);
    for (const auto& r : got) EXPECT_EQ(engine::jstr(r, "error", ""), "unavailable");
    EXPECT_FALSE(w.busy());
    // A switch that is set but empty counts as off.
    engine::set_env("QUILLORY_FAKE_WALLET", "");
    Wallet off;
    engine::set_env("QUILLORY_FAKE_WALLET", std::nullopt);
    EXPECT_FALSE(off.fake());
}

// The plugin's status stays 0, so time alone ends the request. After 480 frames of 0.25 s, exactly
// 120 s, it is still pending, and frame 481 ends it. The second round shows that a new request
// starts its own count.
TEST_F(WalletRig, AuthorizeAndPayTimeOutAfter120Seconds) {
    for (bool pay : {false, true}) {
        results.clear();
        if (pay)
            wallet->pay("tx", cb());
        else
            wallet->authorize(cb());
        run(120.0, 0.25);
        EXPECT_TRUE(results.empty()) << pay;
        run(0.25, 0.25);
        ASSERT_EQ(results.size(), 1u) << pay;
        EXPECT_EQ(error(), "timeout");
        // A failed authorize or pay still carries its result fields, so a caller can read them
        // without asking first whether they exist.
        EXPECT_TRUE(engine::jget(results[0], "signed_b64"));
        EXPECT_FALSE(wallet->busy());
    }
}

TEST_F(WalletRig, SignInSucceedsWithKeyMessageAndSignature) {
    wallet->sign_in("Sign in to Quillory", cb());
    EXPECT_TRUE(wallet->busy());
    // The order matters: old plugin state and the old token are cleared before the new connection
    // is asked for, so an earlier session cannot answer this request.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "clearStateFullReset");
    EXPECT_EQ(calls[1], "setAuthToken:");
    EXPECT_EQ(calls[2], "connectWalletSiws:1,https://quillory.app,icon.png,Quillory,quillory.app");
    EXPECT_EQ(plugin->last_statement, "Sign in to Quillory");
    run(1.0);
    EXPECT_TRUE(results.empty());
    plugin->siws_status = 1;
    // The plugin hands over raw key bytes and the answer holds them in Base58, while message and
    // signature go out in Base64.
    plugin->siws_key = hex("000001");
    plugin->siws_sig = "sig";
    plugin->siws_msg = "msg";
    run(0.25);
    ASSERT_EQ(results.size(), 1u);
    const engine::Json& r = results[0];
    EXPECT_TRUE(engine::jbool(r, "ok", false));
    EXPECT_EQ(engine::jstr(r, "pubkey", ""), "112");
    EXPECT_EQ(engine::jstr(r, "message_b64", ""), engine::base64_encode("msg"));
    EXPECT_EQ(engine::jstr(r, "signature_b64", ""), engine::base64_encode("sig"));
    EXPECT_EQ(engine::jstr(r, "label", ""), "main");
    EXPECT_EQ(error(), "");
    EXPECT_FALSE(wallet->busy());
    // The plugin still reports status 1 here, so a second answer would come if the wallet kept
    // polling after the first.
    run(1.0);
    EXPECT_EQ(results.size(), 1u);  // delivered once
}

TEST_F(WalletRig, SecondRequestIsBusyAndLeavesTheFirstRunning) {
    wallet->sign_in("a", cb());
    std::vector<engine::Json> second;
    // The refusal reaches the second caller inside the call and does not touch the plugin, whose
    // statement is still "a". The first caller's callback stays in place and gets the later
    // answer.
    wallet->sign_in("b", [&](const engine::Json& r) { second.push_back(r); });
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(engine::jstr(second[0], "error", ""), "busy");
    wallet->authorize([&](const engine::Json& r) { second.push_back(r); });
    EXPECT_EQ(engine::jstr(second[1], "error", ""), "busy");
    EXPECT_TRUE(engine::jget(second[1], "signed_b64"));  // the authorize/pay shape
    EXPECT_EQ(plugin->last_statement, "a");
    EXPECT_TRUE(wallet->busy());
    plugin->siws_status = 2;
    run(0.25);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(error(), "cancelled");
}

TEST_F(WalletRig, SignInTimesOutAfter120Seconds) {
    wallet->sign_in("a", cb());
    run(120.0, 0.25);
    EXPECT_TRUE(results.empty());
    run(0.25, 0.25);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(error(), "timeout");
}

TEST_F(WalletRig, IncompleteSignInAnswersAreCancelled) {
    struct Case {
        std::string key, key58, sig, msg;
        bool ok;
    };
    // The raw key is preferred and the Base58 key is the fallback, where "<null>" counts as empty.
    // Signature and message must both be there, and a raw key of 4096 bytes is refused.
    const std::vector<Case> cases = {
        {"k", "", "s", "m", true},
        {"", "B58KEY", "s", "m", true},
        {"", "", "s", "m", false},
        {"", "<null>", "s", "m", false},
        {"k", "", "", "m", false},
        {"k", "", "s", "", false},
        {std::string(4096, 'k'), "", "s", "m", false},
    };
    for (const Case& c : cases) {
        results.clear();
        wallet->sign_in("a", cb());
        // From the second round on the status is already 1 when sign_in is called. The fields can
        // still be set afterwards, because the wallet reads them in process and no frame runs
        // before run below.
        plugin->siws_status = 1;
        plugin->siws_key = c.key;
        plugin->key58 = c.key58;
        plugin->siws_sig = c.sig;
        plugin->siws_msg = c.msg;
        run(0.25);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(engine::jbool(results[0], "ok", !c.ok), c.ok) << c.key58;
        if (!c.ok) {
            EXPECT_EQ(error(), "cancelled");
            // The key is left out of a failed answer even where the plugin supplied one.
            EXPECT_EQ(engine::jstr(results[0], "pubkey", "?"), "");
        }
    }
}

// The return noted at 2.0 s starts a wait of 3 s. At 4.9 s it has lasted 2.9 s and at 5.3 s it is
// over. Had the call at 0 s counted, the answer would have come near 3 s; had the one at 4.0 s
// restarted the wait, not before 7 s.
TEST_F(WalletRig, AuthorizeCancelledAfterReturningToTheForeground) {
    wallet->authorize(cb());
    EXPECT_EQ(calls.back(), "connectWallet:1");
    wallet->on_app_resumed();  // too early: the wallet app is only just opening
    run(2.0);
    wallet->on_app_resumed();
    run(2.0);
    wallet->on_app_resumed();  // a later return is not noted again
    run(0.9);
    EXPECT_TRUE(results.empty());  // 4.9 s: not yet 3 s after the return
    run(0.4);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(error(), "cancelled");
    EXPECT_EQ(calls.back(), "clearState");
}

// The short wait after a return applies to authorize; a sign-in goes on waiting for its status,
// here for 10 s after the return.
TEST_F(WalletRig, ForegroundDoesNotCancelASignIn) {
    wallet->sign_in("a", cb());
    run(2.0);
    wallet->on_app_resumed();
    run(10.0);
    EXPECT_TRUE(results.empty());
}

// With both a key and a token in the plugin no connection is needed, so the wallet is not busy.
// The answer is still held until the end of the frame, so the callback does not run inside
// authorize.
TEST_F(WalletRig, AuthorizeWithACachedKeyAnswersAtTheEndOfTheFrame) {
    plugin->conn_key = hex("000001");
    plugin->token = "tok";
    wallet->authorize(cb());
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(wallet->busy());
    engine::end_frame();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(engine::jstr(results[0], "pubkey", ""), "112");
    EXPECT_TRUE(engine::jbool(results[0], "ok", false));

    // "<null>" is no token: a new connection starts; force always reconnects.
    plugin->token = "<null>";
    calls.clear();
    wallet->authorize(cb());
    EXPECT_TRUE(wallet->busy());
    EXPECT_EQ(calls, (std::vector<std::string>{"clearState", "connectWallet:1"}));
    // Drops the pending request without an answer, which is why the next answer below is the
    // second and not the third.
    wallet->cancel();
    plugin->token = "tok";
    calls.clear();
    wallet->authorize(cb(), true);
    EXPECT_EQ(calls, (std::vector<std::string>{"clearStateFullReset", "clearState", "connectWallet:1"}));
    // The forced connection reads the same conn_key once the status turns to 1.
    plugin->conn_status = 1;
    run(0.25);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(engine::jstr(results[1], "pubkey", ""), "112");
}

TEST_F(WalletRig, PayNormalizesTheSignature) {
    std::string sig64;
    for (int i = 0; i < 64; ++i) sig64.push_back(char(i));
    wallet->pay("txbytes", cb());
    EXPECT_EQ(plugin->last_tx, "txbytes");
    plugin->pay_status = 1;
    plugin->pay_result = engine::base64_encode(sig64);
    run(0.25);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(engine::jstr(results[0], "signature", ""),
              "1GMkH3brNXiNNs1tiFZHu4yZSRrzJwxi5wB9bHFtMinfCXNnR1adh8Vo8NTheK4evneedH4qmvjeqcBBNAefgS");
    // The plugin's own text is passed on unchanged beside the Base58 signature.
    EXPECT_EQ(engine::jstr(results[0], "signed_b64", ""), plugin->pay_result);
    wallet->pay("tx", cb());
    // The status is still 1 from the first payment, so the plugin reports success, but text that
    // yields no signature turns the answer into "cancelled".
    plugin->pay_result = "not a signature";
    run(0.25);
    EXPECT_EQ(error(1), "cancelled");
}

TEST_F(WalletRig, CancelAndDisconnect) {
    wallet->sign_in("a", cb());
    wallet->cancel();
    EXPECT_FALSE(wallet->busy());
    EXPECT_EQ(calls.back(), "clearState");
    // A success that arrives after cancel finds no request and produces no answer.
    plugin->siws_status = 1;
    run(1.0);
    EXPECT_TRUE(results.empty());

    wallet->authorize(cb());
    calls.clear();
    // Unlike cancel, this answers the pending request, and does so before it returns. A second
    // disconnect has nothing left to answer.
    wallet->disconnect_wallet();
    EXPECT_EQ(calls, (std::vector<std::string>{"clearStateFullReset", "setAuthToken:"}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(error(), "cancelled");
    EXPECT_TRUE(engine::jget(results[0], "signature_b64"));  // the sign-in shape for every mode
    wallet->disconnect_wallet();
    EXPECT_EQ(results.size(), 1u);
    // Cancelling with nothing pending still resets the plugin's request state.
    calls.clear();
    wallet->cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"clearState"}));
}

}  // namespace
