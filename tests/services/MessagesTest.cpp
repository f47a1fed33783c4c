/*
 * Feeds hand-written JSON to the message readers and steps a PoseSender by hand, then checks what
 * comes out. Text goes through J, and T supplies the table sizes that bound indices. Bad input
 * meets one of three fates: a missing required field drops the message or row, a missing optional
 * one takes a default, and a number out of range is clamped or replaced. The PoseSender tests pass
 * in elapsed seconds, and because a sender remembers its last pose and its waiting claims, the
 * order of the calls within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "services/ClientMessages.h"
#include "services/PoseSender.h"
#include "services/ServerMessages.h"

using engine::Json;

namespace {

const TableSizes T{4, 3, 5, 5, 6, 6, 8};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. On a typo in the
// text the test is marked failed and goes on with a null Json.
Json J(const char* text) {
    auto j = engine::json_parse(text);
    EXPECT_TRUE(j) << text;
    return j ? *j : Json();
}

TEST(ServerMessages, PlayerInfoLengths) {
    struct Case {
        const char* row;
        bool valid;
        double h;
        int bag;
        bool look;
        bool pets;
    };
    // Six items are the minimum. The height is item 7, the bag item 8, the look items 9 to 12 and
    // the pets item 13, so a shorter row loses fields from the end. A look with three of its four
    // numbers is dropped whole, while the bag before it is kept.
    std::vector<Case> cases = {
        {R"([1,"a",1,2,0.5,2,0.7,1,1,2,3,4,[0,7]])", true, 0.7, 1, true, true},
        {R"([1,"a",1,2,0.5,2,0.7,1,1,2,3,4])", true, 0.7, 1, true, false},  // 12 items: no pets
        {R"([1,"a",1,2,0.5,2,0.7,1,1,2,3])", true, 0.7, 1, false, false},   // 11 items: no look
        {R"([1,"a",1,2,0.5,2])", true, 0.0, 0, false, false},               // 6 items
        {R"([1,"a",1,2,0.5])", false, 0, 0, false, false},
        {R"(["x","a",1,2,0.5,2])", false, 0, 0, false, false},
        {R"({"sid":1})", false, 0, 0, false, false},
    };
    for (auto& c : cases) {
        auto p = ServerMessages::player_info(J(c.row), T);
        ASSERT_EQ(p.has_value(), c.valid) << c.row;
        // A rejected row holds no value, so the checks below would dereference an empty optional.
        if (!p) continue;
        EXPECT_EQ(p->h, c.h) << c.row;
        EXPECT_EQ(p->bag, c.bag) << c.row;
        EXPECT_EQ(p->has_look, c.look) << c.row;
        EXPECT_EQ(p->look.has_pets, c.pets) << c.row;
    }
    auto p = ServerMessages::player_info(J(R"([1,"a",1,2,0.5,99,0.7,-9,99,99,99,99,[3,99,-5]])"), T);
    ASSERT_TRUE(p);
    // Too large an index becomes the last one in its table, 99 giving 3 with 4 magnets, while one
    // below the range becomes -1, as the bag does with -9.
    EXPECT_EQ(p->magnet, 3);
    EXPECT_EQ(p->bag, -1);
    EXPECT_EQ(p->look.hat, 4);
    EXPECT_EQ(p->look.pants, 5);
    // Pets are not clamped: 99 and -5 both turn into -1. The list keeps its length, so each
    // remaining pet stays in its slot.
    EXPECT_EQ(p->look.pets, (std::vector<int>{3, -1, -1}));
}

TEST(ServerMessages, LookAndPoseRows) {
    EXPECT_FALSE(ServerMessages::look(J("[1,2,3]"), T));
    auto l = ServerMessages::look(J("[1,2,3,4,5]"), T);  // a bare number is a one-slot list
    ASSERT_TRUE(l);
    EXPECT_EQ(l->pets, (std::vector<int>{5}));
    // A look needs only four items; without the fifth, has_pets is false, which differs from an
    // empty pet list.
    EXPECT_FALSE(ServerMessages::look(J("[1,2,3,4]"), T)->has_pets);

    // A pose row needs five items. The fifth is ct, and the height stays 0.0 when the row ends
    // there.
    EXPECT_FALSE(ServerMessages::pose_row(J("[1,2,3,4]")));
    auto r = ServerMessages::pose_row(J("[1,2,3,4,5]"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->h, 0.0);
    EXPECT_EQ(r->ct, 5);
    // A wrong type in a number's place drops the row and is not read as 0.
    EXPECT_FALSE(ServerMessages::pose_row(J(R"([1,"x",3,4,5])")));
    // a real too big for a double never reaches the records: the whole message fails to parse
    EXPECT_FALSE(engine::json_parse("[1,1e999,3,4,5]"));
    // 5e300 still fits a double, so it parses and is then limited to MAX_COORD.
    EXPECT_EQ(ServerMessages::pose_row(J("[1,5e300,3,4,5]"))->x, ServerMessages::MAX_COORD);
}

TEST(ServerMessages, RequiredFieldsDropTheMessage) {
    struct Case {
        const char* msg;
        bool kept;
    };
    // Most types appear both with a required field missing and with just enough to pass. Type
    // tells as well as presence: an "st" that is an array is refused. Values can also decide:
    // emote -1 and level "moon" are dropped, and a "tpr" needs x and z only when ok is false. A
    // "gr" needs nothing beyond its type, and an unknown type is dropped.
    std::vector<Case> cases = {
        {R"({"t":"w","st":{}})", false},
        {R"({"t":"w","sid":1})", false},
        {R"({"t":"w","sid":1,"st":{}})", true},
        {R"({"t":"j"})", false},
        {R"({"t":"j","p":[1,"a",0,0,0,0]})", true},
        {R"({"t":"l"})", false},
        {R"({"t":"mg","sid":1})", false},
        {R"({"t":"mg","sid":1,"m":2})", true},
        {R"({"t":"bg","b":1})", false},
        {R"({"t":"lk","sid":1,"k":[1]})", false},
        {R"({"t":"lk","sid":1,"k":[1,1,1,1]})", true},
        {R"({"t":"em","sid":1})", false},
        {R"({"t":"em","sid":1,"e":-1})", false},
        {R"({"t":"em","sid":1,"e":0})", true},
        {R"({"t":"tp","sid":1,"x":1})", false},
        {R"({"t":"tp","sid":1,"x":1,"z":2})", true},
        {R"({"t":"tpr"})", false},
        {R"({"t":"tpr","ok":true})", true},
        {R"({"t":"tpr","ok":false})", false},
        {R"({"t":"tpr","ok":false,"x":1,"z":2})", true},
        {R"({"t":"st"})", false},
        {R"({"t":"rs","st":[]})", false},
        {R"({"t":"st","st":{}})", true},
        {R"({"t":"lvl"})", false},
        {R"({"t":"lvl","level":"moon"})", false},
        {R"({"t":"lvl","level":"tutorial"})", true},
        {R"({"t":"ocr","c":1})", false},
        {R"({"t":"ocr","c":1,"pet":2})", true},
        {R"({"t":"po"})", false},
        {R"({"t":"po","c":12})", true},
        {R"({"t":"gr"})", true},
        {R"({"t":"zz"})", false},
    };
    for (auto& c : cases) EXPECT_EQ(ServerMessages::parse_any(J(c.msg), T), c.kept) << c.msg;
}

TEST(ServerMessages, WelcomeDefaults) {
    // Fractions are cut, so sid 3.9 becomes 3. In cd, keys that are not a number or are negative
    // are skipped, leaving only 5, and the negative gift time is raised to 0. Missing econ and
    // proto stay empty, so a caller can tell them from zero.
    auto w = ServerMessages::welcome(
        J(R"({"t":"w","sid":3.9,"st":{},"cd":{"5":2,"x":1,"-1":3},"gifts":{"0":-4}})"), T);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->sid, 3);
    EXPECT_EQ(w->level, "main");
    EXPECT_EQ(w->pos_x, 0.0);
    EXPECT_EQ(w->pos_z, 1.5);
    EXPECT_FALSE(w->econ);
    EXPECT_FALSE(w->proto);
    EXPECT_EQ(w->cd, (std::map<int64_t, double>{{5, 2.0}}));
    EXPECT_EQ(w->gifts.at("0"), 0.0);
    EXPECT_TRUE(w->players.empty());
}

TEST(ServerMessages, StateRecordDefaultsAndClamps) {
    auto st =
        ServerMessages::state(J(R"({"own":[5,0,0,0],"pets":[4,7,[3,2]],"pet_eq":[1,"x"],"bag":[3,2.5]})"), T);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->own[0], 3);  // 4 magnets: tier 3 at most
    EXPECT_EQ(st->magnet, 0);
    EXPECT_EQ(st->biomes, (std::vector<int>{0}));
    // A bare number n is read as {0, n}, while a pair is taken as it stands, so both forms can be
    // mixed in one list.
    EXPECT_EQ(st->pets, (std::vector<WirePet>{{0, 4}, {0, 7}, {3, 2}}));
    // The unreadable entry becomes -1 and is not removed, which keeps the later positions in
    // place.
    EXPECT_EQ(st->pet_pos, (std::vector<int64_t>{1, -1}));
    // -1 marks a count that was not sent, as distinct from 0 slots.
    EXPECT_EQ(st->pet_slots, -1);
    EXPECT_FALSE(st->roles);
    EXPECT_FALSE(st->total);
    EXPECT_EQ(st->bag_n, 3);
    EXPECT_EQ(st->bag_v, 2.5);
    // Without an "own" list, the owned tiers are taken from the worn ones: magnet 2, bag -1 and
    // hat 3.
    auto own = ServerMessages::state(J(R"({"magnet":2,"bag_tier":-1,"hat":3})"), T);
    EXPECT_EQ(own->own[0], 2);
    EXPECT_EQ(own->own[1], -1);
    EXPECT_EQ(own->own[2], 3);
    // round trip through the wire form
    auto back = ServerMessages::state(ServerMessages::to_json(*st), T);
    EXPECT_EQ(back->pets, st->pets);
    EXPECT_EQ(back->bag_n, 3);
}

TEST(ServerMessages, SnapshotWithoutBagLeavesTheBagToTheClient) {
    // In "a", [3] is too short, "x" is no row and ["y",1] has no numeric seq, which leaves 1, 2, 4
    // and 5. The result is packed, so a[2] is seq 4 and the index says nothing about the original
    // position.
    auto s = ServerMessages::snapshot(J(
        R"({"t":"s","a":[[1,1],[2,0],[3],"x",[4,true],["y",1],[5,"1"]],"p":[[1,2,3,4,5],[1,2]],"L":[[4,9]]})"));
    EXPECT_TRUE(s.has_acks);
    EXPECT_FALSE(s.has_bag);
    ASSERT_EQ(s.a.size(), 4u);  // rows that are no [seq, flag] pair are skipped
    EXPECT_TRUE(s.a[0].ok);
    EXPECT_FALSE(s.a[1].ok);
    EXPECT_EQ(s.a[2].seq, 4);
    EXPECT_TRUE(s.a[2].ok);
    EXPECT_FALSE(s.a[3].ok);  // any other flag refuses
    // The two-item pose is dropped by itself; the good one beside it is kept.
    EXPECT_EQ(s.p.size(), 1u);
    EXPECT_EQ(s.L.size(), 1u);
    // Each flag follows its own key: "b" alone sets has_bag and leaves has_acks false.
    auto b = ServerMessages::snapshot(J(R"({"t":"s","b":[4,4.5]})"));
    EXPECT_TRUE(b.has_bag);
    EXPECT_FALSE(b.has_acks);
}

TEST(ServerMessages, RepliesDefaults) {
    // With only the type present, the reply reads as a refusal with nothing granted.
    auto r = ServerMessages::reward(J(R"({"t":"gr"})"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.amount, 0.0);
    EXPECT_EQ(r.cd, 0.0);
    auto rb = ServerMessages::rebirth_reply(J(R"({"t":"rbr","ok":true})"));
    EXPECT_EQ(rb.z, 1.5);
    EXPECT_EQ(ServerMessages::chest_result(J(R"({"t":"ocr","c":1,"pet":2})"))->u, -1);
    // A null profile still gives a reply, marked as not present. An empty object counts as present
    // and takes defaults, such as 1 biome and magnet -1.
    EXPECT_FALSE(ServerMessages::profile_reply(J(R"({"t":"pf","sid":2,"p":null})"), T).present);
    auto pf = ServerMessages::profile_reply(J(R"({"t":"pf","sid":2,"p":{}})"), T);
    EXPECT_TRUE(pf.present);
    EXPECT_EQ(pf.p.biomes, 1);
    EXPECT_EQ(pf.p.magnet, -1);
    EXPECT_TRUE(ServerMessages::blocks(J(R"({"t":"bl","sids":[]})")).empty());
    EXPECT_EQ(ServerMessages::blocks(J(R"({"t":"bl","sids":[3,"x",4.7]})")), (std::vector<int64_t>{3, 4}));
    // Valid JSON is not enough: the top level must be an object, so an array is refused just like
    // broken text.
    EXPECT_FALSE(ServerMessages::decode("[1]"));
    EXPECT_FALSE(ServerMessages::decode("{"));
}

TEST(ClientMessages, ServerReadsPoseWholeOrNotAtAll) {
    // A pose with some of its fields missing is refused, but an update with claims and no pose at
    // all is accepted. A claim without its second number is not.
    EXPECT_FALSE(ClientMessages::read_pose_update(J(R"({"t":"u","x":1,"z":2})")));
    EXPECT_TRUE(ClientMessages::read_pose_update(J(R"({"t":"u","p":[[1,2]]})"))->p.size() == 1);
    EXPECT_FALSE(ClientMessages::read_pose_update(J(R"({"t":"u","p":[[1]]})")));
    // Coordinates and height are rounded to two decimals when written, so 1.234 is read back as
    // 1.23 and 0.111 as 0.11.
    auto u =
        ClientMessages::read_pose_update(ClientMessages::pose_update({true, 1.234, 2.0, 0.5, 0.111, 77, {}}));
    ASSERT_TRUE(u);
    EXPECT_DOUBLE_EQ(u->x, 1.23);
    EXPECT_DOUBLE_EQ(u->h, 0.11);
    EXPECT_EQ(u->ct, 77);
    EXPECT_FALSE(ClientMessages::read_kind_tier(J(R"({"t":"b","id":"pet","tier":1})")));
    EXPECT_EQ(ClientMessages::bell_end(-4)["n"], 0);
    // The amount passed with "fill" is not sent on; the message carries 0.0 in its place.
    EXPECT_EQ(ClientMessages::admin("fill", 5.0)["amount"], 0.0);
}

TEST(PoseSender, SendsOnlyWhatIsDue) {
    PoseSender s;
    PoseSender::Pose p{1, 2, 0, 0};
    auto first = s.tick(0.1, true, p, 100);
    ASSERT_EQ(first.size(), 1u);  // never sent before: the pose goes
    EXPECT_EQ(first[0]["x"], 1.0);
    EXPECT_TRUE(s.tick(0.1, true, p, 200).empty());  // standing still: nothing

    struct Case {
        PoseSender::Pose move;
        bool sends;
    };
    std::vector<Case> cases = {{{1, 2, 0.03, 0}, true},   // a turn of 0.03 rad alone
                               {{1, 2, 0, 0.01}, false},  // a height change of 0.01 alone
                               {{1, 2, 0, 0.02}, true},   // 0.02 m of height
                               {{1.01, 2, 0, 0}, false}};
    for (auto& c : cases) {
        // Each case gets its own sender, whose first tick sends p. Otherwise a case would be
        // compared with the pose sent by the case before it.
        PoseSender fresh;
        fresh.tick(0.1, true, p, 0);
        EXPECT_EQ(fresh.tick(0.1, true, c.move, 1).size(), c.sends ? 1u : 0u)
            << c.move.yaw << " " << c.move.h;
    }

    // a claim while standing still: "p" only
    s.add_claim(7, 1);
    // The pose has not changed since the first tick, so the message has neither x nor ct, only the
    // claim as a [7, 1] pair.
    auto c = s.tick(0.1, true, p, 300);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0], (Json{{"t", "u"}, {"p", {{7, 1}}}}));
    // below the interval nothing goes; the claim waits
    s.add_claim(8, 2);
    // The two steps of 0.05 s add up to the 0.1 s interval, so the second tick sends the claim
    // that the first held back.
    EXPECT_TRUE(s.tick(0.05, true, p, 350).empty());
    EXPECT_EQ(s.tick(0.05, true, p, 400).size(), 1u);
    // offline: claims dropped
    s.add_claim(9, 3);
    EXPECT_TRUE(s.tick(0.2, false, p, 500).empty());
    EXPECT_EQ(s.waiting_claims(), 0u);
    // a pose that is not a number never goes out, not even forced; the claims still do
    s.add_claim(10, 4);
    // build() is called directly, without the interval check in tick(); the first argument forces
    // the pose.
    auto broken = s.build(true, {NAN, 2, 0, 0}, 550);
    ASSERT_TRUE(broken);
    EXPECT_EQ(*broken, (Json{{"t", "u"}, {"p", {{10, 4}}}}));
    // forced and forgotten updates carry the pose
    EXPECT_TRUE(s.build(true, p, 600)->contains("x"));
    // p was just sent, so the next tick would normally stay silent; forgetting it makes the same
    // pose count as new.
    s.forget_sent();
    EXPECT_TRUE(s.tick(0.1, true, p, 700).at(0).contains("ct"));
}

TEST(PoseSender, PingsEveryTwoSeconds) {
    PoseSender s;
    int pings = 0;
    // 60 ticks of 0.1 s make 6 s, hence three pings. Other messages, such as the first pose, come
    // out of the same ticks, so only those of type "pi" are counted.
    for (int i = 0; i < 60; ++i)
        for (auto& m : s.tick(0.1, true, {0, 0, 0, 0}, i * 100)) pings += m["t"] == "pi";
    EXPECT_EQ(pings, 3);
}

}  // namespace
