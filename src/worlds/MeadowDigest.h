#pragma once
// A fingerprint of a built meadow: the exact bits of every vertex array of every mesh under the world, of
// every collider and of the coin and gift spots. Two clients that build the same world get the same value.
#include <cstdint>

class MeadowWorld;

class MeadowDigest {
public:
    static uint64_t of(MeadowWorld& w);
};
