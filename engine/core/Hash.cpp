/*
 * Hashes text and integers with fixed constants and wrapping unsigned arithmetic, so results
 * repeat between runs.
 */
#include "engine/core/Hash.h"

namespace engine {

uint32_t hash32(std::string_view text) {
    uint32_t h = 2166136261u;
    // Reading bytes as unsigned keeps those above 127 from being sign-extended before the xor.
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

uint32_t hash_u32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

uint32_t hash_combine(uint32_t a, uint32_t b) {
    return hash_u32(a ^ (b + 0x9e3779b9u + (a << 6) + (a >> 2)));
}

}  // namespace engine
