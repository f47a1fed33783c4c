#pragma once
// A fingerprint of a built meadow: the exact bits of every vertex array of every mesh under the world, of
// every collider, of the coin and gift spots, of the labels and instanced sets, of the records the game
// scene reads (block columns, roofs, ore blocks, the light lists, the datacenter's frame) and of the random
// stream's state after the build. Two clients that build the same world get the same value.
#include <cstdint>

class MeadowWorld;

class MeadowDigest {
public:
    static uint64_t of(MeadowWorld& w);
};
