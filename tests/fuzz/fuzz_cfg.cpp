// Arbitrary bytes through the cfg reader and the JSON parser: nothing may crash, and whatever reads back
// must write and read again to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/Cfg.h"
#include "engine/core/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto cfg = engine::Cfg::from_text(text)) {
        for (const std::string& s : cfg->sections())
            for (const std::string& k : cfg->keys(s)) {
                (void)cfg->get_int(s, k, 0, -5, 5);
                (void)cfg->get_real(s, k, 0.0);
                (void)cfg->get_str(s, k, "");
            }
        auto again = engine::Cfg::from_text(cfg->to_text());
        if (!again || again->data() != cfg->data()) std::abort();
    }
    if (auto j = engine::json_parse(text)) {
        (void)engine::jint(&*j, 0, -100, 100);
        (void)engine::jreal(engine::jat(&*j, 0), 0.0);
        (void)engine::jstr(*j, "k", "");
        (void)engine::json_dump(*j);
    }
    return 0;
}
