#pragma once
// What the websocket client keeps of its connection, whichever stream carries it; the Beast side is in
// BeastWsConn_impl.h.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/Url.h"
#include "engine/net/WebSocket.h"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace engine::ws_detail {

struct ConnBase {
    virtual ~ConnBase() = default;
    virtual void start() = 0;
    virtual void pump() = 0;
    virtual void request_close(int code, const std::string& reason) = 0;
    virtual void fail(const char* what) = 0;
    virtual void shutdown() = 0;

    std::deque<std::string> out;
    std::vector<std::string> inbox;
    bool dead = false;  // the owner let go; handlers only unwind
    WebSocket::State state = WebSocket::CONNECTING;
    int code = WebSocket::CLOSE_ABNORMAL;
    std::string reason;
};

std::shared_ptr<ConnBase> make_plain_conn(boost::asio::io_context& io, Url url, size_t max_message);
std::shared_ptr<ConnBase> make_tls_conn(boost::asio::io_context& io, boost::asio::ssl::context& ctx, Url url,
                                        size_t max_message);

}  // namespace engine::ws_detail
