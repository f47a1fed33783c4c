/*
 * Moves an economy copy between disk and typed tables. A read goes through the file, its JSON, its
 * proto and the full EconomyData::parse in that order; a missing file ends it silently, a failure
 * at a later step ends it with one log line.
 */
#include "services/EconomyCache.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "services/GameNumbers.h"

using engine::Json;

std::optional<EconomyCache::Copy> EconomyCache::read(const std::string& path, int proto, bool set_aside) {
    if (!engine::file_exists(path)) return std::nullopt;
    auto ct = engine::read_file(path, MAX_BYTES);
    auto cj = ct ? engine::json_parse(*ct) : std::nullopt;
    const Json* data = cj ? engine::jobj(engine::jget(*cj, "data")) : nullptr;
    if (!data) {
        std::string aside = set_aside ? engine::keep_aside(path) : "";
        engine::log("game", "economy cache unreadable; packaged data stays; kept aside as %s", aside.c_str());
        return std::nullopt;
    }
    // A copy without "proto" counts as 0. An equal proto is kept: with proto 7, a copy at 6 is
    // passed over and one at 7 goes on.
    if (engine::jint(*data, "proto", 0, 0, game_numbers::BIG) < proto) {
        engine::log("game", "economy cache older than the packaged data; passed over");
        return std::nullopt;
    }
    std::string err;
    auto cached = EconomyData::parse(*data, true, &err);
    if (!cached) {
        engine::log("game", "economy cache refused: %s", err.c_str());
        return std::nullopt;
    }
    return Copy{std::move(*cached), engine::jstr(*cj, "hash", "")};
}

void EconomyCache::write(const std::string& path, const std::string& hash, const Json& data) {
    Json cache = {{"hash", hash}, {"data", data}};
    if (!engine::write_atomic(path, engine::json_dump(cache)))
        engine::log("game", "economy cache not written");
}
