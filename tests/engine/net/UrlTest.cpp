/*
 * Runs tables of addresses through the URL parser, the loopback check and the log form, then takes
 * the fake HTTP client through one refused and one accepted request. A parsed address has a
 * lowercase host, a port taken from the scheme when none is written, and a target that starts with
 * a slash.
 */
#include <gtest/gtest.h>

#include "engine/net/FakeHttp.h"
#include "engine/net/Url.h"

namespace {

TEST(Url, ParsesTheAddressesTheClientUses) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
        const char* target;
        bool secure;
    };
    std::vector<Case> cases = {
        {"https://api.example.net/v1/me", true, "api.example.net", 443, "/v1/me", true},
        {"http://127.0.0.1:8080", true, "127.0.0.1", 8080, "/", false},
        {"ws://127.0.0.1:9/play?token=a%2Bb&zone=tut", true, "127.0.0.1", 9, "/play?token=a%2Bb&zone=tut",
         false},
        {"WSS://Host.Example:4443/x#frag", true, "host.example", 4443, "/x", true},
        {"ws://[::1]:5/p", true, "::1", 5, "/p", false},
        {"http://h?q=1", true, "h", 80, "/?q=1", false},
        {"ftp://h/x", false, "", 0, "", false},
        {"http://", false, "", 0, "", false},
        {"http://h:0/", false, "", 0, "", false},
        {"http://h:70000/", false, "", 0, "", false},
        {"http://h:/", false, "", 0, "", false},
        {"http://user@h/", false, "", 0, "", false},
        {"http://h/a b", false, "", 0, "", false},
        {"http://h/\r\nX: y", false, "", 0, "", false},
        {"no scheme", false, "", 0, "", false},
    };
    for (auto& c : cases) {
        auto u = engine::parse_url(c.text);
        ASSERT_EQ(u.has_value(), c.ok) << c.text;
        // A rejected address has no value to read, so the placeholders in its row are not
        // compared.
        if (!u) continue;
        EXPECT_EQ(u->host, c.host) << c.text;
        EXPECT_EQ(u->port, c.port) << c.text;
        EXPECT_EQ(u->target, c.target) << c.text;
        EXPECT_EQ(u->secure, c.secure) << c.text;
    }
}

TEST(Url, LoopbackHosts) {
    for (const char* h : {"localhost", "LOCALHOST", "127.0.0.1", "127.1.2.3", "::1"})
        EXPECT_TRUE(engine::is_loopback_host(h)) << h;
    // The first name only begins like a loopback address, 127.0.0 has three parts, and 256 does
    // not fit an octet.
    for (const char* h : {"127.0.0.1.example.com", "128.0.0.1", "localhost.evil", "127.0.0", "127.0.0.256",
                          "10.0.0.1", "::2", ""})
        EXPECT_FALSE(engine::is_loopback_host(h)) << h;
}

TEST(Url, LogFormNeverCarriesTheTarget) {
    auto u = engine::parse_url("wss://h.example/v1/play?token=SECRET");
    ASSERT_TRUE(u);
    EXPECT_EQ(engine::url_for_log(*u), "wss://h.example:443");
}

TEST(FakeHttp, RefusedRequestAnswersAtOnce) {
    engine::FakeHttpClient http;
    int status = -1;
    // The callback runs before request returns, so status has already gone from -1 to 0 when the
    // next line reads it.
    EXPECT_EQ(http.request("GET", "bad url", {}, "", 1, [&](int s, std::string) { status = s; }), 0u);
    EXPECT_EQ(status, 0);
    EXPECT_NE(http.request("GET", "http://127.0.0.1/x", {}, "", 1, [&](int s, std::string) { status = s; }),
              0u);
    EXPECT_TRUE(http.respond(204));
    EXPECT_EQ(status, 204);
}

}  // namespace
