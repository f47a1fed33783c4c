#pragma once
// The set-up the game-scene benchmarks share: an offline, fresh profile in a private user folder that
// starts in the meadow, a hidden window without vertical sync to draw into, and the stage the game scene
// runs on.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Env.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/ui/Ui.h"
#include "scene/Main.h"
#include "services/Services.h"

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

// The loop, the interface and the services of the offline meadow (and, with a display asked for, the
// window), on which add_main puts the game scene; torn down in the order the scene needs.
struct GameStage {
    std::unique_ptr<engine::Window> win;
    std::unique_ptr<engine::MainLoop> loop;
    std::unique_ptr<engine::Ui> ui;
    std::unique_ptr<Services> services;
    engine::SceneTree tree;
    Main* main = nullptr;

    GameStage(const std::string& tag, glm::ivec2 size, bool window) {
        use_offline_meadow(tag);
        if (window) win = hidden_window(size.x, size.y);
        loop = std::make_unique<engine::MainLoop>(nullptr);
        loop->set_tree(&tree);
        ui = std::make_unique<engine::Ui>(glm::vec2(size));
        Services::Options o;
        o.loop = loop.get();
        o.audio_device = false;
        services = std::make_unique<Services>(std::move(o));
        ui->set_root(tree.root());
    }
    ~GameStage() {
        main = nullptr;
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
        loop.reset();
        engine::reset_loop();
    }
    GameStage(const GameStage&) = delete;
    GameStage& operator=(const GameStage&) = delete;
    void add_main() { main = static_cast<Main*>(tree.root()->add_child(std::make_unique<Main>())); }
};

}  // namespace bench
