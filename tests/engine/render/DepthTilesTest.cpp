// Whether a box lies behind a view's depth, judged from tiles of the farthest depth.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/render/DepthTiles.h"

namespace {

using namespace engine;

const glm::ivec2 kView{64, 48};

glm::mat4 view_proj() {
    return glm::perspective(glm::radians(60.0f), float(kView.x) / float(kView.y), 0.1f, 100.0f) *
           glm::lookAt(glm::vec3(0, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
}

AABB box(glm::vec3 lo, glm::vec3 hi) {
    AABB b;
    b.expand(lo);
    b.expand(hi);
    return b;
}

// The window depth of a point straight ahead at this distance.
float depth_at(float distance) {
    const glm::vec4 q = view_proj() * glm::vec4(0, 0, -distance, 1);
    return q.z / q.w * 0.5f + 0.5f;
}

// A view whose left half holds a wall at 5 m and whose right half is empty (the far plane).
DepthTiles half_wall(glm::ivec4 read = {0, 0, kView.x - 1, kView.y - 1}) {
    std::vector<float> depth(size_t(kView.x) * size_t(kView.y), 1.0f);
    for (int y = 0; y < kView.y; ++y)
        for (int x = 0; x < kView.x / 2; ++x) depth[size_t(y) * size_t(kView.x) + size_t(x)] = depth_at(5.0f);
    const glm::ivec4 px = DepthTiles::tile_rect(read, kView);
    std::vector<float> part;
    for (int y = px.y; y <= px.w; ++y)
        for (int x = px.x; x <= px.z; ++x) part.push_back(depth[size_t(y) * size_t(kView.x) + size_t(x)]);
    DepthTiles t;
    t.build(part.data(), kView, read);
    return t;
}

TEST(DepthTiles, HiddenOnlyWhereEveryPixelIsNearer) {
    const DepthTiles tiles = half_wall();
    struct Case {
        const char* what;
        AABB b;
        bool shown;  // has a rectangle on screen
        bool hidden;
    } cases[] = {
        {"behind the wall", box({-3, -1, -21}, {-2, 1, -20}), true, true},
        {"in front of the wall", box({-1.5f, -0.5f, -4}, {-1, 0.5f, -3}), true, false},
        {"behind the wall and past its edge", box({-3, -1, -21}, {3, 1, -20}), true, false},
        {"beside the wall", box({2, -1, -21}, {3, 1, -20}), true, false},
        {"through the wall", box({-3, -1, -21}, {-2, 1, -2}), true, false},
        {"across the eye's plane", box({-1, -1, -5}, {1, 1, 1}), false, false},
        {"behind the eye", box({-1, -1, 2}, {1, 1, 3}), false, false},
    };
    for (const Case& c : cases) {
        glm::ivec4 rect;
        float nearest = 0.0f;
        const bool on_screen = DepthTiles::screen_rect(c.b, view_proj(), kView, rect, nearest);
        EXPECT_EQ(on_screen, c.shown) << c.what;
        if (on_screen) {
            EXPECT_EQ(tiles.hidden(rect, nearest), c.hidden) << c.what;
        }
    }
}

// Tiles that were not read hide nothing.
TEST(DepthTiles, WhatWasNotReadHidesNothing) {
    glm::ivec4 rect;
    float nearest = 0.0f;
    ASSERT_TRUE(DepthTiles::screen_rect(box({-3, -1, -21}, {-2, 1, -20}), view_proj(), kView, rect, nearest));
    EXPECT_TRUE(half_wall().hidden(rect, nearest));
    EXPECT_FALSE(half_wall({0, 0, 15, 15}).hidden(rect, nearest));
    EXPECT_FALSE(DepthTiles().hidden(rect, nearest));
}

}  // namespace
