/*
 * Checks how certificate verification codes become short refusal texts, and when the extra CA file
 * is read. The second test collects log lines through its own sink and counts one warning while
 * plain and TLS connections go to port 1 on loopback. The log sink and the CA path are set through
 * free functions, so the test puts both back before it ends.
 */
#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "engine/net/WebSocket.h"

namespace {

TEST(Tls, RefusalReasonsInPlainWords) {
    const std::vector<std::pair<long, std::string>> cases = {
        {X509_V_OK, ""},
        {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, "unknown issuer"},
        {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, "unknown issuer"},
        {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, "unknown issuer"},
        {X509_V_ERR_HOSTNAME_MISMATCH, "name mismatch"},
        {X509_V_ERR_IP_ADDRESS_MISMATCH, "name mismatch"},
        {X509_V_ERR_CERT_HAS_EXPIRED, "expired"},
        {X509_V_ERR_CERT_NOT_YET_VALID, "not yet valid"},
    };
    for (const auto& [v, want] : cases) EXPECT_EQ(engine::tls_refusal_reason(v), want) << v;
    // A code without its own row must still give some text, because the empty string is the answer
    // for X509_V_OK.
    EXPECT_FALSE(engine::tls_refusal_reason(X509_V_ERR_CERT_SIGNATURE_FAILURE).empty());
}

// The trusted certificates are loaded when a client first speaks TLS, not when it is made: a missing
// extra CA file is only reported then.
TEST(Tls, CertificatesLoadOnTheFirstTlsConnection) {
    std::vector<std::string> lines;
    engine::set_log_sink([&](bool, const std::string& l) { lines.push_back(l); });
    engine::set_extra_ca_file("/nonexistent/quillory-ca.pem");
    auto count = [&] {
        int n = 0;
        for (const auto& l : lines) n += l.find("extra CA file not loaded") != std::string::npos;
        return n;
    };
    auto http = engine::make_http_client();
    auto ws = engine::make_websocket();
    http->request("GET", "http://127.0.0.1:1/x", {}, "", 1.0, nullptr);
    ws->connect("ws://127.0.0.1:1/play");
    EXPECT_EQ(count(), 0);
    http->request("GET", "https://127.0.0.1:1/x", {}, "", 1.0, nullptr);
    EXPECT_EQ(count(), 1);
    http->request("GET", "https://127.0.0.1:1/y", {}, "", 1.0, nullptr);
    EXPECT_EQ(count(), 1);  // once per client
    // The WebSocket client loads certificates for itself, so its first wss connection adds a
    // second report to the one from http.
    ws->connect("wss://127.0.0.1:1/play");
    EXPECT_EQ(count(), 2);
    engine::set_extra_ca_file("");
    // The sink holds lines by reference, so it is removed before the vector goes out of scope.
    engine::set_log_sink(nullptr);
}

}  // namespace
