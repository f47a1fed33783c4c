// One built meadow shared by the read-only tests of a test file (the build is the slow part).
#pragma once

#include "worlds/MeadowWorld.h"

inline MeadowWorld& meadow_built() {
    static MeadowWorld* w = [] {
        auto* m = new MeadowWorld();
        m->build();
        return m;
    }();
    return *w;
}
