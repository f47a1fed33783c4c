// The developer switches' value forms, the self-tests' printed forms and the performance overlay's text.
#include <gtest/gtest.h>

#include <map>

#include "kits/ColorOps.h"
#include "scene/DevSwitches.h"
#include "scene/PerfOverlay.h"
#include "scene/SelfTests.h"

namespace {

DevSwitches read(std::map<std::string, std::string> env) {
    // Stands in for the real environment, so no process variables are touched. The lambda holds
    // its own copy of the map, and it tells an absent name (nullopt) from one set to an empty
    // string.
    return DevSwitches::read([env](std::string_view n) -> std::optional<std::string> {
        auto it = env.find(std::string(n));
        if (it == env.end()) return std::nullopt;
        return it->second;
    });
}

TEST(DevSwitches, ParseTable) {
    // An empty value is unset; a value without its form has no effect.
    DevSwitches none =
        read({{"QUILLORY_START", ""}, {"QUILLORY_DEV_MAGNET", "x"}, {"QUILLORY_DEV_HOLDJUMP", ""}});
    EXPECT_FALSE(none.start);
    EXPECT_FALSE(none.magnet);
    EXPECT_FALSE(none.hold_jump);

    DevSwitches d = read({{"QUILLORY_START", "3.5, -2"},
                          {"QUILLORY_DEV_MAGNET", "99"},
                          {"QUILLORY_DEV_BAGTIER", "-5"},
                          {"QUILLORY_DEV_BAG", "full"},
                          {"QUILLORY_DEV_MONEY", "1e3"},
                          {"QUILLORY_DEV_ZOOM", "0.5"},
                          {"QUILLORY_DEV_PETSLOT", "1,42"},
                          {"QUILLORY_DEV_WALK", "5,5;bad;0,-3"},
                          {"QUILLORY_DEV_ORETEST", "view"},
                          {"QUILLORY_DEV_RAMTEST", "30"},
                          {"QUILLORY_DEV_MENU", "admin"},
                          {"QUILLORY_DEV_EMOTEDRAG", "0"}});
    // ASSERT, because the next line dereferences the optional. The blank after the comma in "3.5,
    // -2" is accepted.
    ASSERT_TRUE(d.start);
    EXPECT_EQ(*d.start, glm::vec2(3.5f, -2.0f));
    EXPECT_EQ(d.magnet, 99);  // clamped when applied, against the economy's tiers
    EXPECT_EQ(d.bag_tier, -5);
    EXPECT_TRUE(d.bag_full);
    EXPECT_EQ(d.money, 1000.0);
    EXPECT_EQ(d.zoom, 1.0);  // never below 1
    ASSERT_TRUE(d.pet_slot);
    EXPECT_EQ(*d.pet_slot, glm::ivec2(1, 42));
    ASSERT_EQ(d.walk.size(), 2u);
    // "bad" is dropped without ending the list, so the third item of the text lands at index 1.
    EXPECT_EQ(d.walk[1], glm::vec2(0.0f, -3.0f));
    EXPECT_EQ(d.ore, "view");
    EXPECT_EQ(d.ram, 30.0);
    EXPECT_EQ(d.menu, "admin");
    // Zero is a real value here and has to stay distinct from a switch that is not set.
    EXPECT_EQ(d.emote_drag, 0);

    EXPECT_FALSE(read({{"QUILLORY_START", "3"}}).start);  // no comma
    EXPECT_FALSE(read({{"QUILLORY_DEV_PETSLOT", "1"}}).pet_slot);
    EXPECT_EQ(read({{"QUILLORY_DEV_ZOOM", "2.5"}}).zoom, 2.5);
    EXPECT_FALSE(read({{"QUILLORY_DEV_BAG", "yes"}}).bag_full);
}

TEST(SelfTests, PlainForms) {
    struct Row {
        double v;
        const char* text;
    } rows[] = {{5.0, "5"}, {0.3, "0.3"}, {-1.25, "-1.25"}, {0.0, "0"}, {-0.0, "0"}, {1e21, "1e+21"}};
    for (const Row& r : rows) EXPECT_EQ(SelfTests::real(r.v), r.text) << r.v;
    // 0.3f widened to double is about 0.300000012, and those extra digits must not show up in the
    // text.
    EXPECT_EQ(SelfTests::real(0.3f), "0.3");
    EXPECT_EQ(SelfTests::point(glm::vec3(1.5f, 0.3f, -2.0f)), "(1.5, 0.3, -2)");
    EXPECT_EQ(SelfTests::point(glm::vec2(0.0f, -3.0f)), "(0, -3)");
    EXPECT_EQ(SelfTests::list(std::vector<int>{1, 2}, [](int i) { return std::to_string(i); }), "[1, 2]");
    struct Local {
        virtual ~Local() = default;
    };
    // Local is declared inside a function in an unnamed namespace; the printed name must carry
    // none of that scope.
    EXPECT_EQ(SelfTests::type_name(Local{}), "Local");
}

TEST(PerfOverlay, CompactTextAndColours) {
    // 30 frames in 0.5 s make 60 FPS and 500 / 30 = 16.7 ms on average; the worst frame of 0.0212
    // s prints as 21.2. With no frames the text is empty, which also avoids dividing by zero.
    EXPECT_EQ(PerfOverlay::compact_text(0.5, 30, 0.0212), "60 FPS   16.7 ms   max 21.2");
    EXPECT_EQ(PerfOverlay::compact_text(0.0, 0, 0.0), "");
    EXPECT_EQ(PerfOverlay::compact_color(11.9), ColorOps::hex("8dff9a"));
    // The limits belong to the slower band: 12.0 is already yellow and 20.0 already red.
    EXPECT_EQ(PerfOverlay::compact_color(12.0), ColorOps::hex("ffe14d"));
    EXPECT_EQ(PerfOverlay::compact_color(19.9), ColorOps::hex("ffe14d"));
    EXPECT_EQ(PerfOverlay::compact_color(20.0), ColorOps::hex("ff6a5a"));
}

TEST(PerfOverlay, ReportLines) {
    PerfOverlay::Sample s;
    s.acc = 2.0;
    s.frames = 120;
    s.worst = 0.0254;
    s.script_ms = 1.234;
    s.cpu_ms = 2.5;
    s.gpu_ms = 3.75;
    s.draws = 40;
    s.objects = 38;
    // Counts are cut to thousands, not rounded: 128999 prints as 128k and 20500 as 20k. The total
    // is cut after adding, so 149499 gives 149k and not 128 + 20 = 148.
    s.prims = 128999;
    s.shadow_prims = 20500;
    s.depth_prims = 61200;
    s.players = 3;
    s.drawn = 1;
    s.flyers = 4;
    s.driver = "llvmpipe";
    s.win = {360, 640};
    // Sizes are rounded instead: 719.6 prints as 720 and 1280.2 as 1280.
    s.vp = {719.6f, 1280.2f};
    s.screen = {1280, 1024};
    s.safe = {0, 20, 360, 600};
    s.scale = 1.35f;
    s.orient = 1;
    EXPECT_EQ(PerfOverlay::report(s),
              "FPS 60  avg 16.67 ms  worst 25.4 ms\n"
              "main script 1.23 ms  render cpu 2.50 ms  gpu 3.75 ms\n"
              "draws 40  objects 38  prims 128k + shadow 20k = 149k  pre-pass 61k\n"
              "players 3 (drawn 1)  flying coins 4\n"
              "rtt -  llvmpipe\n"
              "win 360x640  vp 720x1280  screen 1280x1024\n"
              "safe (0,20 360x600)  scale 1.4  orient 1");
    // A round trip of 0 ms is a measurement and prints as such, while the unset value above prints
    // as a dash.
    s.rtt_ms = 0;
    EXPECT_NE(PerfOverlay::report(s).find("rtt 0 ms  llvmpipe"), std::string::npos);
}

}  // namespace
