#pragma once
// The node tree: a parent owns its children; everyone else holds Weak<Node>. A node is freed by its
// parent, by remove_child, or at the end of the frame after queue_free().

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class SceneTree;

class Node : public Object {
public:
    Node() { ++_live; }
    explicit Node(std::string node_name) : name(std::move(node_name)) { ++_live; }
    ~Node() override;
    // Nodes alive in the process (tests check that a freed scene leaves none behind).
    static int64_t live_count() { return _live; }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::string name;
    bool visible = true;
    bool processing = true;  // false: this node's own process() is skipped (children still run)

    Node* parent() const { return _parent; }
    SceneTree* tree() const { return _tree; }
    bool is_inside_tree() const { return _tree != nullptr; }

    const std::vector<std::unique_ptr<Node>>& children() const { return _children; }
    size_t child_count() const { return _children.size(); }
    Node* child(size_t i) const { return i < _children.size() ? _children[i].get() : nullptr; }
    int index_in_parent() const;

    // Makes a T, appends it as the last child and returns it (the tree keeps ownership).
    template <class T, class... A>
    T* add(A&&... args) {
        auto up = std::make_unique<T>(std::forward<A>(args)...);
        T* p = up.get();
        add_child(std::move(up));
        return p;
    }
    // Appends child and returns it; entering a tree calls enter_tree top-down, then ready() bottom-up
    // once per node. Adding a node under one of its own descendants is refused (nullptr).
    Node* add_child(std::unique_ptr<Node> child);
    // Detaches a direct child (exit_tree bottom-up when in a tree); nullptr when it isn't one.
    std::unique_ptr<Node> remove_child(Node* child);
    void move_child(Node* child, int index);

    // Freed at the end of the frame (by its parent; a tree's root or a node without parent stays).
    void queue_free();
    bool is_queued_for_deletion() const { return _queued; }

    // First node named name among the descendants, depth first in child order (direct children
    // only when recursive is false).
    Node* find(std::string_view node_name, bool recursive = true) const;
    template <class T>
    T* find_as(std::string_view node_name, bool recursive = true) const {
        return dynamic_cast<T*>(find(node_name, recursive));
    }

    // Visible and every ancestor visible.
    bool is_visible_in_tree() const;
    bool is_ancestor_of(const Node* n) const;

    virtual void process(double dt) { (void)dt; }
    virtual void ready() {}
    virtual void enter_tree() {}
    virtual void exit_tree() {}

private:
    friend class SceneTree;
    void _enter(SceneTree* t);
    void _exit();
    void _ready_pass();

    Node* _parent = nullptr;
    SceneTree* _tree = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    bool _queued = false;
    bool _readied = false;
    inline static int64_t _live = 0;
};

// Owns the root node and drives processing in tree order (parent before children, children in
// order). Nodes added during a pass are processed from the next pass on; nodes freed during a pass
// are skipped.
class SceneTree : public Object {
public:
    SceneTree();
    ~SceneTree() override;
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    Node* root() const { return _root.get(); }
    void process(double dt);
    // For tests: a whole frame - moves a ManualClock by dt, loop timers and tweens, process, end_frame.
    void advance_frame(double dt);

private:
    std::unique_ptr<Node> _root;
    std::vector<Weak<Node>> _order;
    std::vector<Node*> _stack;
    bool _in_process = false;
};

}  // namespace engine
