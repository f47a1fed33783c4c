#pragma once
// One small hidden window (and GL context) shared by the GL tests of this executable.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/Window.h"

namespace test_gl {

inline engine::Window* window() {
    static std::unique_ptr<engine::Window> w = [] {
        engine::WindowConfig cfg;
        cfg.width = 64;
        cfg.height = 64;
        cfg.hidden = true;
        return engine::Window::open(cfg);
    }();
    return w.get();
}

}  // namespace test_gl

#define REQUIRE_GL() ASSERT_NE(test_gl::window(), nullptr) << "needs a display (run under xvfb-run)"
