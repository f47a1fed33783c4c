// The stand-in server's play-message handler on arbitrary frames from two signed-in players in one room:
// first byte picks the sender and how far the clock moves, the rest is the frame. Nothing may crash,
// throw or index out of range.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DevServerFuzzRig.h"
#include "engine/core/Json.h"

namespace {

std::string sign_in(DevServer& s, const std::string& secret) {
    auto r = s.http({"POST", "/v1/auth/guest", "", engine::Json{{"device_secret", secret}}.dump()});
    auto j = engine::json_parse(r.body);
    return j ? engine::jstr(*j, "token", "") : "";
}

void join(DevServerFuzzRig& rig) {
    for (DevServer::ConnId id : {DevServer::ConnId(1), DevServer::ConnId(2)}) {
        std::string t = sign_in(*rig.server, "fuzz-device-secret-" + std::to_string(id) + "-0123456789");
        rig.server->ws_open(id, "/v1/play?token=" + t + "&zone=" + (id == 1 ? "main" : "main") + "&v=999-1");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DevServerFuzzRig rig;
    static bool joined = (join(rig), true);
    static int runs = 0;
    (void)joined;
    if (++runs % 5000 == 0) {
        rig.reset();
        join(rig);
    }
    if (size == 0) return 0;
    DevServer::ConnId who = 1 + (data[0] & 1);
    rig.clock.advance(double(data[0] >> 1) * 0.05);
    std::string frame(reinterpret_cast<const char*>(data) + 1, size - 1);
    rig.server->ws_message(who, frame);
    rig.server->tick();
    // a sender that closed itself (or was closed) comes back
    if (rig.server->player_count() < 2) {
        rig.server->ws_closed(1);
        rig.server->ws_closed(2);
        join(rig);
    }
    return 0;
}
