#include "engine/core/Node.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Clock.h"
#include "engine/core/Loop.h"

namespace engine {

Node::~Node() {
    --_live;
    // Handles read empty before the subtree goes, so children's teardown never reaches a half-dead parent.
    _release_life();
    while (!_children.empty()) {
        std::unique_ptr<Node> c = std::move(_children.back());
        _children.pop_back();
        c.reset();
    }
}

int Node::index_in_parent() const {
    if (!_parent) return -1;
    const auto& sib = _parent->_children;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return -1;
}

Node* Node::add_child(std::unique_ptr<Node> child) {
    if (!child) return nullptr;
    Node* c = child.get();
    if (c == this || c->is_ancestor_of(this)) {
        // Dropping the owner would destroy this very node under the caller; keeping it alive is the
        // lesser harm for a programming error.
        std::fprintf(stderr, "[core] add_child refused: '%s' would contain itself\n", c->name.c_str());
        child.release();
        return nullptr;
    }
    c->_parent = this;
    _children.push_back(std::move(child));
    if (_tree) {
        Weak<Node> wc(c);
        c->_enter(_tree);
        if (Node* alive = wc.get()) alive->_ready_pass();
        return wc.get();
    }
    return c;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    if (!child || child->_parent != this) return nullptr;
    Weak<Node> wc(child);
    if (child->_tree) child->_exit();
    if (!wc || child->_parent != this) return nullptr;  // moved or freed by an exit_tree handler
    auto it = std::find_if(_children.begin(), _children.end(),
                           [child](const std::unique_ptr<Node>& p) { return p.get() == child; });
    if (it == _children.end()) return nullptr;
    std::unique_ptr<Node> out = std::move(*it);
    _children.erase(it);
    out->_parent = nullptr;
    return out;
}

void Node::move_child(Node* child, int index) {
    if (!child || child->_parent != this) return;
    int from = child->index_in_parent();
    int n = static_cast<int>(_children.size());
    if (index < 0) index += n;
    index = std::clamp(index, 0, n - 1);
    if (from < 0 || from == index) return;
    auto owned = std::move(_children[from]);
    _children.erase(_children.begin() + from);
    _children.insert(_children.begin() + index, std::move(owned));
}

void Node::queue_free() {
    if (_queued) return;
    _queued = true;
    detail::queue_free(this);
}

Node* Node::find(std::string_view node_name, bool recursive) const {
    for (const auto& c : _children) {
        if (c->name == node_name) return c.get();
        if (recursive)
            if (Node* r = c->find(node_name, true)) return r;
    }
    return nullptr;
}

bool Node::is_visible_in_tree() const {
    for (const Node* n = this; n; n = n->_parent)
        if (!n->visible) return false;
    return true;
}

bool Node::is_ancestor_of(const Node* n) const {
    if (!n) return false;
    for (const Node* p = n->_parent; p; p = p->_parent)
        if (p == this) return true;
    return false;
}

void Node::_enter(SceneTree* t) {
    if (_tree == t) return;
    Weak<Node> self(this);
    _tree = t;
    enter_tree();
    // Index loop: a handler may add or remove children while we walk them.
    for (size_t i = 0; self && i < _children.size(); ++i) _children[i]->_enter(t);
}

void Node::_exit() {
    if (!_tree) return;
    Weak<Node> self(this);
    for (size_t i = _children.size(); self && i > 0; --i) {
        if (i - 1 < _children.size()) _children[i - 1]->_exit();
    }
    if (!self) return;
    exit_tree();
    if (self) _tree = nullptr;
}

void Node::_ready_pass() {
    Weak<Node> self(this);
    for (size_t i = 0; self && i < _children.size(); ++i)
        if (_children[i]->_tree) _children[i]->_ready_pass();
    if (!self || _readied || !_tree) return;
    _readied = true;
    ready();
}

SceneTree::SceneTree() : _root(std::make_unique<Node>("root")) {
    _root->_enter(this);
    _root->_ready_pass();
}

SceneTree::~SceneTree() {
    _release_life();
    if (_root) _root->_exit();
    _root.reset();
}

void SceneTree::process(double dt) {
    if (!_root) return;
    // Snapshot first: processing may add, move or free nodes anywhere in the tree. The lists are kept
    // from frame to frame (a nested pass makes its own), so a steady frame allocates nothing here.
    std::vector<Weak<Node>> own_order;
    std::vector<Node*> own_stack;
    bool nested = _in_process;
    std::vector<Weak<Node>>& order = nested ? own_order : _order;
    std::vector<Node*>& stack = nested ? own_stack : _stack;
    _in_process = true;
    order.clear();
    stack.clear();
    stack.push_back(_root.get());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        order.emplace_back(n);
        for (size_t i = n->_children.size(); i > 0; --i) stack.push_back(n->_children[i - 1].get());
    }
    for (size_t i = 0; i < order.size(); ++i) {
        Node* n = order[i].get();
        if (n && n->_tree == this && n->processing) n->process(dt);
    }
    order.clear();  // no handle outlives the pass
    if (!nested) _in_process = false;
}

void SceneTree::advance_frame(double dt) {
    if (auto* m = dynamic_cast<ManualClock*>(&clock())) m->advance(dt);
    process_frame(dt);
    process(dt);
    end_frame();
}

}  // namespace engine
