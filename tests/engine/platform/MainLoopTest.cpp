/*
 * Checks the order of work within one frame, the lifetime of hooks and the exit code of the main
 * loop. The loops get a null window, so these tests need no display. In the order test a scene
 * node and the hooks write to one shared string log, which is then compared as a whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/platform/MainLoop.h"

namespace {

struct Recorder : engine::Node {
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    void process(double) override {
        log->push_back("tree");
        // Queued while the tree is processed, so its place in the log shows that deferred calls
        // run after the tree and before rendering.
        engine::call_deferred(this, [this] { log->push_back("deferred"); });
    }
};

TEST(MainLoop, FrameRunsInFixedOrder) {
    engine::reset_loop();
    std::vector<std::string> log;
    engine::SceneTree tree;
    tree.root()->add<Recorder>(&log);
    engine::MainLoop loop(nullptr);
    loop.set_tree(&tree);
    loop.on_frame_end(nullptr, [&] { log.push_back("end"); });
    loop.on_render(nullptr, [&] { log.push_back("render"); });
    loop.on_process(nullptr, [&](double dt) {
        EXPECT_DOUBLE_EQ(dt, 0.5);
        log.push_back("service");
    });
    loop.step(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"service", "tree", "deferred", "render", "end"}));
    EXPECT_EQ(loop.frames(), 1u);
}

TEST(MainLoop, HooksOfDeadOwnersAndRemovedHooksStop) {
    engine::MainLoop loop(nullptr);
    int a = 0, b = 0;
    auto owner = std::make_unique<engine::Object>();
    loop.on_process(owner.get(), [&](double) { ++a; });
    auto id = loop.on_process(nullptr, [&](double) { ++b; });
    loop.step(0.1);
    owner.reset();
    loop.remove_hook(id);
    loop.step(0.1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(engine::MainLoop::current(), &loop);
}

TEST(MainLoop, QuitKeepsFirstCode) {
    engine::MainLoop loop(nullptr);
    // Quits from inside the first frame; nothing else here would make run() return.
    loop.on_process(nullptr, [&](double) { loop.quit(3); });
    EXPECT_EQ(loop.run(), 3);
    loop.quit(5);
    EXPECT_EQ(loop.exit_code(), 3);
}

}  // namespace
