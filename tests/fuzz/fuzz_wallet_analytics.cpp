// Wallet-app answers and the analytics queue file are untrusted: normalising, encoding and loading them
// must never crash, hang or index out of range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/net/FakeHttp.h"
#include "services/Analytics.h"
#include "services/Wallet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        engine::set_log_sink([](bool, const std::string&) {});
        char tmpl[] = "/tmp/quillory-fuzz-analytics-XXXXXX";
        if (mkdtemp(tmpl)) engine::set_env("QUILLORY_USER_DIR", std::string(tmpl));
        return true;
    }();
    (void)once;
    std::string_view in(reinterpret_cast<const char*>(data), size);

    std::string sig = Wallet::normalize_signature(in);
    if (!sig.empty() && sig.size() > 90) __builtin_trap();
    if (size <= 256) (void)Wallet::base58(in);

    engine::write_atomic(engine::user_path(Analytics::QUEUE_PATH), in);
    Analytics a;
    Analytics::Config c;
    c.project_key = "phc_" + std::string(44, 'k');
    c.ingestion_base = "http://127.0.0.1:9";
    a.start(c, std::make_unique<engine::FakeHttpClient>());
    if (a.queue().size() > size_t(Analytics::MAX_QUEUE) + 2) __builtin_trap();
    a.flush();
    a.app_paused();
    return 0;
}
