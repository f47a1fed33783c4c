#pragma once
// The shown scene: one node subtree under the loop's tree, made by a factory registered under a name
// ("scenes/menu"). A change or reload asked for during a frame happens at that frame's end: the old scene
// leaves the tree and is destroyed with everything it built, then the new one is made and enters it, and
// is first processed the next frame. Only one scene is shown at a time.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Signal.h"

namespace engine {

class MainLoop;

class SceneHost : public Object {
public:
    using Factory = std::function<std::unique_ptr<Node>()>;

    // Hands its tree to the loop, which processes it after the services every frame.
    explicit SceneHost(MainLoop& loop);
    ~SceneHost() override;
    SceneHost(const SceneHost&) = delete;
    SceneHost& operator=(const SceneHost&) = delete;
    // The host made last and still alive.
    static SceneHost* current();

    // A later registration under the same name replaces the earlier one.
    void register_scene(const std::string& name, Factory make);
    bool has_scene(const std::string& name) const;

    // Replaces the current scene by a new one of that name at the end of this frame (the last request of
    // a frame wins). False, with a log line and nothing changed, when no scene is registered under name.
    bool change_scene(const std::string& name);
    // Builds the current scene anew at the end of this frame; false when none is shown.
    bool reload_scene();
    bool change_pending() const { return !_pending.empty(); }

    // The current scene's root (nullptr before the first change) and the name it was made under.
    Node* scene() const { return _scene.get(); }
    const std::string& scene_name() const { return _name; }
    SceneTree& tree() { return _tree; }

    // After a new scene has entered the tree (the old one is gone by then).
    Signal<Node*> scene_changed;

private:
    void _switch();

    MainLoop& _loop;
    SceneTree _tree;
    std::map<std::string, Factory> _factories;
    Weak<Node> _scene;
    std::string _name, _pending;
    bool _queued = false;
    SceneHost* _prev_current = nullptr;
};

}  // namespace engine
