/*
 * Drives a scene host through scene changes and checks when they take effect and what they leave
 * behind. The leak test switches between a resource-heavy scene and an empty one, and compares
 * counts of live objects and GL names with a baseline taken after a warm-up. The other tests use a
 * null window and follow the change through a log or the host's getters. In all of them a request
 * made between frames only takes effect inside the next loop step.
 */
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../render/GLTestWindow.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Tween.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/SceneHost.h"
#include "engine/render/Node3D.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Control.h"
#include "engine/ui/Ui.h"

namespace {

// A scene that leaves something behind in every place a scene can: nodes, a 3D world with its own mesh,
// an off-screen view, a texture, a 2D layer, timers (one holding a mesh), a tween, a connection to a
// long-lived signal and a loop hook.
struct BusyScene : engine::Node3D {
    engine::Signal<>* service;
    // Raised both by the signal handler and by the loop hook, so a callback that outlives its
    // scene shows up as a changed count.
    int* ticks;
    BusyScene(engine::Signal<>* s, int* t) : engine::Node3D("busy"), service(s), ticks(t) {
        auto* cam = add<engine::Camera3D>();
        cam->position = {0, 0, 4};
        cam->current = true;
        auto* light = add<engine::DirectionalLight3D>();
        light->shadow = true;
        auto mesh = engine::Mesh::make();
        mesh->add_surface(engine::primitives::box({1, 1, 1}), engine::Material::make());
        add<engine::MeshInstance3D>(mesh);
        auto* rt = add<engine::RenderTarget>(glm::ivec2(32, 32));
        auto* rcam = rt->add<engine::Camera3D>();
        rcam->position = {0, 0, 3};
        auto inner = engine::Mesh::make();
        inner->add_surface(engine::primitives::sphere(0.5f, 8, 4), engine::Material::make());
        rt->add<engine::MeshInstance3D>(inner);
        auto* layer = add<engine::CanvasLayer>(10);
        auto* panel = layer->add<engine::ColorRect>(engine::Color(1, 0, 0, 1));
        panel->set_anchors_and_offsets_preset(engine::Preset::FULL_RECT);
        for (int i = 0; i < 20; ++i) panel->add<engine::Control>();
        auto tex = engine::Texture::from_image(engine::Image(8, 8));
        tex->gl_id();
        auto held = engine::Mesh::make();
        held->add_surface(engine::primitives::box({2, 2, 2}), engine::Material::make());
        // Once the constructor returns, this closure is what keeps the mesh and the texture alive.
        // With 100 seconds to run it cannot fire during the test, so both go away only if the
        // timer is dropped together with its scene.
        engine::after(100.0, this, [held, tex] { (void)held; });
        // Owned by the panel rather than the scene root, so timers of child nodes are covered too.
        // A busy scene lives for only a few frames, so the timer is still pending when it is
        // counted.
        engine::after_frames(50, panel, [] {});
        // The tween holds a raw pointer into the panel, so it must not run on after the panel is
        // freed.
        engine::create_tween(panel).tween_property(panel, &panel->modulate.a, 0.0f, 100.0);
        service->connect(this, [this] { ++*ticks; });
        // Without a current loop the scene can still be built; it then simply has no hook.
        if (auto* loop = engine::MainLoop::current()) loop->on_process(this, [this](double) { ++*ticks; });
        // Uploaded now, while the scene is made, as a scene's own icons would be.
        held->upload();
    }
};

// Live GL names of each kind (names are small integers handed out from 1).
struct GlCount {
    int buffers = 0, textures = 0, framebuffers = 0, renderbuffers = 0, arrays = 0;
    static GlCount now() {
        GlCount c;
        // Name 0 is never an object, so the scan starts at 1. GL reports a generated name as an
        // object only once it has been bound, so names merely reserved are not counted. The scan
        // ends at 4095, well above the number of objects this test makes.
        for (GLuint i = 1; i < 4096; ++i) {
            c.buffers += glIsBuffer(i) ? 1 : 0;
            c.textures += glIsTexture(i) ? 1 : 0;
            c.framebuffers += glIsFramebuffer(i) ? 1 : 0;
            c.renderbuffers += glIsRenderbuffer(i) ? 1 : 0;
            c.arrays += glIsVertexArray(i) ? 1 : 0;
        }
        return c;
    }
    int total() const { return buffers + textures + framebuffers + renderbuffers + arrays; }
};

struct Census {
    int64_t nodes;
    size_t timers, tweens, connections;
    int meshes;
    GlCount gl;
    // Renderbuffers and vertex arrays enter this comparison only through the total, which is why
    // the test also compares them one by one.
    bool operator==(const Census& o) const {
        return nodes == o.nodes && timers == o.timers && tweens == o.tweens && connections == o.connections &&
               meshes == o.meshes && gl.total() == o.gl.total() && gl.buffers == o.gl.buffers &&
               gl.textures == o.gl.textures && gl.framebuffers == o.gl.framebuffers;
    }
};

TEST(SceneHost, TenSwitchesLeaveNothingOfTheOldScenesBehind) {
    REQUIRE_GL();
    engine::reset_loop();
    engine::Window* win = test_gl::window();
    engine::MainLoop loop(win);
    engine::SceneHost host(loop);
    engine::Ui ui(glm::vec2(64, 64));
    engine::Signal<> service;
    int ticks = 0;
    host.scene_changed.connect(&ui, [&ui](engine::Node* root) { ui.set_root(root); });
    host.register_scene("busy", [&] { return std::make_unique<BusyScene>(&service, &ticks); });
    host.register_scene("empty", [] { return std::make_unique<engine::Node>("empty"); });
    // The 3D world is drawn first and the interface over it. The check covers frames in which the
    // host has no scene yet.
    loop.on_render(nullptr, [&] {
        if (host.scene()) engine::Renderer::get().render_frame(host.scene(), {64, 64});
        ui.render();
    });
    auto census = [&] {
        // The signal is emitted before counting, so its connections are counted after a delivery
        // has gone through them. While a busy scene is alive this also raises ticks.
        service.emit();
        return Census{engine::Node::live_count(),       engine::live_timer_count(),
                      engine::live_tween_count(),       service.connection_count(),
                      engine::Mesh::total_gpu_meshes(), GlCount::now()};
    };

    // The renderer and the interface make their own lasting objects on first use; one busy scene first.
    ASSERT_TRUE(host.change_scene("busy"));
    // The first step swaps the scene in and already renders it; the second is the first to process
    // it. Both are needed before everything that is made on first use exists.
    loop.step(1.0 / 60);
    loop.step(1.0 / 60);
    ASSERT_TRUE(host.change_scene("empty"));
    loop.step(1.0 / 60);
    loop.step(1.0 / 60);
    Census base = census();

    for (int i = 0; i < 10; ++i) {
        // Even turns request the scene by name, odd turns reload it. Apart from turn 0, which
        // starts from the empty scene, each turn replaces one busy scene with another, so both
        // ways of changing must free the old one.
        if (i % 2) {
            ASSERT_TRUE(host.reload_scene());
        } else {
            ASSERT_TRUE(host.change_scene("busy"));
        }
        loop.step(1.0 / 60);
        loop.step(1.0 / 60);
        Census busy = census();
        // The scene has 20 controls and 9 other nodes, 29 in all, against the single node of the
        // empty scene, so the count is well clear of this bound.
        EXPECT_GT(busy.nodes, base.nodes + 20);
        EXPECT_GE(busy.timers, base.timers + 2);
        // Exact on purpose: a tween left over from the previous busy scene would make this base
        // plus two.
        EXPECT_EQ(busy.tweens, base.tweens + 1);
        EXPECT_EQ(busy.connections, base.connections + 1);
        EXPECT_GT(busy.meshes, base.meshes);
        EXPECT_GT(busy.gl.total(), base.gl.total());
    }
    // Counted right after the frame of the change: nothing may wait for a later turn to be released.
    ASSERT_TRUE(host.change_scene("empty"));
    loop.step(1.0 / 60);
    Census after = census();
    // Compared one by one before the whole, so that a failure tells which kind of object was left
    // over.
    EXPECT_EQ(after.nodes, base.nodes);
    EXPECT_EQ(after.timers, base.timers);
    EXPECT_EQ(after.tweens, base.tweens);
    EXPECT_EQ(after.connections, base.connections);
    EXPECT_EQ(after.meshes, base.meshes);
    EXPECT_EQ(after.gl.buffers, base.gl.buffers);
    EXPECT_EQ(after.gl.textures, base.gl.textures);
    EXPECT_EQ(after.gl.framebuffers, base.gl.framebuffers);
    EXPECT_EQ(after.gl.renderbuffers, base.gl.renderbuffers);
    EXPECT_EQ(after.gl.arrays, base.gl.arrays);
    EXPECT_TRUE(after == base);
    // Hooks of the freed scenes no longer run.
    int before = ticks;
    // The signal is not emitted here, so this step tests the loop hooks alone.
    loop.step(1.0 / 60);
    EXPECT_EQ(ticks, before);
}

struct Probe : engine::Node {
    std::vector<std::string>* log;
    Probe(std::string n, std::vector<std::string>* l) : engine::Node(std::move(n)), log(l) {}
    // The name is a member of the base class, which is still intact while this destructor body
    // runs.
    ~Probe() override { log->push_back("free " + name); }
    void ready() override { log->push_back("ready " + name); }
    void process(double) override { log->push_back("process " + name); }
};

TEST(SceneHost, ChangeHappensAtTheEndOfTheFrameAndTheLastRequestWins) {
    engine::reset_loop();
    std::vector<std::string> log;
    engine::MainLoop loop(nullptr);
    engine::SceneHost host(loop);
    // Each n points to a string literal, so the factories can keep the bare pointer after this
    // loop has ended.
    for (const char* n : {"a", "b", "c"})
        host.register_scene(n, [n, &log] { return std::make_unique<Probe>(n, &log); });
    std::vector<std::string> entered;
    host.scene_changed.connect([&](engine::Node* r) { entered.push_back(r->name); });
    loop.on_render(nullptr, [&] { log.push_back("render"); });

    host.change_scene("a");
    // The request alone builds nothing; the scene appears during the step below. That step logs no
    // "process a", because the tree has already been processed when the scene enters.
    EXPECT_EQ(host.scene(), nullptr);
    loop.step(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"ready a", "render"}));
    log.clear();

    // Deferred calls run in the middle of the frame, and a request made there is still served in
    // that same frame. Since "c" replaces "b" before the swap, "b" is never built: it appears
    // neither in the log nor in entered.
    engine::call_deferred(nullptr, [&] {
        host.change_scene("b");
        host.change_scene("c");
    });
    loop.step(0.1);
    // The old scene runs its last frame, goes, then the new one enters; it is first processed next frame.
    EXPECT_EQ(log, (std::vector<std::string>{"process a", "free a", "ready c", "render"}));
    EXPECT_EQ(host.scene_name(), "c");
    EXPECT_EQ(entered, (std::vector<std::string>{"a", "c"}));
    log.clear();
    loop.step(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"process c", "render"}));
}

TEST(SceneHost, ReloadBuildsANewSceneAndUnknownNamesChangeNothing) {
    engine::reset_loop();
    std::vector<std::string> lines;
    engine::set_log_sink([&](bool, const std::string& l) { lines.push_back(l); });
    engine::MainLoop loop(nullptr);
    engine::SceneHost host(loop);
    // With no scene entered yet there is nothing to reload, so the call is refused.
    EXPECT_FALSE(host.reload_scene());
    int made = 0;
    host.register_scene("scenes/menu", [&] {
        ++made;
        return std::make_unique<engine::Node>("menu");
    });
    host.change_scene("scenes/menu");
    loop.step(0.1);
    // A weak reference tells whether the first scene object was really freed. Comparing raw
    // pointers would not, since a new scene may be allocated at the old address.
    engine::Weak<engine::Node> first(host.scene());
    ASSERT_TRUE(first);

    // An unknown name is refused at once and leaves no request pending, so the next step keeps the
    // very same scene object.
    EXPECT_FALSE(host.change_scene("scenes/main"));
    EXPECT_FALSE(host.change_pending());
    loop.step(0.1);
    EXPECT_EQ(host.scene(), first.get());
    EXPECT_EQ(lines.back(), "[scene] no scene registered as scenes/main");

    EXPECT_TRUE(host.reload_scene());
    loop.step(0.1);
    EXPECT_FALSE(first);
    EXPECT_NE(host.scene(), nullptr);
    EXPECT_EQ(host.scene_name(), "scenes/menu");
    // One factory call for the first change and one for the reload; the refused request made none.
    EXPECT_EQ(made, 2);
    EXPECT_EQ(engine::SceneHost::current(), &host);
    // The sink writes to the local lines, so it must be removed before that vector goes out of
    // scope.
    engine::set_log_sink(nullptr);
}

// A scene may ask for the next one while it is being made (the menu does under QUILLORY_START): the
// change still happens at the end of that frame.
TEST(SceneHost, ASceneMayChangeSceneWhileItIsMade) {
    engine::reset_loop();
    engine::MainLoop loop(nullptr);
    engine::SceneHost host(loop);
    host.register_scene("menu", [&] {
        // Runs while the host is in the middle of its own change, so the new request must survive
        // the completion of the menu's change.
        host.change_scene("game");
        return std::make_unique<engine::Node>("menu");
    });
    host.register_scene("game", [] { return std::make_unique<engine::Node>("game"); });
    host.change_scene("menu");
    loop.step(0.1);
    EXPECT_EQ(host.scene_name(), "game");
    // Both changes were completed in one step. A single child shows that the menu was not left in
    // the tree beside the game.
    EXPECT_EQ(host.tree().root()->child_count(), 1u);
}

}  // namespace
