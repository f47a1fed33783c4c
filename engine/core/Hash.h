// Stable hashes (never std::hash).
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// FNV-1a, 32 bits.
uint32_t hash32(std::string_view text);
// Integer mix ("lowbias32": xor-shift 16, *0x7feb352d, xor-shift 15, *0x846ca68b, xor-shift 16).
uint32_t hash_u32(uint32_t x);
// Order-dependent combination of two hashes.
uint32_t hash_combine(uint32_t a, uint32_t b);

}  // namespace engine
