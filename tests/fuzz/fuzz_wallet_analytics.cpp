// Wallet-app answers and the analytics queue file are untrusted: normalising, encoding and reading them
// must never crash, hang or index out of range. Everything runs on memory: no file is written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "services/Analytics.h"
#include "services/Wallet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        engine::set_log_sink([](bool, const std::string&) {});
        return true;
    }();
    (void)once;
    std::string_view in(reinterpret_cast<const char*>(data), size);

    std::string sig = Wallet::normalize_signature(in);
    if (!sig.empty() && sig.size() > 90) __builtin_trap();
    if (size <= 256) (void)Wallet::base58(in);

    auto queue = Analytics::read_queue(in);
    if (queue.size() > size_t(Analytics::MAX_QUEUE)) __builtin_trap();
    // What an upload would send and a save would write.
    engine::Json batch = engine::Json::array();
    for (const auto& e : queue) batch.push_back(e);
    (void)engine::json_dump(engine::Json{{"api_key", "phc_x"}, {"batch", batch}});
    return 0;
}
