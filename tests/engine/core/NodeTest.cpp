/*
 * Tests the node tree: who owns a node, in what order it hears about entering, being ready,
 * processing and leaving, and when it is destroyed. Probe nodes write these events into a shared
 * log that the tests compare with an exact list, often clearing it first to drop the events of the
 * setup. Weak handles show whether a node is still alive without owning it. The later tests
 * combine the tree with the frame loop, where a freed node must no longer be reached by timers,
 * signals or deferred calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/Node.h"
#include "engine/core/Signal.h"

namespace {

// Probes have no link to the fixture, so they write through this pointer, which SetUp aims at the
// fixture's log before a test creates any.
std::vector<std::string>* g_log = nullptr;

// Logs before it calls on_process, so a test can change the tree in the middle of a walk and still
// see whose turn it was.
struct Probe : engine::Node {
    explicit Probe(std::string n) : Node(std::move(n)) {}
    void process(double) override {
        g_log->push_back("p:" + name);
        if (on_process) on_process();
    }
    void ready() override { g_log->push_back("ready:" + name); }
    void enter_tree() override { g_log->push_back("enter:" + name); }
    void exit_tree() override { g_log->push_back("exit:" + name); }
    std::function<void()> on_process;
};

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::reset_loop();
        engine::set_clock(&clock);
        g_log = &log;
    }
    void TearDown() override {
        engine::reset_loop();
        engine::set_clock(nullptr);
    }
    engine::ManualClock clock;
    std::vector<std::string> log;
};

TEST_F(NodeTest, ChildrenAreOwnedNamedAndFound) {
    engine::Node top("top");
    auto* a = top.add<engine::Node>("a");
    auto* b = top.add<engine::Node>("b");
    auto* deep = a->add<Probe>("deep");
    EXPECT_EQ(top.child_count(), 2u);
    EXPECT_EQ(a->parent(), &top);
    // The search covers the whole subtree; false limits it to direct children.
    EXPECT_EQ(top.find("deep"), deep);
    EXPECT_EQ(top.find("deep", false), nullptr);
    EXPECT_EQ(top.find_as<Probe>("deep"), deep);
    // The name exists, but "a" is a plain Node, so the type check gives null.
    EXPECT_EQ(top.find_as<Probe>("a"), nullptr);
    EXPECT_EQ(top.find("missing"), nullptr);
    EXPECT_EQ(b->index_in_parent(), 1);
    top.move_child(b, 0);
    EXPECT_EQ(top.child(0), b);
    EXPECT_EQ(top.child(7), nullptr);

    engine::Weak<engine::Node> wd = deep;
    // remove_child hands over ownership, so the subtree lives on in owned, and "deep" dies with it
    // once that is reset.
    std::unique_ptr<engine::Node> owned = top.remove_child(a);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->parent(), nullptr);
    EXPECT_EQ(top.child_count(), 1u);
    EXPECT_TRUE(wd);
    owned.reset();
    EXPECT_FALSE(wd);
    EXPECT_EQ(top.remove_child(b->add<engine::Node>("grandchild")), nullptr);  // not a direct child
}

TEST_F(NodeTest, AddingAnAncestorUnderItsDescendantIsRefused) {
    auto top = std::make_unique<engine::Node>("top");
    auto* inner = top->add<engine::Node>("inner");
    // Taken before the move empties top, as it is the remaining way to reach the tree after the
    // refusal. Accepting the call would make a cycle in which the nodes own each other.
    engine::Node* raw = top.get();
    EXPECT_EQ(inner->add_child(std::move(top)), nullptr);
    EXPECT_EQ(inner->parent(), raw);  // still whole and untouched
    EXPECT_EQ(inner->child_count(), 0u);
    delete raw;  // the refused owner was handed back to nobody
}

TEST_F(NodeTest, VisibilityInTreeFollowsEveryAncestor) {
    engine::Node top;
    auto* mid = top.add<engine::Node>();
    auto* leaf = mid->add<engine::Node>();
    EXPECT_TRUE(leaf->is_visible_in_tree());
    // visible is a node's own flag; hiding mid leaves the leaf's flag set but changes its answer
    // in the tree.
    mid->visible = false;
    EXPECT_FALSE(leaf->is_visible_in_tree());
    EXPECT_FALSE(mid->is_visible_in_tree());
    EXPECT_TRUE(top.is_visible_in_tree());
    mid->visible = true;
    leaf->visible = false;
    EXPECT_FALSE(leaf->is_visible_in_tree());
    EXPECT_TRUE(mid->is_visible_in_tree());
}

TEST_F(NodeTest, EnterTopDownReadyBottomUpExitBottomUp) {
    engine::SceneTree tree;
    // Built outside a tree and attached whole, so the entire branch is announced by one add_child.
    auto branch = std::make_unique<Probe>("a");
    branch->add<Probe>("a1");
    branch->add<Probe>("a2");
    EXPECT_TRUE(log.empty());  // outside a tree nothing is announced
    auto* a = static_cast<Probe*>(tree.root()->add_child(std::move(branch)));
    // A parent enters before its children but is ready after them, so ready can count on complete
    // children.
    EXPECT_EQ(log, (std::vector<std::string>{"enter:a", "enter:a1", "enter:a2", "ready:a1", "ready:a2",
                                             "ready:a"}));
    EXPECT_EQ(a->tree(), &tree);
    log.clear();
    auto out = tree.root()->remove_child(a);
    // Exit runs in the reverse order of entering, last child first and the parent at the end.
    EXPECT_EQ(log, (std::vector<std::string>{"exit:a2", "exit:a1", "exit:a"}));
    EXPECT_FALSE(out->is_inside_tree());
    EXPECT_FALSE(out->child(0)->is_inside_tree());
    log.clear();
    tree.root()->add_child(std::move(out));
    EXPECT_EQ(log, (std::vector<std::string>{"enter:a", "enter:a1", "enter:a2"}));  // ready only once
}

TEST_F(NodeTest, ProcessesInTreeOrder) {
    engine::SceneTree tree;
    auto* a = tree.root()->add<Probe>("a");
    a->add<Probe>("a1")->add<Probe>("a1x");
    a->add<Probe>("a2");
    auto* b = tree.root()->add<Probe>("b");
    // Switches off b alone: its child b1 is still processed.
    b->processing = false;
    b->add<Probe>("b1");
    log.clear();
    tree.process(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"p:a", "p:a1", "p:a1x", "p:a2", "p:b1"}));
}

TEST_F(NodeTest, NodesAddedOrFreedDuringProcessingAreSafe) {
    engine::SceneTree tree;
    auto* a = tree.root()->add<Probe>("a");
    auto* b = tree.root()->add<Probe>("b");
    tree.root()->add<Probe>("c");
    // Changes the list of children while it is being walked. The added node waits for the next
    // process call, and b, removed before its turn, is skipped without the walk losing "c".
    a->on_process = [&] {
        tree.root()->add<Probe>("new");
        tree.root()->remove_child(b);  // dropped at once: b and its handle die now
    };
    log.clear();
    tree.process(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"p:a", "enter:new", "ready:new", "exit:b", "p:c"}));
    // b now points to a destroyed node, so the callback must not run a second time.
    a->on_process = nullptr;
    log.clear();
    tree.process(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"p:a", "p:c", "p:new"}));
}

TEST_F(NodeTest, QueueFreeFreesAtEndOfFrame) {
    engine::SceneTree tree;
    auto* a = tree.root()->add<Probe>("a");
    auto* kid = a->add<Probe>("kid");
    engine::Weak<engine::Node> wa = a;
    engine::Weak<engine::Node> wk = kid;
    a->on_process = [&] {
        a->queue_free();
        a->queue_free();  // twice is once
    };
    log.clear();
    // The frame is run in separate steps here, to look at the node between the free request and
    // end_frame.
    engine::process_frame(0.016);
    tree.process(0.016);
    EXPECT_TRUE(wa);
    EXPECT_TRUE(a->is_queued_for_deletion());
    EXPECT_EQ(tree.root()->find("a"), a);  // still there for the rest of the frame
    engine::end_frame();
    EXPECT_FALSE(wa);
    EXPECT_FALSE(wk);
    EXPECT_EQ(tree.root()->child_count(), 0u);
    // Both nodes are still processed after the request, and the child leaves before its parent.
    EXPECT_EQ(log, (std::vector<std::string>{"p:a", "p:kid", "exit:kid", "exit:a"}));
}

TEST_F(NodeTest, QueueFreeOfChildAndParentInOneFrame) {
    engine::SceneTree tree;
    auto* a = tree.root()->add<engine::Node>("a");
    auto* kid = a->add<engine::Node>("kid");
    engine::Weak<engine::Node> wk = kid;
    a->queue_free();
    // The kid is destroyed along with a, so its own request finds it already gone and must not
    // free it twice.
    kid->queue_free();
    tree.root()->queue_free();  // the root stays: the tree owns it
    engine::end_frame();
    EXPECT_FALSE(wk);
    ASSERT_NE(tree.root(), nullptr);
    EXPECT_EQ(tree.root()->child_count(), 0u);
}

TEST_F(NodeTest, NodeFreedWhileCallsTargetingItArePendingIsNeverReached) {
    engine::SceneTree tree;
    auto* a = tree.root()->add<engine::Node>("a");
    engine::Signal<int> changed;
    int reached = 0;
    // One pending call of each kind targets a: a direct and a deferred connection, a timer and a
    // frame delay. If one reached the freed node, the count would go past 100.
    changed.connect(a, [&](int) { ++reached; });
    changed.connect(
        a, [&](int) { ++reached; }, engine::DEFERRED);
    engine::after(0.5, a, [&] { ++reached; });
    engine::after_frames(2, a, [&] { ++reached; });
    a->queue_free();
    // Queued behind the free request, but deferred calls run before nodes are freed.
    engine::call_deferred(a, [&] { reached += 100; });
    engine::end_frame();
    // The 100 comes from the deferred call alone, which ran while a was still alive.
    EXPECT_EQ(reached, 100);
    changed.emit_deferred(1);
    changed.emit(2);
    // Targets the root, which stays alive, so this emission really happens, from inside a deferred
    // call.
    engine::call_deferred(tree.root(), [&] { changed.emit(3); });
    // Four frames of 0.25 s pass both the 0.5 s timer and the two-frame delay.
    for (int i = 0; i < 4; ++i) tree.advance_frame(0.25);
    EXPECT_EQ(reached, 100);
    EXPECT_EQ(changed.connection_count(), 0u);
}

TEST_F(NodeTest, TreeAdvanceFrameRunsTimersThenNodesThenDeferred) {
    engine::SceneTree tree;
    auto* a = tree.root()->add<Probe>("a");
    engine::after(0.1, a, [&] { log.push_back("timer"); });
    // Queued while the node is processed, so it has to wait for the end of this same frame.
    a->on_process = [&] { engine::call_deferred(a, [&] { log.push_back("deferred"); }); };
    log.clear();
    tree.advance_frame(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "p:a", "deferred"}));
}

TEST_F(NodeTest, DestroyingTheTreeAnnouncesExitAndEmptiesHandles) {
    engine::Weak<engine::Node> wa;
    {
        // The inner scope destroys the tree while the log, a member of the fixture, is still there
        // to record the exit.
        engine::SceneTree tree;
        wa = tree.root()->add<Probe>("a");
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"exit:a"}));
    EXPECT_FALSE(wa);
}

}  // namespace
