// The web build's HTTP client: the browser's fetch (its TLS and certificate checks), completed on the
// next poll() like the desktop client.
#include <emscripten/fetch.h>

#include <cstring>
#include <deque>
#include <map>

#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "engine/net/Url.h"

namespace engine {
namespace {

constexpr size_t MAX_RESPONSE_BODY = size_t(32) << 20;

class BrowserHttpClient;

struct Pending {
    BrowserHttpClient* owner = nullptr;
    HttpRequestId id = 0;
    // What the fetch reads while it runs: the method, the header list and the body.
    std::vector<std::string> header_text;
    std::vector<const char*> header_ptrs;
    std::string body;
};

class BrowserHttpClient : public HttpClient {
public:
    ~BrowserHttpClient() override {
        // Fetches still running finish into nothing: their user data no longer names this client.
        for (auto& [id, p] : _running) p->owner = nullptr;
    }

    HttpRequestId request(const std::string& method, const std::string& url, const HttpHeaders& headers,
                          const std::string& body, double timeout_s, HttpCallback callback) override {
        auto u = parse_url(url);
        if (!u || (u->scheme != "http" && u->scheme != "https") ||
            (!u->secure && !is_loopback_host(u->host))) {
            if (callback) callback(0, "");
            return 0;
        }
        HttpRequestId id = _next++;
        auto* p = new Pending();
        p->owner = this;
        p->id = id;
        for (auto& [k, v] : headers) {
            p->header_text.push_back(k);
            p->header_text.push_back(v);
        }
        for (auto& s : p->header_text) p->header_ptrs.push_back(s.c_str());
        p->header_ptrs.push_back(nullptr);
        p->body = body;
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strncpy(attr.requestMethod, method.c_str(), sizeof attr.requestMethod - 1);
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.requestHeaders = p->header_ptrs.data();
        if (!p->body.empty()) {
            attr.requestData = p->body.data();
            attr.requestDataSize = p->body.size();
        }
        attr.timeoutMSecs = timeout_s > 0 ? unsigned(timeout_s * 1000.0) : 0;
        attr.userData = p;
        attr.onsuccess = &BrowserHttpClient::finished;
        attr.onerror = &BrowserHttpClient::finished;
        _callbacks[id] = std::move(callback);
        _running[id] = p;
        emscripten_fetch(&attr, url.c_str());
        return id;
    }

    void cancel(HttpRequestId id) override {
        _callbacks.erase(id);
        for (auto it = _done.begin(); it != _done.end();) it = it->id == id ? _done.erase(it) : it + 1;
    }

    void poll() override {
        while (!_done.empty()) {
            Done d = std::move(_done.front());
            _done.pop_front();
            auto it = _callbacks.find(d.id);
            if (it == _callbacks.end()) continue;
            HttpCallback cb = std::move(it->second);
            _callbacks.erase(it);
            if (cb) cb(d.status, std::move(d.body));
        }
    }

    size_t in_flight() const override { return _callbacks.size(); }

private:
    struct Done {
        HttpRequestId id;
        int status;
        std::string body;
    };

    // Both outcomes: an HTTP error status is still an answer with a body; status 0 is a failed transfer.
    static void finished(emscripten_fetch_t* f) {
        auto* p = static_cast<Pending*>(f->userData);
        if (p->owner) {
            int status = int(f->status);
            std::string body = f->data && f->numBytes > 0 ? std::string(f->data, size_t(f->numBytes)) : "";
            // The desktop client's limit: a larger answer is a failed transfer there too.
            if (body.size() > MAX_RESPONSE_BODY) {
                status = 0;
                body.clear();
            }
            p->owner->_running.erase(p->id);
            p->owner->_done.push_back({p->id, status, std::move(body)});
        }
        emscripten_fetch_close(f);
        delete p;
    }

    HttpRequestId _next = 1;
    std::map<HttpRequestId, HttpCallback> _callbacks;
    std::map<HttpRequestId, Pending*> _running;
    std::deque<Done> _done;
};

}  // namespace

std::unique_ptr<HttpClient> make_http_client() {
    return std::make_unique<BrowserHttpClient>();
}

// The browser verifies certificates against its own store; the page cannot add one.
void set_extra_ca_file(const std::string&) {}

std::string tls_refusal_reason(long verify_result) {
    return verify_result == 0 ? "" : "refused by the browser";
}

}  // namespace engine
