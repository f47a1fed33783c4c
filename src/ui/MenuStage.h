// The menu stage's fixed scenery as one batch, drawn from a generator seeded with SEED: the ground, snow
// patches, the pedestal, four coin piles, sixteen snowy firs behind the pedestal and six rocks.
#pragma once

#include "kits/Batcher.h"

class MenuStage {
public:
    static constexpr uint64_t SEED = 7;
    static void scenery(Batcher& b);
};
