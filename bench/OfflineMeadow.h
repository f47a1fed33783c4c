#pragma once
// The set-up the game-scene benchmarks share: an offline, fresh profile in a private user folder that
// starts in the meadow, and a hidden window without vertical sync to draw into.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Env.h"
#include "engine/platform/Window.h"

namespace bench {

inline void use_offline_meadow(const std::string& tag) {
    const std::string dir = std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    engine::set_env("QUILLORY_USER_DIR", dir + "/");
    engine::set_env("QUILLORY_OFFLINE", "1");
    engine::set_env("QUILLORY_DEV_FRESH", "1");
    engine::set_env("QUILLORY_LEVEL", "main");
    engine::set_env("QUILLORY_SKIP_MENU", "1");
}

inline std::unique_ptr<engine::Window> hidden_window(int w, int h) {
    engine::WindowConfig cfg;
    cfg.width = w;
    cfg.height = h;
    cfg.hidden = true;
    cfg.vsync = false;
    return engine::Window::open(cfg);
}

}  // namespace bench
