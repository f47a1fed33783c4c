/*
 * Checks how Weak handles and Liveness follow the lifetime of an Object. Each test owns its
 * objects through unique_ptr where it needs to end a life at a chosen point, then asks the handles
 * what they see. The handles never own: resetting the unique_ptr is what empties them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Object.h"

namespace {

struct Thing : engine::Object {
    int value = 7;
};
struct Special : Thing {};

TEST(Weak, EmptyOnceObjectIsDestroyed) {
    auto t = std::make_unique<Thing>();
    engine::Weak<Thing> w = t.get();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->value, 7);
    t.reset();
    EXPECT_FALSE(w);
    EXPECT_EQ(w.get(), nullptr);
    // Even the arrow operator yields null on an emptied handle, so callers must test it before
    // reaching a member.
    EXPECT_EQ(w.operator->(), nullptr);
}

TEST(Weak, DefaultAndNullAreEmpty) {
    engine::Weak<Thing> a;
    engine::Weak<Thing> b = nullptr;
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(a == b);
}

TEST(Weak, ConvertsToBaseAndFollowsTheSameLife) {
    auto s = std::make_unique<Special>();
    engine::Weak<Special> ws = s.get();
    engine::Weak<Thing> wt = ws;
    engine::Weak<engine::Object> wo = wt;
    EXPECT_EQ(wt.get(), s.get());
    EXPECT_TRUE(wo == static_cast<engine::Object*>(s.get()));
    s.reset();
    EXPECT_FALSE(wt);
    EXPECT_FALSE(wo);
}

TEST(Weak, CopyOfObjectHasItsOwnLife) {
    auto a = std::make_unique<Thing>();
    // The copy takes over value but not the life of its source, otherwise destroying a would also
    // empty wb.
    auto b = std::make_unique<Thing>(*a);
    engine::Weak<Thing> wa = a.get();
    engine::Weak<Thing> wb = b.get();
    a.reset();
    EXPECT_FALSE(wa);
    ASSERT_TRUE(wb);
    EXPECT_EQ(wb->value, 7);
}

TEST(Liveness, NullTargetIsAlwaysAlive) {
    engine::Liveness none(nullptr);
    EXPECT_TRUE(none.alive());
    auto t = std::make_unique<Thing>();
    engine::Liveness some(t.get());
    EXPECT_TRUE(some.alive());
    EXPECT_TRUE(some.same(t->life_token()));
    t.reset();
    EXPECT_FALSE(some.alive());
}

}  // namespace
