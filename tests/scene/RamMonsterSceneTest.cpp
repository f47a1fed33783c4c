// The RAM monster through the scene, on a room whose members the test lays out by hand beside the player
// (the tables, the pit with its head, jaw and doors, the label): feeding, the payout offline and online,
// the piles, the hatch, the head and the label.
#include <cmath>

#include "MainFixture.h"
#include "actors/Coin.h"
#include "actors/Player.h"
#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"

using engine::Json;
using scenetest::MainFixture;

namespace {

// Drives the monster by hand. start_room has to run first, since it sets w and head and replaces
// the room's parts with known ones; land then fakes a landing on table 0 and runs one frame. The
// state under test sits in two places: main->ram holds the feed count and the animation, and the
// game's gift_ready entry "ram" holds the time when the monster is hungry again.
class RamSceneTest : public MainFixture {
protected:
    void start_room(bool online) {
        start(online);
        if (online) welcome({{"pos", {0.0, 1.5}}});
        frame();
        w = main->_meadow();
        ASSERT_NE(w, nullptr);
        Game& g = game();
        ASSERT_FALSE(g.RAM.empty());
        // A fixed goal of 7 feeds, because the counts, widths and label texts below are written
        // for it.
        g.RAM.stomps = 7;
        main->player->teleport(glm::vec3(6.0f, 0.0f, 8.0f));
        frames(5);
        // Read after the player has had frames to settle, so that table 0 lies exactly at its
        // position.
        glm::vec3 me = main->player->position;
        // The pit 5 m east of the player, the first table under the player, six more around the pit.
        w->datacenter().ram_pos = glm::vec3(me.x + 5.0f, 1.0f, me.z);
        head = w->add<engine::MeshInstance3D>();
        head->position = glm::vec3(w->datacenter().ram_pos.x, RamMonster::PEEK_Y, w->datacenter().ram_pos.z);
        w->datacenter().ram_head = head;
        w->datacenter().ram_jaw = head->add<engine::MeshInstance3D>();
        w->datacenter().ram_mouth_inside = {head->add<engine::MeshInstance3D>(),
                                            w->datacenter().ram_jaw->add<engine::MeshInstance3D>()};
        w->datacenter().ram_mouth = glm::vec3(0.0f, 0.4f, 1.6f);
        w->datacenter().ram_doors = {w->add<engine::MeshInstance3D>(), w->add<engine::MeshInstance3D>()};
        w->datacenter().ram_door_dir = glm::vec3(1.0f, 0.0f, 0.0f);
        w->datacenter().ram_label = w->add<engine::Label3D>();
        // The tables of the built room go, so a landing can match no table but these seven.
        w->datacenter().ram_tables.clear();
        for (int i = 0; i < 7; ++i) {
            RamTable t;
            // Tables 1 to 6 stand 11 m to 26 m from the pit along z, well away from the player on
            // table 0.
            t.pos = i == 0 ? me : w->datacenter().ram_pos + glm::vec3(0.0f, 0.0f, 8.0f + 3.0f * float(i));
            t.pile = w->add<engine::MeshInstance3D>();
            w->datacenter().ram_tables.push_back(t);
        }
    }
    // The next frame sees a landing where the player stands (on table 0).
    void land() {
        // A landing is the change from not grounded to grounded between frames. Resetting the
        // remembered flag makes one without a jump, so land can be called on consecutive frames.
        main->ram.landing.was_grounded = false;
        main->player->grounded = true;
        frame();
    }
    int sticks() const {
        int n = 0;
        for (size_t i = 0; i < main->child_count(); ++i)
            if (main->child(i)->name == "RamStick") ++n;
        return n;
    }
    int coins() const {
        int n = 0;
        // Coins are known by the shared mesh they point to, and hidden ones count too, so a caller
        // has to compare with a count taken before.
        for (size_t i = 0; i < main->child_count(); ++i)
            if (auto* m = dynamic_cast<engine::MeshInstance3D*>(main->child(i));
                m && m->mesh == Coin::shared_mesh(0))
                ++n;
        return n;
    }
    bool popup(const std::string& text) const {
        for (engine::Label3D* l : main->popups->labels)
            if (l->visible && l->text == text) return true;
        return false;
    }
    // The entry is a point in unix time, not a duration; a missing entry means hungry.
    void full_for(double secs) { game().gift_ready["ram"] = engine::clock().unix_time() + secs; }

    MeadowWorld* w = nullptr;
    engine::MeshInstance3D* head = nullptr;
};

TEST_F(RamSceneTest, ALandingWhileFullThrowsNothingAndCountsNothing) {
    start_room(false);
    full_for(600);
    land();
    EXPECT_EQ(main->ram.count, 0);
    EXPECT_EQ(sticks(), 0);
    EXPECT_EQ(main->ram.awake, 0.0);
}

TEST_F(RamSceneTest, TheSeventhFeedPaysOfflineAtOnceAndTheBigBurstFollowsAtTheMouth) {
    start_room(false);
    Game& g = game();
    double m0 = g.money;
    for (int i = 1; i <= 6; ++i) {
        land();
        EXPECT_EQ(main->ram.count, i);
        EXPECT_EQ(sticks(), 1) << "a stick flies from the table";
        frames(120);  // the stick has landed and its coins have settled
        EXPECT_EQ(sticks(), 0);
    }
    EXPECT_EQ(g.money, m0);
    EXPECT_EQ(w->datacenter().ram_label->text, "RAM MONSTER\nJUMP ON THE TABLES!  6/7");

    int before = coins();
    land();
    // The seventh feed ends the round in the same frame: the count is back at 0, the money is paid
    // and the cooldown has begun.
    EXPECT_EQ(main->ram.count, 0);
    EXPECT_GT(g.money, m0) << "paid while the stick is still in flight";
    EXPECT_EQ(sticks(), 1);
    EXPECT_NEAR(g.ram_wait(), g.RAM.cooldown_sec, 1.0);
    EXPECT_TRUE(popup("+" + Game::fmt(g.money - m0)));
    EXPECT_EQ(coins(), before) << "no coins before the stick reaches the mouth";
    frames(30);  // 0.5 s: the stick has reached the mouth
    EXPECT_EQ(sticks(), 0);
    EXPECT_EQ(coins(), before + 5 + 30);
    EXPECT_GT(main->ram.chomp, 0.0);

    // Full now: the head sinks into the pit and the hatch closes over it.
    frames(4 * 60 + 3 * 60);
    EXPECT_LT(head->position.y, -6.0f);
    EXPECT_EQ(main->ram.hatch, 0.0f);
    for (engine::MeshInstance3D* d : w->datacenter().ram_doors) {
        EXPECT_TRUE(d->visible);
        // Shut, both doors stand at the pit's own x; open, they are 3.45 m to either side of it.
        EXPECT_NEAR(d->position.x, w->datacenter().ram_pos.x, 1e-4);
        EXPECT_NEAR(d->position.y, 0.09f, 1e-4);
    }
    double paid = g.money;
    land();
    EXPECT_EQ(main->ram.count, 0);
    EXPECT_EQ(g.money, paid);
}

TEST_F(RamSceneTest, PilesShrinkLinearlyTowardAThirdAndVanishWhileFull) {
    start_room(false);
    struct Case {
        int count;
        double wait;
        bool shown;
        float width;
    };
    // The width is 0.35 + 0.65 * (7 - count) / 7: count 1 gives about 0.907 and count 6 about
    // 0.443. In the last case count 3 would give 0.721, but a full monster puts the piles at 0.35
    // and hides them.
    for (const Case& c : {Case{0, 0, true, 1.0f}, Case{1, 0, true, 0.35f + 0.65f * 6.0f / 7.0f},
                          Case{6, 0, true, 0.35f + 0.65f / 7.0f}, Case{3, 60, false, 0.35f}}) {
        main->ram.count = c.count;
        if (c.wait > 0)
            full_for(c.wait);
        else
            game().gift_ready.erase("ram");
        frame();
        for (const RamTable& t : w->datacenter().ram_tables) {
            EXPECT_EQ(t.pile->visible, c.shown) << c.count;
            EXPECT_NEAR(t.pile->scale.x, c.width, 1e-5) << c.count;
            EXPECT_NEAR(t.pile->scale.z, c.width, 1e-5) << c.count;
            EXPECT_EQ(t.pile->scale.y, 1.0f);
        }
    }
}

TEST_F(RamSceneTest, TheHatchOpensWhenHungryAndTheHeadPeeksTurnsAndRisesOnAFeed) {
    start_room(false);
    full_for(3);
    // Hatch and head are put in the closed state by hand, which saves waiting for the head to
    // sink.
    main->ram.hatch = 0.0f;
    head->position.y = RamMonster::SUNK_Y;
    frame();
    for (engine::MeshInstance3D* d : w->datacenter().ram_doors) EXPECT_TRUE(d->visible);
    frames(4 * 60);  // hungry again after 3 s: the doors drop, slide apart and vanish
    EXPECT_EQ(main->ram.hatch, 1.0f);
    for (engine::MeshInstance3D* d : w->datacenter().ram_doors) EXPECT_FALSE(d->visible);
    // ram_door_dir is +x here, so the doors part along x, door 0 to the west and door 1 to the
    // east.
    EXPECT_NEAR(w->datacenter().ram_doors[0]->position.x, w->datacenter().ram_pos.x - 3.45f, 1e-4);
    EXPECT_NEAR(w->datacenter().ram_doors[1]->position.x, w->datacenter().ram_pos.x + 3.45f, 1e-4);
    EXPECT_NEAR(w->datacenter().ram_doors[0]->position.y, -0.08f, 1e-4);
    EXPECT_NEAR(head->position.y, RamMonster::PEEK_Y, 0.1f);
    // The player stands 5 m west of the pit: the head turns toward it as far as the neck allows.
    EXPECT_NEAR(main->ram.yaw, -1.3f, 0.01f);
    EXPECT_NEAR(head->rotation.x, RamMonster::TILT, 1e-6);

    land();
    frames(20);  // the jaw opens wide for the bite and the mouth's insides show
    EXPECT_GT(w->datacenter().ram_jaw->rotation.x, 0.3f);
    for (engine::MeshInstance3D* in : w->datacenter().ram_mouth_inside) EXPECT_TRUE(in->visible);
    frames(60);
    EXPECT_NEAR(head->position.y, RamMonster::OUT_Y, 0.1f);
    // When these frames are over, about 4.3 s have passed since the landing.
    frames(3 * 60);  // 2.5 s after the feed it peeks again and the mouth closes
    EXPECT_NEAR(head->position.y, RamMonster::PEEK_Y, 0.1f);
    EXPECT_LT(w->datacenter().ram_jaw->rotation.x, 0.04f);
    for (engine::MeshInstance3D* in : w->datacenter().ram_mouth_inside) EXPECT_FALSE(in->visible);
}

TEST_F(RamSceneTest, LabelCountsFeedsOrTheWaitUntilHungry) {
    start_room(false);
    full_for(90);
    frames(2);
    EXPECT_EQ(w->datacenter().ram_label->text, "RAM MONSTER\nFULL - HUNGRY IN 1m 30s");
    game().gift_ready.erase("ram");
    main->ram.count = 2;
    frames(20);
    EXPECT_EQ(w->datacenter().ram_label->text, "RAM MONSTER\nJUMP ON THE TABLES!  2/7");
}

TEST_F(RamSceneTest, NoFeedCountInTheDataPaysOnceAndNeverDividesByZero) {
    start_room(false);
    Game& g = game();
    // Both values act as a goal of 1: the first landing pays and the label reads 0/1. Used as it
    // is, 0 would be a divisor in the width of the piles.
    for (int stomps : {0, -3}) {
        g.gift_ready.erase("ram");
        g.RAM.stomps = stomps;
        double m0 = g.money;
        land();
        EXPECT_GT(g.money, m0) << stomps;
        double paid = g.money;
        for (int i = 0; i < 3; ++i) land();
        EXPECT_EQ(g.money, paid) << "full: further landings pay nothing";
        frames(20);
        for (const RamTable& t : w->datacenter().ram_tables) EXPECT_TRUE(std::isfinite(t.pile->scale.x));
        EXPECT_EQ(w->datacenter().ram_label->text.find("nan"), std::string::npos);
        // Makes the monster hungry again, since while full the label shows the wait and not the
        // count.
        g.gift_ready.erase("ram");
        frames(20);
        EXPECT_EQ(w->datacenter().ram_label->text, "RAM MONSTER\nJUMP ON THE TABLES!  0/1");
    }
}

TEST_F(RamSceneTest, OnlineTheSeventhFeedClaimsAfterAPoseAndTheReplyPays) {
    start_room(true);
    Game& g = game();
    // Empties the record of sent messages, so that what is read later comes after this point.
    take_sent();
    for (int i = 0; i < 6; ++i) {
        land();
        frames(30);
    }
    EXPECT_TRUE(sent_of(take_sent(), "rf").empty());
    land();
    auto sent = take_sent();
    ASSERT_EQ(sent_of(sent, "rf").size(), 1u);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(engine::jstr(sent[sent.size() - 2], "t", ""), "u") << "a forced pose goes first";
    EXPECT_EQ(main->ram.count, 0);
    // Taken after the claim and before the reply, so the check below shows that the reply itself
    // adds no money.
    double m0 = g.money;
    deliver({{"t", "rfr"}, {"ok", true}, {"amount", 750}, {"cd", 1800}});
    EXPECT_TRUE(popup("+" + Game::fmt(750)));
    EXPECT_NEAR(g.ram_wait(), 1800, 0.1);
    EXPECT_EQ(g.money, m0) << "the money comes with the server's state record";
    land();
    EXPECT_EQ(main->ram.count, 0) << "full";
    // A refusal without a cooldown leaves it hungry.
    deliver({{"t", "rfr"}, {"ok", false}, {"cd", 0}});
    EXPECT_EQ(g.ram_wait(), 0.0);
}

TEST_F(RamSceneTest, OnlineWithTheConnectionDownNothingIsSentAndTheCountStartsAgain) {
    start_room(true);
    last_ws->peer_close(1006);
    frame();
    // Cleared here so that the check for non-null further down proves a new connection was made.
    last_ws = nullptr;  // the client has freed it
    ASSERT_FALSE(net().is_online());
    // The seventh landing resets the count without a claim and without a wait. The eighth counts
    // as 1, which it would not if the monster were full.
    for (int i = 0; i < 7; ++i) land();
    EXPECT_EQ(main->ram.count, 0);
    land();
    EXPECT_EQ(main->ram.count, 1);
    // Back online: the feeds made meanwhile left no claim behind.
    frames(90);
    ASSERT_NE(last_ws, nullptr);
    last_ws->open();
    welcome({{"pos", {0.0, 1.5}}});
    frames(3);
    EXPECT_TRUE(sent_of(take_sent(), "rf").empty());
}

TEST_F(MainFixture, LandingOnEachTableOfTheBuiltRoomFeedsTheMonster) {
    start(false);
    frame();
    MeadowWorld* w = main->_ram_world();
    if (!w || w->datacenter().ram_tables.empty()) GTEST_SKIP() << "no RAM room";
    Game& g = game();
    g.unlocked_biomes.clear();
    for (int i = 0; i < int(g.BIOMES.size()); ++i) g.unlocked_biomes.push_back(i);
    // A high goal, so no payout resets the count while the loop goes from table to table.
    g.RAM.stomps = 100;
    int fed = 0;
    for (size_t i = 0; i < w->datacenter().ram_tables.size(); ++i) {
        main->player->teleport(w->datacenter().ram_tables[i].pos + glm::vec3(0, 0.6f, 0));
        frames(40);  // it drops onto the table top and lands
        ASSERT_TRUE(main->player->grounded) << i;
        EXPECT_EQ(w->datacenter().ram_table_at(main->player->position), int(i));
        EXPECT_EQ(main->ram.count, fed + 1) << "table " << i;
        fed = main->ram.count;
    }
    // Landing on the floor beside a table feeds nothing.
    const RamTable& t = w->datacenter().ram_tables[0];
    // The offset is 3 m along the table's own x axis turned by its yaw: at yaw 0 it is +3 m in x.
    // The height is 0.5 m below the table's position.
    main->player->teleport(t.pos + glm::vec3(0.0f, -0.5f, 0.0f) +
                           glm::vec3(std::cos(t.yaw), 0.0f, -std::sin(t.yaw)) * 3.0f);
    frames(40);
    EXPECT_EQ(main->ram.count, fed);
}

}  // namespace
