// Shared pieces of the scene tests: a manual clock and an empty frame loop, and the window the picture
// tests draw into.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/platform/Window.h"

namespace scenetest {

// A phone's portrait picture: the size the scene's picture tests draw at.
constexpr int PICTURE_W = 720, PICTURE_H = 1280;

// One hidden window of that size (and its GL context) for every picture test of the program; null without a
// display.
inline engine::Window* picture_window() {
    static std::unique_ptr<engine::Window> w = [] {
        engine::WindowConfig cfg;
        cfg.width = PICTURE_W;
        cfg.height = PICTURE_H;
        cfg.hidden = true;
        cfg.vsync = false;
        return engine::Window::open(cfg);
    }();
    return w.get();
}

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
