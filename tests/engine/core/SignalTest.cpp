/*
 * Exercises signals together with the frame loop that runs deferred work. A plain emit calls its
 * handlers at once in connection order, while emit_deferred and DEFERRED connections leave work in
 * a queue that end_frame drains. Connections tied to a receiver lapse when that object dies, and
 * the tests destroy receivers, signals and owners at awkward moments to prove it. The loop is
 * global, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Loop.h"
#include "engine/core/Object.h"
#include "engine/core/Signal.h"

namespace {

struct Receiver : engine::Object {};

class SignalTest : public ::testing::Test {
protected:
    // Resetting on both sides keeps queued calls, whose lambdas capture a test's locals by
    // reference, from running in a later test.
    void SetUp() override { engine::reset_loop(); }
    void TearDown() override { engine::reset_loop(); }
};

TEST_F(SignalTest, EmitsInConnectionOrderAndDisconnects) {
    engine::Signal<int> s;
    std::vector<std::string> log;
    auto a = s.connect([&](int v) { log.push_back("a" + std::to_string(v)); });
    s.connect([&](int v) { log.push_back("b" + std::to_string(v)); });
    s.emit(1);
    s.disconnect(a);
    s.emit(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_FALSE(s.is_connected(a));
    EXPECT_EQ(s.connection_count(), 1u);
}

// The connection has to be removed before its handler runs. If it were removed afterwards, the
// nested emit would find it still connected and recurse without end.
TEST_F(SignalTest, OneShotRunsOnceEvenWhenReemittedFromItsHandler) {
    engine::Signal<> s;
    int calls = 0;
    s.connect(
        nullptr,
        [&] {
            ++calls;
            s.emit();
        },
        engine::ONE_SHOT);
    s.emit();
    s.emit();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.connection_count(), 0u);
}

TEST_F(SignalTest, DeadReceiverIsDisconnected) {
    engine::Signal<int> s;
    auto r = std::make_unique<Receiver>();
    int calls = 0;
    auto id = s.connect(r.get(), [&](int) { ++calls; });
    s.emit(1);
    r.reset();
    EXPECT_FALSE(s.is_connected(id));
    EXPECT_EQ(s.connection_count(), 0u);
    s.emit(2);
    EXPECT_EQ(calls, 1);
}

// The first emission logs a, drops b before its turn and adds a handler that has to wait. The
// second logs a again, disconnects the already removed b without effect, and reaches the handler
// added the first time. The one added during the second emission never runs.
TEST_F(SignalTest, ChangesDuringEmissionApplyFromTheNextCall) {
    engine::Signal<> s;
    std::vector<std::string> log;
    engine::Connection b = 0;
    s.connect([&] {
        log.push_back("a");
        s.disconnect(b);
        s.connect([&] { log.push_back("late"); });
    });
    b = s.connect([&] { log.push_back("b"); });
    s.emit();
    s.emit();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "late"}));
}

TEST_F(SignalTest, HandlerMayDestroyTheSignalsOwner) {
    struct Owner {
        engine::Signal<> fired;
    };
    auto owner = std::make_unique<Owner>();
    int after = 0;
    // Destroying the owner destroys the signal while its emit is still on the stack, so the
    // emission must keep its handlers alive by itself and not read the signal's members
    // afterwards.
    owner->fired.connect([&] { owner.reset(); });
    owner->fired.connect([&] { ++after; });
    owner->fired.emit();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(after, 1);  // the emission that started still reaches its connections
}

TEST_F(SignalTest, DisconnectReceiverDropsOnlyItsConnections) {
    engine::Signal<> s;
    Receiver r1, r2;
    int n1 = 0, n2 = 0;
    s.connect(&r1, [&] { ++n1; });
    s.connect(&r1, [&] { ++n1; });
    s.connect(&r2, [&] { ++n2; });
    s.disconnect_receiver(&r1);
    s.emit();
    EXPECT_EQ(n1, 0);
    EXPECT_EQ(n2, 1);
}

TEST_F(SignalTest, DeferredEmissionsRunAtEndOfFrameInEmissionOrder) {
    engine::Signal<std::string> s;
    engine::Signal<int> t;
    std::vector<std::string> log;
    s.connect([&](const std::string& v) { log.push_back(v); });
    t.connect([&](int v) { log.push_back(std::to_string(v)); });
    s.emit_deferred("first");
    // Plain deferred calls and emissions of different signals share one queue, so their relative
    // order is kept across s, t and the loop.
    engine::call_deferred(nullptr, [&] { log.push_back("call"); });
    t.emit_deferred(2);
    s.emit_deferred("last");
    s.emit("now");
    EXPECT_EQ(log, (std::vector<std::string>{"now"}));
    engine::end_frame();
    EXPECT_EQ(log, (std::vector<std::string>{"now", "first", "call", "2", "last"}));
    // The queue was emptied by the previous frame end, so nothing is delivered twice.
    engine::end_frame();
    EXPECT_EQ(log.size(), 5u);
}

TEST_F(SignalTest, DeferredEmissionSkipsReceiverFreedBeforeItRuns) {
    engine::Signal<int> s;
    auto gone = std::make_unique<Receiver>();
    Receiver stays;
    std::vector<int> got;
    s.connect(gone.get(), [&](int v) { got.push_back(-v); });
    s.connect(&stays, [&](int v) { got.push_back(v); });
    s.emit_deferred(5);
    gone.reset();
    engine::end_frame();
    EXPECT_EQ(got, (std::vector<int>{5}));
}

TEST_F(SignalTest, DeferredEmissionReachesConnectionsMadeLaterInTheFrame) {
    engine::Signal<int> s;
    int got = 0;
    // Nobody is connected yet. The connections are looked up when the emission runs, not when it
    // is queued.
    s.emit_deferred(4);
    s.connect([&](int v) { got = v; });
    engine::end_frame();
    EXPECT_EQ(got, 4);
}

TEST_F(SignalTest, DeferredEmissionOfDestroyedSignalDoesNothing) {
    int calls = 0;
    {
        engine::Signal<> s;
        s.connect([&] { ++calls; });
        // The queued emission does not extend the signal's life. The signal ends with this block,
        // and the queue must notice that before delivering.
        s.emit_deferred();
    }
    engine::end_frame();
    EXPECT_EQ(calls, 0);
}

TEST_F(SignalTest, DeferredConnectionCallsAtEndOfFrameWithTheEmittedValue) {
    engine::Signal<std::string> s;
    auto r = std::make_unique<Receiver>();
    std::vector<std::string> got;
    s.connect(
        r.get(), [&](const std::string& v) { got.push_back(v); }, engine::DEFERRED);
    {
        std::string temp = "value";
        // The string dies with this block, before the handler runs, so the queued call needs its
        // own copy and not a reference.
        s.emit(temp);
    }
    EXPECT_TRUE(got.empty());
    engine::end_frame();
    EXPECT_EQ(got, (std::vector<std::string>{"value"}));
    s.emit("again");
    // The call for "again" is already queued, yet the receiver's death still cancels it.
    r.reset();
    engine::end_frame();
    EXPECT_EQ(got.size(), 1u);
}

}  // namespace
