// Online mode: actions become play messages, and the mirror follows the server's records.
#include <gtest/gtest.h>

#include "GameTestSupport.h"

using engine::Json;
using gametest::Counter;
using gametest::FakeNet;

namespace {

// Plays both ends of a Game that has a FakeNet attached. On the way out, most actions leave the
// game's fields alone and put one JSON message in net.sent, which last() reads back. On the way
// in, the tests stand in for the server and pass records to apply_server_state, pulls_acked and
// apply_reset. Between the two lies the prediction of pulls: register_pull starts one, pull_landed
// shows its coins, and pulls_acked settles it against the server's backpack. An outfit change is
// applied locally at once and sent when the connection is up.
class GameOnline : public gametest::GameEnv {
protected:
    void SetUp() override {
        GameEnv::SetUp();
        load(g, &net);
        g.hooks().play_sound = [this](const std::string& s) { sounds.push_back(s); };
    }
    // Gives a null Json when nothing was sent, so a comparison fails normally instead of calling
    // back() on an empty vector, which is undefined.
    Json last() const { return net.sent.empty() ? Json() : net.sent.back(); }
    Game g;
    FakeNet net;
    std::vector<std::string> sounds;
};

TEST_F(GameOnline, ActionsSendOneMessageAndChangeNothing) {
    g.money = 1e6;
    // False although the money is there: online, buy only asks, and the tier changes when a server
    // record says so.
    EXPECT_FALSE(g.buy("magnet", 1));
    EXPECT_EQ(last(), Json({{"t", "b"}, {"id", "magnet"}, {"tier", 1}}));
    EXPECT_EQ(g.magnet, -1);
    g.own_max["hat"] = 2;
    g.equip("hat", 2);
    EXPECT_EQ(last(), Json({{"t", "eq"}, {"id", "hat"}, {"tier", 2}}));
    EXPECT_EQ(g.hat, 0);
    g.unlock_biome(1);
    EXPECT_EQ(last(), Json({{"t", "ub"}, {"b", 1}}));
    // Unlike buy, a chest request that goes out returns true. Its message asks for the purchase
    // and the opening together.
    EXPECT_TRUE(g.buy_chest(0));
    EXPECT_EQ(last(), Json({{"t", "bc"}, {"c", 0}, {"open", true}}));
    g.chests = {2};
    g.open_chest(0);
    EXPECT_EQ(last(), Json({{"t", "oc"}, {"c", 0}}));
    // No pet with uid 9 was put in g.pets, yet the message goes out: taking a pet off is not
    // checked against the local list.
    g.equip_pet(9, false);
    EXPECT_EQ(last(), Json({{"t", "pe"}, {"u", 9}, {"on", false}}));
    g.pets = {{3, 1}};
    g.set_pet_slot(1, 3);
    EXPECT_EQ(last(), Json({{"t", "ps"}, {"s", 1}, {"u", 3}}));
    EXPECT_TRUE(g.pet_eq.empty());
    EXPECT_FALSE(g.rebirth_offline());
    EXPECT_DOUBLE_EQ(g.money, 1e6);
    EXPECT_EQ(g.open_gift_offline(0), 0.0);
    g.add_to_bag(5, 5);
    EXPECT_EQ(g.bag_n, 0);
    EXPECT_FALSE(engine::file_exists(path(Game::SAVE_PATH)));
}

TEST_F(GameOnline, ChestPurchaseNeedsTheConnection) {
    g.money = 1000;
    net.up = false;
    EXPECT_FALSE(g.buy_chest(0));
    EXPECT_TRUE(net.sent.empty());
}

TEST_F(GameOnline, NoChestIsAskedForAtThePetCap) {
    g.money = 1000;
    // One chest in stock and enough money leave the pet cap as the reason for both refusals, made
    // here without asking the server.
    g.chests = {1};
    for (size_t i = 0; i < Game::MAX_PETS; ++i) g.pets.push_back({int(i) + 1, 0});
    EXPECT_FALSE(g.buy_chest(0));
    g.open_chest(0);
    EXPECT_TRUE(net.sent.empty());
}

TEST_F(GameOnline, AdminResetsLocalTimersFirst) {
    g.fest_ready_at = g.piggy_ready_at = g.bell_ready_at = 5e9;
    Counter fest;
    fest.watch(g.fest_reset);
    g.admin("mini");
    EXPECT_EQ(g.fest_ready_at + g.piggy_ready_at + g.bell_ready_at, 0.0);
    EXPECT_EQ(fest.n, 1);
    EXPECT_EQ(last(), Json({{"t", "adm"}, {"op", "mini"}, {"amount", 0.0}}));
}

TEST_F(GameOnline, AdminAmountOnlyForMoney) {
    // The amount key is present in each message, but the 250 passed in survives for "money" alone;
    // the other operations send 0.
    for (const char* op : {"fill", "mini", "fest", "reset", "money"}) {
        g.admin(op, 250.0);
        EXPECT_EQ(last(),
                  Json({{"t", "adm"}, {"op", op}, {"amount", std::string(op) == "money" ? 250.0 : 0.0}}))
            << op;
    }
}

// The game scene reads a state record once with ServerMessages; the mirror applies that same reading.
TEST_F(GameOnline, MirrorMatchesTheOneReadingOfAStateRecord) {
    Json many_roles = Json::array();
    for (int i = 0; i < 100; ++i) many_roles.push_back("r" + std::to_string(i));
    // The cases run in order on the same g with no reset between them, so what one record leaves
    // behind is still there when the next is applied.
    const std::vector<std::pair<const char*, Json>> cases = {
        {"empty", Json::object()},
        {"negative money", {{"money", -50.0}, {"bag", {-3, -1.5}}}},
        {"tiers past the tables",
         {{"magnet", 99}, {"bag_tier", -7}, {"hat", -1}, {"shirt", 99}, {"own", {9, 9}}}},
        {"bad biomes", {{"biomes", {0, -3, "x", 2, 1e12}}}},
        {"many roles", {{"roles", many_roles}}},
        {"long slot list", {{"pet_pos", Json(std::vector<int>(500, 7))}}},
        {"bad pets", {{"pets", {{1, 2}, {"u", 3}, {4}, 5, -9, {6, -4}, "x"}}}},
        {"bad chests", {{"chests", {2, -1, "x", 1e15}}}},
        {"counts", {{"total", -4.0}, {"rebirths", 1e15}, {"tokens", "many"}}},
        {"strings everywhere",
         {{"money", "lots"}, {"own", "x"}, {"pet_pos", "x"}, {"pet_eq", {3}}, {"biomes", 5}}},
    };
    for (const auto& [name, st] : cases) {
        // The expected values come from the parser itself, given this game's table sizes, so both
        // sides clamp to the same limits.
        auto rec = ServerMessages::state(st, g.table_sizes());
        ASSERT_TRUE(rec) << name;
        g.apply_server_state(st);
        EXPECT_EQ(g.magnet, rec->magnet) << name;
        EXPECT_EQ(g.bag_tier, rec->bag_tier) << name;
        EXPECT_EQ(g.hat, rec->hat) << name;
        EXPECT_EQ(g.shirt, rec->shirt) << name;
        EXPECT_EQ(g.own_max["magnet"], rec->own[0]) << name;
        EXPECT_EQ(g.own_max["bag"], rec->own[1]) << name;
        EXPECT_DOUBLE_EQ(g.money, rec->money) << name;
        EXPECT_GE(g.money, 0.0) << name;
        EXPECT_EQ(g.bag_n, rec->bag_n) << name;
        EXPECT_EQ(g.bag_v, rec->bag_v) << name;
        EXPECT_EQ(std::vector<int64_t>(g.pet_eq.begin(), g.pet_eq.end()), rec->pet_pos) << name;
        EXPECT_LE(g.pet_eq.size(), ServerMessages::MAX_SLOTS) << name;
        ASSERT_EQ(g.pets.size(), rec->pets.size()) << name;
        for (size_t i = 0; i < g.pets.size(); ++i) {
            EXPECT_EQ(g.pets[i].uid, rec->pets[i].uid) << name;
            EXPECT_EQ(g.pets[i].type, rec->pets[i].type) << name;
            EXPECT_GE(g.pets[i].type, -1) << name;
        }
        EXPECT_EQ(std::vector<int64_t>(g.chests.begin(), g.chests.end()), rec->chests) << name;
        EXPECT_EQ(g.unlocked_biomes, rec->biomes) << name;
        for (int b : g.unlocked_biomes) EXPECT_GE(b, 0) << name;
        // Roles, rebirths, total and tokens are optional in a record. They are compared when
        // present, since otherwise the mirror may still hold a value from an earlier case.
        if (rec->roles) {
            EXPECT_EQ(g.roles, *rec->roles) << name;
        }
        EXPECT_LE(g.roles.size(), ServerMessages::MAX_ROLES) << name;
        if (rec->rebirths) {
            EXPECT_EQ(g.rebirths, *rec->rebirths) << name;
        }
        if (rec->total) {
            EXPECT_EQ(g.total, *rec->total) << name;
        }
        if (rec->tokens) {
            EXPECT_EQ(g.rebirth_tokens, *rec->tokens) << name;
        }
    }
    // Traced through the "bad pets" row: {1, 2} is uid and type; "u" as uid, the one-element {4}
    // and "x" are dropped; the bare 5 is a type with uid 0; the bare -9 and the -4 both become
    // type -1.
    auto rec = ServerMessages::state(cases[6].second, g.table_sizes());
    EXPECT_EQ(rec->pets, (std::vector<WirePet>{{1, 2}, {0, 5}, {0, -1}, {6, -1}}));
    // The -3 is raised to 0, the string is dropped, and 1e12 is cut to MAX_COUNT before it has to
    // fit an int.
    EXPECT_EQ(ServerMessages::state(cases[3].second, g.table_sizes())->biomes,
              (std::vector<int>{0, 0, 2, int(ServerMessages::MAX_COUNT)}));
}

TEST_F(GameOnline, DepositAsksEvenWithAnEmptyPrediction) {
    g.deposit();
    EXPECT_TRUE(net.sent.empty());
    g.apply_server_state({{"bag", {3, 3.0}}});
    g.reset_pulls();
    // The server's 3 already include this pull once it is accepted, so the display takes the
    // flying 3 off: 3 - 3 = 0. The server still has coins to sell, so deposit must go by more than
    // the number shown.
    g.register_pull(1, 3, 3);
    g.pulls_acked(Json::array({{1, 1}}), {3, 3.0});  // accepted while still in the air: shown 0
    EXPECT_EQ(g.bag_n, 0);
    g.deposit();
    EXPECT_EQ(last(), Json({{"t", "d"}}));
}

TEST_F(GameOnline, OutfitWaitsForTheConnection) {
    net.up = false;
    // With the connection down the outfit is still worn and written to LOOK_PATH, and outfit_dirty
    // marks it as unsent. While that flag is set, server records must not overwrite it.
    g.set_outfit(3, 2);
    EXPECT_TRUE(g.outfit_dirty);
    EXPECT_EQ(g.shirt, 3);
    EXPECT_TRUE(engine::file_exists(path(Game::LOOK_PATH)));
    g.apply_server_state({{"shirt", 1}, {"pants", 1}});  // the own change is still on its way
    EXPECT_EQ(g.shirt, 3);
    EXPECT_EQ(g.pants, 2);
    net.up = true;
    // Sending clears the flag, which hands shirt and pants back to the server's records. A second
    // send_outfit then has nothing to send.
    g.send_outfit();
    EXPECT_EQ(last(), Json({{"t", "cz"}, {"s", 3}, {"p", 2}}));
    EXPECT_FALSE(g.outfit_dirty);
    g.apply_server_state({{"shirt", 1}, {"pants", 1}});
    EXPECT_EQ(g.shirt, 1);
    g.send_outfit();
    EXPECT_EQ(net.sent.size(), 1u);
}

// The worked examples of the mirror.
TEST_F(GameOnline, PullsReconcileWithTheServersBackpack) {
    // The number shown is the server's count, plus pulls that landed but are not yet acknowledged,
    // minus pulls that are acknowledged but still flying. Here that is 10 in flight and 10 + 3 =
    // 13 after landing.
    g.apply_server_state({{"bag", {10, 10.0}}});
    Counter wallet;
    wallet.watch(g.wallet_changed);
    g.register_pull(1, 3, 3);
    EXPECT_EQ(g.bag_n, 10);
    g.pull_landed(1);
    EXPECT_EQ(g.bag_n, 13);
    EXPECT_EQ(wallet.n, 1);
    // The server's 13 replaces 10 + 3, so the display does not move and wallet_changed is not
    // emitted again.
    g.pulls_acked(Json::array({{1, 1}}), {13, 13.0});
    EXPECT_EQ(g.bag_n, 13);
    EXPECT_EQ(wallet.n, 1);
    EXPECT_TRUE(g.pulls().empty());

    g.register_pull(2, 3, 3);
    // The other order: accepted before landing gives 16 - 3 = 13, and the landing releases the 3.
    g.pulls_acked(Json::array({{2, 1}}), {16, 16.0});
    EXPECT_EQ(g.bag_n, 13);
    g.pull_landed(2);
    EXPECT_EQ(g.bag_n, 16);

    g.pulls_acked(Json::array(), {10, 10.0});
    g.register_pull(3, 2, 2);
    g.pull_landed(3);
    EXPECT_EQ(g.bag_n, 12);
    // A 0 in the row means refused. The 2 predicted coins are withdrawn, 12 back to 10, though
    // they had already landed.
    g.pulls_acked(Json::array({{3, 0}}), {10, 10.0});
    EXPECT_EQ(g.bag_n, 10);
    g.pull_landed(3);  // no record any more: the server's count rules
    EXPECT_EQ(g.bag_n, 10);
    EXPECT_DOUBLE_EQ(g.bag_v, 10.0);
}

TEST_F(GameOnline, TheTotalCountsLandedCoinsAheadOfTheServersRecord) {
    g.apply_server_state({{"total", 40.0}, {"bag", {10, 10.0}}});
    EXPECT_DOUBLE_EQ(g.total, 40.0);
    g.register_pull(1, 3, 3);
    EXPECT_DOUBLE_EQ(g.total, 40.0);  // still flying
    g.pull_landed(1);
    EXPECT_DOUBLE_EQ(g.total, 43.0);
    g.pulls_acked(Json::array({{1, 1}}), {13, 13.0});  // the snapshots carry no total
    EXPECT_DOUBLE_EQ(g.total, 43.0);
    g.register_pull(2, 2, 2);
    g.pull_landed(2);
    EXPECT_DOUBLE_EQ(g.total, 45.0);
    g.pulls_acked(Json::array({{2, 0}}), {13, 13.0});  // refused: it leaves the count with the backpack
    EXPECT_DOUBLE_EQ(g.total, 43.0);
    // a sale: the server's record rules again, and the count goes on from it
    g.apply_server_state({{"money", 13.0}, {"total", 43.0}, {"bag", {0, 0.0}}});
    EXPECT_DOUBLE_EQ(g.total, 43.0);
    g.register_pull(3, 1, 1);
    g.pull_landed(3);
    EXPECT_DOUBLE_EQ(g.total, 44.0);
    // a record without a total keeps counting from the last one that had it
    g.apply_server_state({{"money", 13.0}, {"bag", {0, 0.0}}});
    // Pull 3 was never acknowledged, and its one unit stays counted on top of the last total
    // received: 43 + 1.
    EXPECT_DOUBLE_EQ(g.total, 44.0);
}

TEST_F(GameOnline, ThreeRefusalsInARowAskForAResync) {
    Counter resync;
    resync.watch(g.resync_needed);
    // Pull 9 is never acknowledged. It is there to show that asking for a resync also drops pulls
    // still in flight.
    g.register_pull(9, 1, 1);
    g.pulls_acked(Json::array({{1, 0}, {2, 0}}), {0, 0.0});
    EXPECT_EQ(resync.n, 0);
    // The run of refusals carries over from one call to the next, 2 + 1 = 3, and it counts ids
    // that were never registered here.
    g.pulls_acked(Json::array({{3, 0}}), {0, 0.0});
    EXPECT_EQ(resync.n, 1);
    EXPECT_TRUE(g.pulls().empty());
    // Three refusals closed by an accepted row in the same batch raise no further request.
    g.pulls_acked(Json::array({{1, 0}, {2, 0}, {3, 0}, {4, 1}}), {0, 0.0});
    EXPECT_EQ(resync.n, 1);
    g.pulls_acked(Json::array({{5, 0}, "junk", {6}, {7, 0}}), "junk");  // malformed rows are skipped
    EXPECT_EQ(resync.n, 1);
}

TEST_F(GameOnline, NegativePredictionShowsZero) {
    g.register_pull(1, 5, 5);
    // Accepted while still flying, with a server count smaller than the pull: 2 - 5 = -3, shown as
    // 0.
    g.pulls_acked(Json::array({{1, 1}}), {2, 2.0});
    EXPECT_EQ(g.bag_n, 0);
    EXPECT_DOUBLE_EQ(g.bag_v, 0.0);
}

TEST_F(GameOnline, StateRecordIsClampedIntoTheTables) {
    Json st = {{"magnet", 40},          {"bag_tier", -9},       {"hat", 2},
               {"own", {5, 0, 0, 0}},   {"money", 1234.5},      {"pets", {4, 7}},
               {"pet_pos", {1, -1, 2}}, {"chests", {1, -3}},    {"biomes", {0, 2}},
               {"pet_slots", 99999},    {"roles", {"admin", 5}}};
    Counter bio;
    bio.watch(g.biomes_changed);
    g.apply_server_state(st);
    // Four magnets make 3 the highest tier, so 40 and the owned 5 both end there. A tier of -9
    // stops at -1, which means nothing equipped.
    EXPECT_EQ(g.magnet, 3);
    EXPECT_EQ(g.bag_tier, -1);
    EXPECT_EQ(g.own_max["magnet"], 3);
    EXPECT_DOUBLE_EQ(g.money, 1234.5);
    // Bare numbers in "pets" are types, and such pets get uid 0.
    EXPECT_EQ(g.pets, (std::vector<PetEntry>{{0, 4}, {0, 7}}));
    EXPECT_EQ(g.pet_eq, (std::vector<int>{1, -1, 2}));  // taken as sent
    EXPECT_EQ(g.chests, (std::vector<int>{1, 0}));
    EXPECT_EQ(g.unlocked_biomes, (std::vector<int>{0, 2}));
    EXPECT_EQ(g.pet_slots(), 64);
    EXPECT_EQ(g.roles, (std::vector<std::string>{"admin"}));
    EXPECT_EQ(bio.n, 1);
    g.apply_server_state({{"pets", {{1, 900}}}, {"pet_pos", {1}}});  // a type from a newer economy
    // The pet itself is kept, but its type lies outside the table, so its slot reads as empty and
    // it adds no coins.
    EXPECT_EQ(g.pet_pos_types(), (std::vector<int>{-1}));
    EXPECT_EQ(g.pet_coins(), 0);
    g.apply_server_state({{"pet_pos", Json(std::vector<int>(5000, -1))}});
    EXPECT_EQ(g.pet_eq.size(), 64u);  // no more slots than there can be
    g.apply_server_state("not a map");
    g.apply_server_state({{"own", "x"}, {"bag", {"a", "b"}}, {"money", "lots"}});
    EXPECT_DOUBLE_EQ(g.money, 0.0);
}

TEST_F(GameOnline, PurchasesHeardFromTheServerPlayTheSound) {
    g.apply_server_state({{"money", 1000.0}});
    g.apply_server_state({{"money", 900.0}, {"magnet", 1}, {"own", {1, -1, 0, 0}}});
    // Comparing the whole list also shows that the first record, which only brought money, was
    // silent.
    EXPECT_EQ(sounds, (std::vector<std::string>{"buy"}));
    g.apply_server_state({{"money", 800.0}, {"magnet", 1}, {"own", {1, -1, 0, 0}}, {"biomes", {0, 1}}});
    EXPECT_EQ(sounds.size(), 2u);  // a gate was bought
}

TEST_F(GameOnline, ResetIsSilentAndAnnouncedLast) {
    g.apply_server_state({{"money", 5e6}, {"magnet", 3}, {"own", {3, 2, 2, 1}}, {"biomes", {0, 1, 2}}});
    sounds.clear();
    std::vector<std::string> order;
    g.stats_changed.connect([&] { order.push_back("stats"); });
    g.profile_reset.connect([&] { order.push_back("reset"); });
    g.register_pull(1, 1, 1);
    // The record holds nothing but money, and the magnet still falls from 3 to 0. The pull in
    // flight must go too, or it would land in the new profile.
    g.apply_reset({{"money", 0.0}});
    EXPECT_TRUE(sounds.empty());
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[order.size() - 2], "stats");
    // Listeners of profile_reset run after stats_changed, so they find the new profile already
    // announced.
    EXPECT_EQ(order.back(), "reset");
    EXPECT_TRUE(g.pulls().empty());
    EXPECT_EQ(g.magnet, 0);
}

TEST_F(GameOnline, PetSlotsComeFromTheServerWhenGiven) {
    EXPECT_EQ(g.pet_slots(), 3);
    g.apply_server_state({{"pet_slots", 5}});
    EXPECT_EQ(g.pet_slots(), 5);
    // A negative count withdraws the server's number, and the game works out its own 3 again.
    g.apply_server_state({{"pet_slots", -1}});
    EXPECT_EQ(g.pet_slots(), 3);
}

TEST_F(GameOnline, StateRecordRoundTripsThroughTheMirror) {
    Game src;
    ASSERT_TRUE(src.apply_economy_safe(gametest::small_economy()));
    // This second Game has no net, so its file writes are turned off to keep it away from the save
    // files.
    src.set_file_writes(false);
    src.magnet = 2;
    src.bag_tier = 1;
    src.own_max = {{"magnet", 3}, {"bag", 1}, {"hat", 0}, {"shoes", 1}};
    src.money = 777;
    src.pets = {{1, 2}, {2, 5}};
    src.pet_eq = {2, -1, 1};
    src.unlocked_biomes = {0, 1};
    src.bag_n = 4;
    src.bag_v = 6.5;
    src.rebirths = 2;
    // state_record must write the shape that apply_server_state reads. The values lie inside the
    // tables, so clamping cannot hide a difference, and the -1 checks that an empty slot keeps its
    // place.
    g.apply_server_state(src.state_record());
    EXPECT_EQ(g.magnet, 2);
    EXPECT_EQ(g.own_max, src.own_max);
    EXPECT_EQ(g.pets, src.pets);
    EXPECT_EQ(g.pet_eq, src.pet_eq);
    EXPECT_EQ(g.unlocked_biomes, src.unlocked_biomes);
    EXPECT_EQ(g.bag_n, 4);
    EXPECT_DOUBLE_EQ(g.bag_v, 6.5);
    EXPECT_DOUBLE_EQ(g.money, 777);
    EXPECT_EQ(g.rebirths, 2);
}

}  // namespace
