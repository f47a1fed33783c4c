// Every play message parser, on arbitrary frames: nothing may crash, throw or read out of range.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Log.h"
#include "services/ClientMessages.h"
#include "services/ServerMessages.h"

// Only input that decodes goes further. The message then goes to every reader below, whatever type
// it claims, so a reader cannot count on an earlier type check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::set_log_sink([](bool, const std::string&) {});
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto m = ServerMessages::decode(text);
    if (!m) return 0;
    // The second set has all sizes at zero, so no index into a table can be in range.
    static const TableSizes sizes[] = {{4, 3, 5, 5, 6, 6, 8}, {0, 0, 0, 0, 0, 0, 0}};
    for (const TableSizes& t : sizes) {
        ServerMessages::parse_any(*m, t);
        // every record reader on the whole message, whatever its type
        if (auto w = ServerMessages::welcome(*m, t)) ServerMessages::to_json(*w);
        // A state that was accepted is written out and read again with the same sizes.
        if (auto st = ServerMessages::state(*m, t)) ServerMessages::state(ServerMessages::to_json(*st), t);
        ServerMessages::snapshot(*m);
        ServerMessages::profile(*m, t);
        ServerMessages::profile_reply(*m, t);
        ServerMessages::look_change(*m, t);
        ServerMessages::join(*m, t);
        // Hands nested values to the record readers: {"x": [1, 2]} gives them [1, 2].
        for (auto it = m->begin(); it != m->end(); ++it) {
            ServerMessages::player_info(it.value(), t);
            ServerMessages::look(it.value(), t);
            ServerMessages::pose_row(it.value());
        }
    }
    // These take no table sizes, so they run once, outside the loop.
    ClientMessages::read_pose_update(*m);
    ClientMessages::read_kind_tier(*m);
    return 0;
}
