// Worlds made by id: the fixed table, and an id without a builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "worlds/IslandsWorld.h"
#include "worlds/TutorialWorld.h"

TEST(WorldTable, IdsMakeUnbuiltWorldsAndUnknownIdsTheIslands) {
    std::vector<std::string> lines;
    // The sink holds a reference to the local list, so it has to be removed at the end of the
    // test, before the list is destroyed.
    engine::set_log_sink([&](bool, const std::string& line) { lines.push_back(line); });
    auto islands = World::create("islands");
    auto tutorial = World::create("tutorial");
    EXPECT_TRUE(lines.empty());
    ASSERT_NE(dynamic_cast<IslandsWorld*>(islands.get()), nullptr);
    EXPECT_EQ(dynamic_cast<TutorialWorld*>(islands.get()), nullptr);
    ASSERT_NE(dynamic_cast<TutorialWorld*>(tutorial.get()), nullptr);
    // Unbuilt: the collision body and nothing else.
    EXPECT_EQ(islands->child_count(), 1u);
    EXPECT_EQ(islands->collision->shape_count(), 0);
    EXPECT_TRUE(dynamic_cast<IslandsWorld*>(islands.get())->circles.empty());

    // An unknown id, an empty one and one with spaces and a line break all fall back to the
    // islands. The list is cleared for each id, so exactly one log line per id is required.
    for (const char* id : {"nowhere", "", "no such world \n"}) {
        lines.clear();
        auto w = World::create(id);
        ASSERT_NE(w, nullptr);
        EXPECT_NE(dynamic_cast<IslandsWorld*>(w.get()), nullptr) << id;
        // The fallback is tested against both types, so a tutorial world cannot pass as the
        // islands.
        EXPECT_EQ(dynamic_cast<TutorialWorld*>(w.get()), nullptr) << id;
        ASSERT_EQ(lines.size(), 1u) << id;
        EXPECT_EQ(lines[0].rfind("[world] ", 0), 0u);
    }
    engine::set_log_sink({});
}
