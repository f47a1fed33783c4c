// Shared pieces of the scene tests: a manual clock and an empty frame loop.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/Loop.h"

namespace scenetest {

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::set_clock(&clk);
        engine::reset_loop();
    }
    void TearDown() override {
        engine::reset_loop();
        engine::set_clock(nullptr);
    }
    engine::ManualClock clk{0.0};
};

}  // namespace scenetest
