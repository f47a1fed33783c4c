#pragma once
// Scripted stand-ins for HttpClient and WebSocket: tests see every request and frame and answer them by hand.
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/Http.h"
#include "engine/net/Url.h"
#include "engine/net/WebSocket.h"

namespace engine {

class FakeHttpClient : public HttpClient {
public:
    struct Sent {
        HttpRequestId id = 0;
        std::string method, url, body;
        HttpHeaders headers;
        double timeout_s = 0;
        HttpCallback callback;

        // The value of a header, "" when absent; has_header tells the two apart.
        std::string header(const std::string& name) const {
            for (auto& h : headers)
                if (h.first == name) return h.second;
            return "";
        }
        bool has_header(const std::string& name) const {
            for (auto& h : headers)
                if (h.first == name) return true;
            return false;
        }
    };

    // When set, request() refuses to start (status 0 at once), like the real client for a refused address.
    bool refuse_all = false;

    HttpRequestId request(const std::string& method, const std::string& url, const HttpHeaders& headers,
                          const std::string& body, double timeout_s, HttpCallback callback) override {
        if (refuse_all || !parse_url(url)) {
            if (callback) callback(0, "");
            return 0;
        }
        Sent s{++_next, method, url, body, headers, timeout_s, std::move(callback)};
        _pending.push_back(std::move(s));
        history.push_back(_pending.back());
        history.back().callback = nullptr;
        return _next;
    }

    void cancel(HttpRequestId id) override {
        for (auto it = _pending.begin(); it != _pending.end(); ++it)
            if (it->id == id) {
                _pending.erase(it);
                return;
            }
    }

    void poll() override {}
    size_t in_flight() const override { return _pending.size(); }

    // The oldest request still waiting for an answer; nullptr when none.
    const Sent* front() const { return _pending.empty() ? nullptr : &_pending.front(); }
    const std::deque<Sent>& pending() const { return _pending; }

    // Answers the oldest waiting request (status 0 = transfer failed). False when none waits.
    bool respond(int status, const std::string& body = "") {
        if (_pending.empty()) return false;
        Sent s = std::move(_pending.front());
        _pending.pop_front();
        if (s.callback) s.callback(status, body);
        return true;
    }

    // Every request ever started, oldest first (callbacks stripped).
    std::vector<Sent> history;

private:
    std::deque<Sent> _pending;
    HttpRequestId _next = 0;
};

class FakeWebSocket : public WebSocket {
public:
    std::string url;
    std::vector<std::string> sent;  // frames written while OPEN
    bool refuse_connect = false;
    bool close_called = false;

    bool connect(const std::string& u) override {
        url = u;
        if (refuse_connect || !parse_url(u)) {
            _state = CLOSED;
            _code = CLOSE_ABNORMAL;
            return false;
        }
        _state = CONNECTING;
        return true;
    }
    void send_text(std::string text) override {
        if (_state == OPEN) sent.push_back(std::move(text));
    }
    void close(int code = 1000, const std::string& reason = "") override {
        close_called = true;
        if (_state == CLOSED) return;
        _state = CLOSED;
        _code = code;
        _reason = reason;
    }
    void poll() override {}
    State state() const override { return _state; }
    std::vector<std::string> take_messages() override {
        std::vector<std::string> out(_inbox.begin(), _inbox.end());
        _inbox.clear();
        return out;
    }
    int close_code() const override { return _code; }
    std::string close_reason() const override { return _reason; }

    // Test side: the handshake completes, a frame arrives, the peer closes.
    void open() { _state = OPEN; }
    void deliver(std::string text) { _inbox.push_back(std::move(text)); }
    void peer_close(int code, std::string reason = "") {
        _state = CLOSED;
        _code = code;
        _reason = std::move(reason);
    }

private:
    State _state = CLOSED;
    std::deque<std::string> _inbox;
    int _code = CLOSE_ABNORMAL;
    std::string _reason;
};

}  // namespace engine
