// The server's economy copy last applied, kept in the user data folder as {"hash", "data"} so that the next
// start uses it while it is not older than the packaged data.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "engine/core/Json.h"
#include "services/EconomyData.h"

class EconomyCache {
public:
    // A cache above this is refused unread (the tables take a few tens of kilobytes).
    static constexpr size_t MAX_BYTES = size_t(4) << 20;

    struct Copy {
        EconomyData data;
        std::string hash;
    };
    // The copy cached at path, validated whole; nothing when there is none, when it is older than proto or
    // refused, or when it is unreadable (then set aside, when set_aside, so that it is not read again at
    // every start; the next server copy replaces it). One log line for each refusal.
    static std::optional<Copy> read(const std::string& path, int proto, bool set_aside);
    // Replaces the cache at path; a failed write is logged and loses nothing in memory.
    static void write(const std::string& path, const std::string& hash, const engine::Json& data);
};
