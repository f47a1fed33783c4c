// Coin points: builds the meadow (no window, no GPU) and writes data/coin_points.json from its coin_spots()
// and gift_spots(). The version goes up by one whenever the rows change; unchanged rows keep the file.
//   quillory-coinpoints [--check] [--out PATH]
// --check writes nothing and fails when the file's rows differ from the current generation.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "worlds/MeadowCoinPoints.h"
#include "worlds/MeadowWorld.h"

int main(int argc, char** argv) {
    bool check = false;
    std::string out = engine::data_path("data/coin_points.json");
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--check")) {
            check = true;
        } else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "usage: quillory-coinpoints [--check] [--out PATH]\n");
            return 2;
        }
    }
    MeadowWorld w;
    w.build();
    auto old_text = engine::read_file(out);
    auto old = old_text ? engine::json_parse(*old_text) : std::nullopt;
    const int64_t old_ver = old ? engine::jint(engine::jget(*old, "ver"), 0) : 0;
    engine::Json now = MeadowCoinPoints::make(w, old_ver);
    const bool same = old && MeadowCoinPoints::same_rows(*old, now);
    if (check) {
        std::printf("[coinpoints] %s %s\n", out.c_str(),
                    same ? "matches the generation" : "differs from the generation");
        return same ? 0 : 1;
    }
    if (same) {
        std::printf("[coinpoints] %s unchanged (ver %lld)\n", out.c_str(), (long long)old_ver);
        return 0;
    }
    now["ver"] = old_ver + 1;
    if (!engine::write_atomic(out, MeadowCoinPoints::text(now))) {
        std::printf("[coinpoints] could not write %s\n", out.c_str());
        return 1;
    }
    std::printf("[coinpoints] wrote %s: ver %lld, %zu points, %zu gifts\n", out.c_str(),
                (long long)(old_ver + 1), engine::jarr(now, "points")->size(),
                engine::jarr(now, "gifts")->size());
    return 0;
}
