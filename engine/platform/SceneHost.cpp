#include "engine/platform/SceneHost.h"

#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/platform/MainLoop.h"

namespace engine {

namespace {
SceneHost* g_host = nullptr;
}  // namespace

SceneHost* SceneHost::current() {
    return g_host;
}

SceneHost::SceneHost(MainLoop& loop) : _loop(loop), _prev_current(g_host) {
    g_host = this;
    _loop.set_tree(&_tree);
}

SceneHost::~SceneHost() {
    if (_loop.tree() == &_tree) _loop.set_tree(nullptr);
    if (g_host == this) g_host = _prev_current;
    // The scene goes before the host's members: its teardown may still ask for the host.
    if (Node* s = _scene.get()) _tree.root()->remove_child(s);
    drop_dead();
}

void SceneHost::register_scene(const std::string& name, Factory make) {
    if (name.empty() || !make) return;
    _factories[name] = std::move(make);
}

bool SceneHost::has_scene(const std::string& name) const {
    return _factories.count(name) > 0;
}

bool SceneHost::change_scene(const std::string& name) {
    if (!has_scene(name)) {
        log("scene", "no scene registered as %s", name.c_str());
        return false;
    }
    _pending = name;
    if (!_queued) {
        _queued = true;
        call_deferred(this, [this] { _switch(); });
    }
    return true;
}

bool SceneHost::reload_scene() {
    if (_name.empty()) return false;
    return change_scene(_name);
}

void SceneHost::_switch() {
    _queued = false;
    std::string name;
    name.swap(_pending);
    auto it = _factories.find(name);
    if (it == _factories.end()) return;
    if (Node* old = _scene.get()) {
        // Detached first so exit_tree runs, then destroyed with its whole subtree.
        std::unique_ptr<Node> owned = _tree.root()->remove_child(old);
        owned.reset();
    }
    _scene.reset();
    _name.clear();
    // Timers and tweens of the old scene would otherwise keep what their callbacks captured until their
    // next turn, past the new scene's start.
    drop_dead();
    Factory make = it->second;  // a copy: the factory may register scenes itself
    std::unique_ptr<Node> fresh = make();
    if (!fresh) {
        log("scene", "scene %s made nothing", name.c_str());
        return;
    }
    _name = name;
    Node* added = _tree.root()->add_child(std::move(fresh));
    _scene = Weak<Node>(added);
    log("scene", "entered %s", name.c_str());
    if (added) scene_changed.emit(added);
}

}  // namespace engine
