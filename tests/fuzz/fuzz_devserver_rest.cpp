// The stand-in server's REST handler on arbitrary requests: first byte the method, then the path up to a
// line break, then an optional "Authorization" line, then the body. Nothing may crash, throw or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DevServerFuzzRig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DevServerFuzzRig rig;
    static int runs = 0;
    if (++runs % 5000 == 0) rig.reset();
    if (size == 0) return 0;
    static const char* METHODS[] = {"GET", "POST", "DELETE", "PUT", "PATCH", ""};
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    HttpRequestIn req;
    req.method = METHODS[data[0] % 6];
    size_t nl = rest.find('\n');
    req.target = rest.substr(0, nl);
    rest = nl == std::string::npos ? "" : rest.substr(nl + 1);
    if (rest.starts_with("Authorization: ")) {
        nl = rest.find('\n');
        req.authorization = rest.substr(15, nl == std::string::npos ? std::string::npos : nl - 15);
        rest = nl == std::string::npos ? "" : rest.substr(nl + 1);
    }
    req.body = rest;
    HttpResponseOut out = rig.server->http(req);
    if (out.status < 100 || out.status > 599) std::abort();
    rig.clock.advance(0.25);
    rig.server->tick();
    return 0;
}
