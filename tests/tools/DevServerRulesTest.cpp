// The stand-in server's judging without sockets: claims, rewards, teleports, the bell, the admin role,
// reports and account deletion, driven through its request and frame entry points on a manual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "ClaimJudge.h"
#include "DevServer.h"
#include "PlayMessages.h"
#include "PlayRooms.h"
#include "engine/core/Clock.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "services/Game.h"

namespace fs = std::filesystem;
using engine::Json;
using ConnId = DevServer::ConnId;

namespace {

// Plays whole sessions against a DevServer: a test signs in, joins a room, sends JSON frames and
// reads the newest reply of a type from that connection's inbox. The server's callbacks fill the
// inbox and the close codes, and the test itself plays the socket layer by calling ws_closed().
// Time moves only when a test or a helper advances the clock, so walking, cooldowns and snapshots
// happen at known moments. The fixture also tracks where each connection last claimed to be,
// because walk() starts from there. Progress and the admin role are read when a connection opens,
// so tests set them before they join.
class DevServerRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("devserver_rules_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The clock goes in before the server is made, so that whatever time the server reads
        // while it loads is already manual time.
        engine::set_clock(&clock);
        admins = (dir / "admins").string();
        ASSERT_TRUE(engine::write_atomic(admins, ""));
        make_server();
    }
    void TearDown() override {
        // The server goes first, while the clock it runs on is still installed. The clock is a
        // member of the fixture, so the global pointer to it has to be cleared before the fixture
        // dies.
        server.reset();
        engine::set_clock(nullptr);
        fs::remove_all(dir);
    }

    // Also serves as a restart in the middle of a test. The old server is destroyed before the new
    // one loads the same data folder; the inboxes, the close codes and the connection counter
    // carry over.
    void make_server() {
        server.reset();
        DevServer::Options o;
        o.data_dir = (dir / "data").string();
        o.admins_file = admins;
        server = std::make_unique<DevServer>(o);
        ASSERT_TRUE(server->load());
        server->send_text = [this](ConnId id, std::string text) {
            auto j = engine::json_parse(text);
            // The assertion returns from this callback only: a frame that is not JSON fails the
            // test and is not stored, but the test body runs on.
            ASSERT_TRUE(j) << text;
            inbox[id].push_back(*j);
        };
        // Records the code and nothing more. The server hears that the connection is gone when the
        // test calls ws_closed().
        server->close_conn = [this](ConnId id, int code) { closed[id] = code; };
    }

    struct Account {
        std::string token, id;
    };
    // The same secret gives the same account again until that account is deleted. A reply without
    // the expected fields yields empty strings rather than an exception.
    Account sign_in(const std::string& secret) {
        auto r = server->http({"POST", "/v1/auth/guest", "", Json{{"device_secret", secret}}.dump()});
        EXPECT_EQ(r.status, 200);
        Json j = engine::json_parse(r.body).value_or(Json::object());
        return {engine::jstr(j, "token", ""), engine::jstr(j["account"], "id", "")};
    }
    // Returns a fresh connection id even when the server turns the connection away, so that a test
    // can look up its close code. Without a welcome no position is recorded, and walk() would
    // start from 0, 0.
    ConnId join(const Account& a, const std::string& zone = "tut") {
        ConnId id = next++;
        server->ws_open(id, "/v1/play?token=" + a.token + "&zone=" + zone + "&v=1-1");
        Json w = last(id, "w");
        if (!w.is_null())
            at[id] = {engine::jreal(engine::jat(&w["pos"], 0), 0),
                      engine::jreal(engine::jat(&w["pos"], 1), 0)};
        return id;
    }
    // Walks there at a little under the fresh player's running speed (7 m/s), a pose every 0.1 s.
    void walk(ConnId id, double x, double z) {
        auto& [px, pz] = at[id];
        double d = std::hypot(x - px, z - pz);
        // Each step covers at most 0.65 m: 10 m takes 16 steps and 1.6 s. A walk of no length
        // still sends one pose and takes 0.1 s.
        int steps = std::max(1, int(std::ceil(d / (6.5 * 0.1))));
        // The start is copied because px and pz refer to the entry in the position map that pose()
        // overwrites on each step; interpolating from them would bend the path.
        double x0 = px, z0 = pz;
        for (int i = 1; i <= steps; ++i) {
            // Time passes before the pose is sent, since the server allows a move only as far as
            // the player could have run since the last one.
            clock.advance(0.1);
            pose(id, x0 + (x - x0) * i / steps, z0 + (z - z0) * i / steps);
        }
    }
    void send(ConnId id, const Json& m) { server->ws_message(id, m.dump()); }
    // The newest frame of type t to id (null when none), and how many arrived.
    Json last(ConnId id, const std::string& t) {
        // The frame is returned as a copy, so it stays valid after snapshot() clears the inbox.
        auto& v = inbox[id];
        for (auto it = v.rbegin(); it != v.rend(); ++it)
            if (engine::jstr(*it, "t", "") == t) return *it;
        return nullptr;
    }
    size_t count(ConnId id, const std::string& t) {
        size_t n = 0;
        for (auto& m : inbox[id]) n += engine::jstr(m, "t", "") == t;
        return n;
    }
    // One snapshot round; returns the acks it carried to id.
    Json snapshot(ConnId id) {
        // Drops everything this connection got before, the welcome included, so a test reads the
        // sid first if it needs it. The inboxes of the other connections keep their frames, though
        // the tick serves them too.
        inbox[id].clear();
        // The extra hundredth of a second keeps rounding from leaving the round just short of due.
        clock.advance(PlayRooms::SNAPSHOT_EVERY + 0.01);
        server->tick();
        Json s = last(id, "s");
        // Null has two meanings here: no snapshot came, or one came without acks. A test that must
        // tell them apart looks at the frames themselves.
        return s.is_null() ? Json(nullptr) : s.value("a", Json(nullptr));
    }
    void pose(ConnId id, double x, double z) {
        // One counter numbers the poses of all connections, so ct rises from each pose to the next
        // on any of them.
        send(id, Json{{"t", "u"}, {"x", x}, {"z", z}, {"y", 0.0}, {"h", 0.0}, {"ct", ++ct}});
        // This is what the client claimed, not what the server accepted. After a pose that was cut
        // short, or a move made by the server, the entry must be corrected before the next walk.
        at[id] = {x, z};
    }
    // State frames come only when something changed, so the newest one is still current, and the
    // welcome stands in until the first arrives. The result is -1 when the inbox holds neither, as
    // can happen after snapshot().
    double money(ConnId id) {
        Json st = last(id, "st");
        if (st.is_null()) st = last(id, "w");
        return engine::jreal(engine::jget(st, "st"), "money", -1);
    }
    // Rewrites the whole file, so the account named last is the only administrator. An open
    // connection keeps the role it had when it opened.
    void make_admin(const Account& a) { ASSERT_TRUE(engine::write_atomic(admins, a.id + "\n")); }
    // The account past the tutorial, with the given biomes unlocked; read when its next connection opens,
    // so the account must not be playing (a closing connection stores its own progress).
    void live(const Account& a, Json biomes = ALL_BIOMES) {
        DevAccount* acc = server->accounts().by_id(a.id);
        ASSERT_TRUE(acc);
        acc->progress["p"]["level"] = "main";
        acc->progress["p"]["biomes"] = std::move(biomes);
    }
    // A small game's row of the packaged coin-point file: [x, z, reach, biome].
    static Json landmark(const std::string& name) {
        auto file =
            engine::json_parse(engine::read_file(engine::data_path("data/coin_points.json")).value_or(""));
        const Json* marks = file ? engine::jobj(*file, "landmarks") : nullptr;
        // The row is copied out because marks points into the parsed file, which is gone when the
        // function returns. A missing file or name gives null, which callers check with
        // is_array().
        return marks ? marks->value(name, Json(nullptr)) : Json(nullptr);
    }
    void walk_to(ConnId id, const std::string& name) {
        Json l = landmark(name);
        ASSERT_TRUE(l.is_array()) << name;
        walk(id, l[0].get<double>(), l[1].get<double>());
    }
    static inline const Json ALL_BIOMES = {0, 1, 2, 3, 4, 5};

    engine::ManualClock clock{1000.0};
    fs::path dir;
    std::string admins;
    std::unique_ptr<DevServer> server;
    std::map<ConnId, std::vector<Json>> inbox;
    std::map<ConnId, int> closed;
    std::map<ConnId, std::pair<double, double>> at;  // where each connection last said it was
    // Ids are not reused, even after make_server(), so frames of an earlier connection cannot be
    // mistaken for those of a later one.
    ConnId next = 1;
    int64_t ct = 0;
};

const std::string SECRET_A = "secret-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string SECRET_B = "secret-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

TEST_F(DevServerRulesTest, WelcomeComesFirstWithTheWholeStateRecord) {
    Account a = sign_in(SECRET_A);
    ConnId c = join(a);
    ASSERT_FALSE(inbox[c].empty());
    // Reads the first frame by its index instead of through last(), because the order is part of
    // what is tested.
    const Json& w = inbox[c][0];
    EXPECT_EQ(w["t"], "w");
    for (const char* k :
         {"sid", "room", "name", "level", "proto", "econ", "st", "pos", "gifts", "cd", "players"})
        EXPECT_TRUE(w.contains(k)) << k;
    for (const char* k : {"magnet", "bag_tier", "hat", "shoes", "shirt", "pants", "own", "money", "pets",
                          "chests", "total", "rebirths", "tokens", "biomes", "bag"})
        EXPECT_TRUE(w["st"].contains(k)) << k;
    EXPECT_EQ(w["level"], "tutorial");
    EXPECT_EQ(w["pos"], (Json{0.0, 10.0}));  // the tutorial level's spawn
}

TEST_F(DevServerRulesTest, ClaimsAreJudgedBySpotRangeLifeRateAndCapacity) {
    Account a = sign_in(SECRET_A);
    ConnId c = join(a);
    walk(c, 0, 0);  // from the spawn: the walk also fills the pull budget to its burst of three
    // bare hands: 2 m of range plus the server's slack
    struct Case {
        int64_t spot;
        const char* why;
    };
    // Every claim gets a new number, and the server answers with pairs of that number and 1 for
    // taken or 0 for refused.
    int64_t seq = 0;
    for (const Case& k :
         std::vector<Case>{{-1, "no such spot"}, {43, "past the tutorial's 43 spots"}, {23, "10 m away"}}) {
        // A braced list that starts with a number becomes a JSON array, so p is a list of [spot,
        // number] pairs.
        send(c, Json{{"t", "u"}, {"p", {{k.spot, ++seq}}}});
        EXPECT_EQ(snapshot(c), (Json{{seq, 0}})) << k.why;
    }
    // one pull a second with a small burst: four at once are too many
    send(c, Json{{"t", "u"}, {"p", {{1, seq + 1}, {2, seq + 2}, {3, seq + 3}, {4, seq + 4}}}});
    EXPECT_EQ(snapshot(c), (Json{{seq + 1, 1}, {seq + 2, 1}, {seq + 3, 1}, {seq + 4, 0}}));
    seq += 4;
    EXPECT_EQ(last(c, "s")["b"], (Json{3, 3.0}));
    // a pulled coin rests for the tutorial's 6 s
    clock.advance(3.0);
    // Spot 1 has rested about 3 s of its 6 and is refused. Spot 5, sent in the same frame, is
    // accepted, which shows that the pull budget had refilled and was not the cause.
    send(c, Json{{"t", "u"}, {"p", {{1, seq + 1}, {5, seq + 2}}}});
    EXPECT_EQ(snapshot(c), (Json{{seq + 1, 0}, {seq + 2, 1}}));
    seq += 2;
    // back after its rest; a silver coin counts its own value
    clock.advance(6.0);
    send(c, Json{{"t", "u"}, {"p", {{0, seq + 1}, {1, seq + 2}}}});
    EXPECT_EQ(snapshot(c), (Json{{seq + 1, 1}, {seq + 2, 1}}));
    seq += 2;
    // Three more coins (spots 5, 0 and 1) took the bag from 3 to 8, so the first number measures
    // the room used, not how many coins were picked up.
    EXPECT_EQ(last(c, "s")["b"], (Json{8, 8.0}));

    // a full backpack takes no coin
    make_admin(a);
    ConnId c2 = join(a);  // roles are read when a connection opens
    // Opening a second connection for an account closes the first one with 4002.
    EXPECT_EQ(closed[c], 4002);
    server->ws_closed(c);
    walk(c2, 0, 0);
    send(c2, Json{{"t", "adm"}, {"op", "fill"}});
    // The wait rules out the other reasons for a refusal: the pull budget is full again, and spot
    // 4 is not resting because its earlier claim was refused. Only the bag, at its capacity of 10,
    // is left.
    clock.advance(10.0);
    send(c2, Json{{"t", "u"}, {"p", {{4, ++seq}}}});
    EXPECT_EQ(snapshot(c2), (Json{{seq, 0}}));
    EXPECT_EQ(last(c2, "s")["b"][0], 10);
}

TEST_F(DevServerRulesTest, OnlyAChangeOfStateIsToldAndStored) {
    Account a = sign_in(SECRET_A);
    make_admin(a);
    ConnId c = join(a);
    // This is the server's own record, not a copy, so the checks below see what play stores while
    // the connection is still open.
    DevAccount* acc = server->accounts().by_id(a.id);
    ASSERT_TRUE(acc);
    walk(c, 0, 0);
    send(c, Json{{"t", "pi"}, {"c", 5}});
    send(c, Json{{"t", "d"}});  // nothing to sell
    EXPECT_EQ(count(c, "st"), 0u);
    // a claim fills the backpack: the snapshot tells it, the store keeps it
    send(c, Json{{"t", "u"}, {"p", {{1, 1}}}});
    EXPECT_EQ(snapshot(c), (Json{{1, 1}}));
    EXPECT_EQ(count(c, "st"), 0u);
    EXPECT_EQ(engine::jget(engine::jget(acc->progress, "p"), "bag")->at(0), 1);
    // an action that changes the state is told once
    send(c, Json{{"t", "adm"}, {"op", "money"}, {"amount", 500.0}});
    send(c, Json{{"t", "b"}, {"id", "magnet"}, {"tier", 0}});
    // One frame for the granted money and one for the purchase.
    EXPECT_EQ(count(c, "st"), 2u);
    EXPECT_EQ(last(c, "st")["st"]["magnet"], 0);
    EXPECT_EQ(engine::jget(engine::jget(acc->progress, "p"), "magnet")->get<int>(), 0);
    send(c, Json{{"t", "b"}, {"id", "magnet"}, {"tier", 0}});  // owned already: refused
    EXPECT_EQ(count(c, "st"), 2u);
}

TEST_F(DevServerRulesTest, SnapshotsCarryTheOtherPlayersRowsAndTakenCoinsAsJsonWritesThem) {
    std::map<ConnId, std::vector<std::string>> raw;
    // Keeps the fixture's callback and calls it from the new one, so the inboxes still fill while
    // raw collects the exact text.
    auto parse = server->send_text;
    server->send_text = [&raw, parse](ConnId id, std::string text) {
        raw[id].push_back(text);
        parse(id, std::move(text));
    };
    ConnId c1 = join(sign_in(SECRET_A)), c2 = join(sign_in(SECRET_B));
    // Read before the first snapshot() call, which throws away the welcome of c1.
    const Json sid1 = last(c1, "w")["sid"], sid2 = last(c2, "w")["sid"];
    walk(c1, 0, 0);
    walk(c2, 1, 2);
    send(c1, Json{{"t", "u"}, {"p", {{1, 1}}}});
    // Drops the welcomes and whatever else the setup caused, so that the next tick leaves exactly
    // one raw frame for each connection.
    raw.clear();
    EXPECT_EQ(snapshot(c1), (Json{{1, 1}}));
    const Json s1 = last(c1, "s"), s2 = last(c2, "s");
    ASSERT_EQ(s1["p"].size(), 1u);  // the other one's row only: [sid, x, z, yaw, ct, h]
    EXPECT_EQ(s1["p"][0][0], sid2);
    EXPECT_DOUBLE_EQ(s1["p"][0][1].get<double>(), 1.0);
    EXPECT_DOUBLE_EQ(s1["p"][0][2].get<double>(), 2.0);
    EXPECT_FALSE(s1.contains("L"));  // its own coin is not told back
    ASSERT_EQ(s2["p"].size(), 1u);
    EXPECT_EQ(s2["p"][0][0], sid1);
    EXPECT_EQ(s2["L"], (Json{{sid1, 1}}));
    // c2 claimed nothing, so its snapshot leaves the ack field out instead of sending an empty
    // list.
    EXPECT_FALSE(s2.contains("a"));
    for (ConnId c : {c1, c2}) {
        ASSERT_EQ(raw[c].size(), 1u);
        // Parsing the text and writing it again must give the same bytes. This catches spacing and
        // number formats that a comparison of parsed values would let through.
        EXPECT_EQ(raw[c][0], engine::json_dump(*engine::json_parse(raw[c][0])));
    }
    // nobody moved or took anything since: no snapshot at all
    raw.clear();
    // A null here could also mean a snapshot without acks; the empty raw map is what proves that
    // nothing was sent.
    EXPECT_TRUE(snapshot(c2).is_null());
    EXPECT_TRUE(raw.empty());
}

TEST_F(DevServerRulesTest, AdminMessagesNeedTheServersRole) {
    Account a = sign_in(SECRET_A);
    ConnId c = join(a);
    send(c, Json{{"t", "adm"}, {"op", "money"}, {"amount", 500.0}});
    EXPECT_EQ(count(c, "st"), 0u);
    // No state frame has arrived, so this reads the balance from the welcome.
    EXPECT_EQ(money(c), 0.0);
    // the client cannot name itself an administrator through its state
    send(c, Json{{"t", "adm"}, {"op", "money"}, {"amount", 500.0}, {"roles", {"admin"}}});
    EXPECT_EQ(money(c), 0.0);

    make_admin(a);
    ConnId c2 = join(a);
    server->ws_closed(c);
    send(c2, Json{{"t", "adm"}, {"op", "money"}, {"amount", 500.0}});
    EXPECT_EQ(money(c2), 500.0);
    // A huge negative amount is refused outright: the balance stays at 500 and is not cut to zero.
    send(c2, Json{{"t", "adm"}, {"op", "money"}, {"amount", -1e300}});
    EXPECT_EQ(money(c2), 500.0);
}

TEST_F(DevServerRulesTest, TeleportOnlyWithAFullBackpack) {
    Account a = sign_in(SECRET_A), b = sign_in(SECRET_B);
    make_admin(a);
    ConnId ca = join(a), cb = join(b);
    walk(ca, 1, 2);
    send(ca, Json{{"t", "tp"}});
    // A refusal carries the player's own position, so x and z are usable in either case, and the
    // other player hears nothing.
    EXPECT_EQ(last(ca, "tpr"), (Json{{"t", "tpr"}, {"ok", false}, {"x", 1.0}, {"z", 2.0}}));
    EXPECT_TRUE(last(cb, "tp").is_null());

    send(ca, Json{{"t", "adm"}, {"op", "fill"}});
    send(ca, Json{{"t", "tp"}});
    Json r = last(ca, "tpr");
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["z"], -5.0);  // the tutorial's sell pad
    Json seen = last(cb, "tp");
    ASSERT_FALSE(seen.is_null());
    EXPECT_EQ(seen["sid"], last(ca, "w")["sid"]);
    // standing on the pad, the sale goes through
    send(ca, Json{{"t", "d"}});
    // The sale works without a walk, so the teleport moved the player on the server too and not
    // just in the reply. A full bag of 10 brings 10.
    EXPECT_EQ(money(ca), 10.0);
}

TEST_F(DevServerRulesTest, RewardsFollowTheirCooldowns) {
    Account a = sign_in(SECRET_A);
    // Has to come before join(), since the level and the biomes are read when the connection
    // opens.
    live(a);
    ConnId c = join(a, "main");
    struct Case {
        const char* ask;
        const char* reply;
        const char* where;
    };
    for (const Case& k :
         std::vector<Case>{{"pb", "pbr", "piggy"}, {"rf", "rfr", "ram"}, {"om", "omr", "ore"}}) {
        walk_to(c, k.where);
        send(c, Json{{"t", k.ask}});
        Json r = last(c, k.reply);
        EXPECT_EQ(r["ok"], true) << k.ask;
        EXPECT_GT(engine::jreal(r, "amount", 0), 0) << k.ask;
        EXPECT_EQ(engine::jreal(r, "cd", 0), 1800.0) << k.ask;
        send(c, Json{{"t", k.ask}});
        r = last(c, k.reply);
        EXPECT_EQ(r["ok"], false) << k.ask;
        EXPECT_EQ(engine::jreal(r, "amount", -1), 0.0) << k.ask;
        // No time has passed since the payout, so nearly the whole half hour is left. The
        // remainder comes from clock arithmetic, hence the tolerance instead of an exact
        // comparison.
        EXPECT_NEAR(engine::jreal(r, "cd", 0), 1800.0, 1e-6) << k.ask;
    }
    // the festival chest stands far from the spawn: opened only near it
    walk(c, 0, 1.5);
    send(c, Json{{"t", "fc"}});
    EXPECT_EQ(last(c, "fr")["ok"], false);
    walk(c, -15, 38);
    send(c, Json{{"t", "fc"}});
    EXPECT_EQ(last(c, "fr")["ok"], true);
    EXPECT_GT(engine::jreal(last(c, "fr"), "cd", 0), 0);
}

TEST_F(DevServerRulesTest, SmallGamesPayOnlyAtTheirLandmarkInTheLiveWorldWithTheBiomeOpen) {
    struct Case {
        const char* why;
        bool past_tutorial;
        const char* zone;
        // Takes effect only together with past_tutorial, because live() writes the level and the
        // biomes in one go.
        bool biome_open;
        // Zero puts the player right on the edge of the reach, and a negative value means no walk
        // at all.
        double off;  // metres from the landmark's reach
        bool paid;
    };
    const std::vector<Case> cases = {
        {"at the tutorial's spawn", false, "tut", true, -1, false},
        {"at the landmark, but still in the tutorial", false, "main", true, 0, false},
        {"at the landmark, in the tutorial's room", true, "tut", true, 0, false},
        {"at the landmark, its biome locked", true, "main", false, 0, false},
        {"beyond its reach", true, "main", true, ClaimJudge::TOUCH_RANGE + 3.0, false},
        {"at the landmark", true, "main", true, 0, true},
    };
    struct Game_ {
        const char* ask;
        const char* reply;
        const char* where;
    };
    for (const Game_& k :
         std::vector<Game_>{{"pb", "pbr", "piggy"}, {"rf", "rfr", "ram"}, {"om", "omr", "ore"}})
        for (const Case& w : cases) {
            Json l = landmark(k.where);
            ASSERT_TRUE(l.is_array()) << k.where;
            const int biome = l[3].get<int>();
            // Biome 0 is unlocked in every row that calls live(), so a game placed there could not
            // be tested as locked.
            ASSERT_GT(biome, 0) << k.where;
            // The game and the row go into the secret, which gives each combination a new account:
            // no money or cooldown carries over from the one before.
            Account a = sign_in(std::string(SECRET_A) + k.ask + w.why);
            Json biomes = Json::array({0});
            if (w.biome_open) biomes.push_back(biome);
            if (w.past_tutorial) live(a, biomes);
            ConnId c = join(a, w.zone);
            // Walks to a point straight along x from the landmark. With off at TOUCH_RANGE + 3 it
            // ends 3 m past the reach and the server's allowance together.
            if (w.off >= 0) walk(c, l[0].get<double>() + l[2].get<double>() + w.off, l[1].get<double>());
            send(c, Json{{"t", k.ask}});
            Json r = last(c, k.reply);
            EXPECT_EQ(r["ok"], w.paid) << k.ask << ": " << w.why;
            EXPECT_EQ(money(c) > 0, w.paid) << k.ask << ": " << w.why;
            server->ws_closed(c);
        }
    // the bell rings only beside it, and a run pays only when it ends in the hall
    Account a = sign_in(SECRET_A);
    live(a, {0});
    ConnId c = join(a, "main");
    walk_to(c, "bell");
    send(c, Json{{"t", "bs"}});
    EXPECT_EQ(last(c, "bsr")["ok"], false) << "district locked";
    // Closing stores the connection's progress, so it has to happen before live() opens the
    // biomes; the other way round the old list would be written back.
    server->ws_closed(c);
    live(a);
    c = join(a, "main");
    send(c, Json{{"t", "bs"}});
    EXPECT_EQ(last(c, "bsr")["ok"], false) << "from the spawn";
    walk_to(c, "bell");
    send(c, Json{{"t", "bs"}});
    EXPECT_EQ(last(c, "bsr")["ok"], true);
    Json hall = landmark("bell_hall");
    walk(c, hall[0].get<double>(),
         hall[1].get<double>() + hall[2].get<double>() + ClaimJudge::TOUCH_RANGE + 3.0);
    send(c, Json{{"t", "be"}, {"n", 40}});
    EXPECT_EQ(last(c, "ber")["ok"], false) << "ended outside the hall";
    walk_to(c, "bell");
    // The refused end started no cooldown: a new run can follow at once, and ending it beside the
    // bell counts as inside the hall.
    send(c, Json{{"t", "bs"}});
    clock.advance(30.0);
    send(c, Json{{"t", "be"}, {"n", 40}});
    EXPECT_EQ(last(c, "ber")["ok"], true);
}

TEST_F(DevServerRulesTest, GiftsAreOpenedNearTheBoxWhenReady) {
    Account a = sign_in(SECRET_A);
    live(a);
    ConnId c = join(a, "main");
    send(c, Json{{"t", "g"}, {"id", 0}});
    // The cooldown of 0 shows that the box is ready and the distance alone is the reason for the
    // refusal.
    EXPECT_EQ(last(c, "gr"), (Json{{"t", "gr"}, {"id", 0}, {"ok", false}, {"amount", 0.0}, {"cd", 0.0}}));
    // one pose that claims the box from the spawn, 8 m away, is cut to the player's reach
    pose(c, 5, -4);  // beside gift 0, on the plaza arch
    send(c, Json{{"t", "g"}, {"id", 0}});
    EXPECT_EQ(last(c, "gr")["ok"], false);
    // walking there at running speed opens it
    at[c] = {0.0, 1.5};
    walk(c, 5, -4);
    send(c, Json{{"t", "g"}, {"id", 0}});
    Json r = last(c, "gr");
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(engine::jreal(r, "cd", 0), 1800.0);
    double paid = money(c);
    EXPECT_GT(paid, 0);
    send(c, Json{{"t", "g"}, {"id", 0}});
    EXPECT_EQ(last(c, "gr")["ok"], false);
    EXPECT_EQ(money(c), paid);
    // unknown boxes get no reply at all
    size_t before = count(c, "gr");
    // A negative id, one past the list, a string and null: each has to be dropped before it is
    // used as an index.
    for (Json id : {Json(-1), Json(999), Json("0"), Json(nullptr)}) send(c, Json{{"t", "g"}, {"id", id}});
    EXPECT_EQ(count(c, "gr"), before);
}

TEST_F(DevServerRulesTest, BellRunIsAskedOnceAndItsEndPaysOnlyAfterAStart) {
    Account a = sign_in(SECRET_A);
    live(a);
    ConnId c = join(a, "main");
    walk_to(c, "bell");
    send(c, Json{{"t", "be"}, {"n", 40}});
    EXPECT_EQ(last(c, "ber")["ok"], false);
    send(c, Json{{"t", "bs"}});
    EXPECT_EQ(last(c, "bsr")["ok"], true);
    send(c, Json{{"t", "bs"}});
    EXPECT_EQ(last(c, "bsr")["ok"], false);  // a run is on
    // a run whose end never came is over after its time and the grace
    clock.advance(45.0 + ClaimJudge::BELL_GRACE + 1.0);
    send(c, Json{{"t", "bs"}});
    EXPECT_EQ(last(c, "bsr")["ok"], true);
    clock.advance(10.0);
    // An impossible score does not void the run: the end is accepted and starts the cooldown of
    // 2700 s.
    send(c, Json{{"t", "be"}, {"n", 1000000}});
    Json r = last(c, "ber");
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(engine::jreal(r, "cd", 0), 2700.0);
    send(c, Json{{"t", "bs"}});
    EXPECT_EQ(last(c, "bsr")["ok"], false);
    EXPECT_GT(engine::jreal(last(c, "bsr"), "cd", 0), 0);
}

TEST_F(DevServerRulesTest, ChestsAreRefusedAtThePetCapAndNoBoughtPetIsLost) {
    Account a = sign_in(SECRET_A);
    Json pets = Json::array();
    // Fills the list to one below the cap, so that exactly one more pet fits.
    for (size_t i = 0; i + 1 < Game::MAX_PETS; ++i) pets.push_back({int(i) + 1, 0});
    DevAccount* acc = server->accounts().by_id(a.id);
    ASSERT_TRUE(acc);
    acc->progress["p"]["pets"] = pets;
    acc->progress["p"]["money"] = 1e9;
    // Reads the pets from the welcome, so a pet gained during play shows up only after the account
    // joins again.
    auto pets_of = [&](ConnId c) {
        return engine::jlen(engine::jarr(engine::jget(last(c, "w"), "st"), "pets"));
    };
    ConnId c = join(a);
    ASSERT_EQ(pets_of(c), Game::MAX_PETS - 1);
    send(c, Json{{"t", "bc"}, {"c", 0}, {"open", true}});
    ASSERT_FALSE(last(c, "ocr").is_null());  // the last free place
    const double paid = money(c);
    EXPECT_LT(paid, 1e9);
    send(c, Json{{"t", "bc"}, {"c", 0}, {"open", true}});
    // The second purchase gets no reply and costs nothing; a charge without a pet would show in
    // the balance.
    EXPECT_EQ(count(c, "ocr"), 1u);
    EXPECT_EQ(money(c), paid);
    // Joins without closing the old connection first: the pet and the payment must already be in
    // what the new welcome is built from.
    c = join(a);
    EXPECT_EQ(pets_of(c), Game::MAX_PETS);
    EXPECT_EQ(money(c), paid);
}

TEST_F(DevServerRulesTest, MalformedMessagesAreIgnored) {
    Account a = sign_in(SECRET_A);
    ConnId c = join(a);
    // With the welcome gone, any frame found after the loop is an answer to one of these messages.
    inbox[c].clear();
    for (const char* text : {"{",
                             "[1,2]",
                             "null",
                             R"({"t":5})",
                             R"({"t":"u","x":1})",
                             R"({"t":"u","p":[[1]]})",
                             R"({"t":"u","p":"x"})",
                             R"({"t":"b","id":"pet","tier":0})",
                             R"({"t":"b","id":"magnet"})",
                             R"({"t":"eq","id":"magnet","tier":"0"})",
                             R"({"t":"ub","b":1e300})",
                             R"({"t":"bc","c":-5})",
                             R"({"t":"oc","c":99})",
                             R"({"t":"ps","s":99,"u":1})",
                             R"({"t":"pe","u":77})",
                             R"({"t":"adm","op":"nuke"})",
                             R"({"t":"pf"})",
                             R"({"t":"em","e":999})",
                             R"({"t":"cz","s":"x"})",
                             R"({"t":"zz"})"})
        server->ws_message(c, text);
    EXPECT_TRUE(inbox[c].empty()) << inbox[c].front().dump();
    // Bad input is dropped without ending the connection.
    EXPECT_TRUE(closed.empty());
}

TEST_F(DevServerRulesTest, ReportsAreLimitedAndKept) {
    Account a = sign_in(SECRET_A), b = sign_in(SECRET_B);
    ConnId ca = join(a), cb = join(b);
    int64_t sid_b = last(cb, "w")["sid"];
    int64_t sid_a = last(ca, "w")["sid"];
    struct Case {
        int64_t sid;
        const char* reason;
        const char* err;
    };
    // The three refused reports come first. They do not count towards the limit, since MAX_REPORTS
    // accepted ones still follow before too_many_reports appears.
    std::vector<Case> cases = {
        {sid_b, "spam", "bad_reason"}, {sid_a, "name", "not_found"}, {999, "name", "not_found"}};
    for (int i = 0; i < PlayMessages::MAX_REPORTS; ++i) cases.push_back({sid_b, "cheating", ""});
    cases.push_back({sid_b, "other", "too_many_reports"});
    for (auto& k : cases) {
        send(ca, Json{{"t", "rp"}, {"sid", k.sid}, {"reason", k.reason}});
        Json r = last(ca, "rp");
        EXPECT_EQ(r["ok"], std::string(k.err).empty()) << k.reason;
        EXPECT_EQ(r["err"], k.err) << k.reason;
    }
    // a new connection of the same account does not start the count again
    ConnId ca2 = join(a);
    server->ws_closed(ca);
    send(ca2, Json{{"t", "rp"}, {"sid", sid_b}, {"reason", "name"}});
    EXPECT_EQ(last(ca2, "rp")["err"], "too_many_reports");
    // kept in the database, across a restart
    make_server();
    auto kept = server->accounts().reports();
    // Equal to the limit, so the refused reports were not stored.
    ASSERT_EQ(kept.size(), size_t(PlayMessages::MAX_REPORTS));
    // Stored under account ids, not the sids used in the message, because a sid changes with each
    // connection.
    EXPECT_EQ(kept[0].from, a.id);
    EXPECT_EQ(kept[0].about, b.id);
    EXPECT_EQ(kept[0].reason, "cheating");
}

TEST_F(DevServerRulesTest, BlocksPersistAndFollowTheBlockedPlayer) {
    Account a = sign_in(SECRET_A), b = sign_in(SECRET_B);
    ConnId ca = join(a), cb = join(b);
    int64_t sid_b = last(cb, "w")["sid"];
    send(ca, Json{{"t", "blk"}, {"sid", sid_b}, {"on", true}});
    EXPECT_EQ(last(ca, "bl")["sids"], (Json{sid_b}));
    // the blocked player comes back under a new connection id: the list follows it
    server->ws_closed(cb);
    ConnId cb2 = join(b);
    int64_t sid_b2 = last(cb2, "w")["sid"];
    // a sent nothing in between: the server sends the new list by itself when b joins.
    EXPECT_EQ(last(ca, "bl")["sids"], (Json{sid_b2}));
    // and it survives a restart of the server
    server->ws_closed(ca);
    server->ws_closed(cb2);
    make_server();
    // b joins first, so that b already has a sid for the list that a receives on joining.
    ConnId cb3 = join(b);
    ConnId ca3 = join(a);
    (void)cb3;
    EXPECT_EQ(last(ca3, "bl")["sids"], (Json{last(cb3, "w")["sid"]}));
    send(ca3, Json{{"t", "blk"}, {"sid", last(cb3, "w")["sid"]}, {"on", false}});
    EXPECT_EQ(last(ca3, "bl")["sids"], Json::array());
}

TEST_F(DevServerRulesTest, DeletionClosesPlayAndForgetsTheToken) {
    Account a = sign_in(SECRET_A);
    ConnId c = join(a);
    auto r = server->http({"DELETE", "/v1/me", "Bearer " + a.token, ""});
    EXPECT_EQ(r.status, 204);
    EXPECT_EQ(closed[c], 4001);
    server->ws_closed(c);
    EXPECT_EQ(server->http({"GET", "/v1/me", "Bearer " + a.token, ""}).status, 401);
    // The token is still well formed but its account is gone: the connection is closed with the
    // same code that ended the open one.
    ConnId again = join(a);
    EXPECT_EQ(closed[again], 4001);
    // the same device secret now makes a new account
    Account fresh = sign_in(SECRET_A);
    EXPECT_NE(fresh.id, a.id);
}

TEST_F(DevServerRulesTest, RestCallsAnswerAsTheClientExpects) {
    Account a = sign_in(SECRET_A);
    std::string bearer = "Bearer " + a.token;
    struct Case {
        std::string method, path, auth, body;
        int status;
        std::string error;
    };
    // The rows run in order on one account, and the checks after the loop depend on it: the custom
    // name is set first, then the reroll replaces the name on show.
    std::vector<Case> cases = {
        {"POST", "/v1/auth/guest", "", R"({"device_secret":"short"})", 400, "bad_secret"},
        {"POST", "/v1/auth/guest", "", "not json", 400, "bad_json"},
        {"GET", "/v1/me", "", "", 401, "unauthorized"},
        {"GET", "/v1/me", "Bearer forged", "", 401, "unauthorized"},
        {"POST", "/v1/me/name", bearer, R"({"use":"custom","name":"ab"})", 400, "name_length"},
        {"POST", "/v1/me/name", bearer, R"({"use":"custom","name":"bad<name>"})", 400, "name_chars"},
        {"POST", "/v1/me/name", bearer, R"({"use":"custom","name":"Good Name"})", 200, ""},
        {"POST", "/v1/me/name/reroll", bearer, "{}", 200, ""},
        {"POST", "/v1/me/avatar/reroll", bearer, "{}", 200, ""},
        {"POST", "/v1/auth/solana/challenge", bearer, "{}", 200, ""},
        {"POST", "/v1/auth/solana/verify", bearer, "{}", 400, "unavailable"},
        {"GET", "/v1/economy", "", "", 200, ""},
        {"GET", "/v1/nothing", bearer, "", 404, "not_found"},
    };
    for (auto& k : cases) {
        auto r = server->http({k.method, k.path, k.auth, k.body});
        EXPECT_EQ(r.status, k.status) << k.method << " " << k.path << " " << k.body;
        auto j = engine::json_parse(r.body);
        ASSERT_TRUE(j && j->is_object()) << k.path;
        // A reply without an error field reads as empty, so the successful rows also prove that no
        // error is reported.
        EXPECT_EQ(engine::jstr(*j, "error", ""), k.error) << k.path;
    }
    auto me = engine::json_parse(server->http({"GET", "/v1/me", bearer, ""}).body).value_or(Json());
    const Json& acc = me["account"];
    for (const char* k :
         {"id", "name", "name_source", "custom_name", "avatar", "identities", "country", "stats", "joined"})
        EXPECT_TRUE(acc.contains(k)) << k;
    EXPECT_NE(acc["name"], "Good Name");  // the reroll came after
    EXPECT_EQ(acc["custom_name"], "Good Name");
}

TEST_F(DevServerRulesTest, ARebirthFreesTheCoinsThatPlayerTookInTheRoom) {
    Account a = sign_in(SECRET_A);
    make_admin(a);
    ConnId c = join(a);
    walk(c, 0, 0);
    send(c, Json{{"t", "u"}, {"p", {{1, 1}}}});
    EXPECT_EQ(snapshot(c), (Json{{1, 1}}));
    // Long enough for another pull, at one a second, yet shorter than the coin's rest of 6 s, so
    // the refusal comes from the resting coin.
    clock.advance(1.5);
    send(c, Json{{"t", "u"}, {"p", {{1, 2}}}});
    EXPECT_EQ(snapshot(c), (Json{{2, 0}}));  // still resting
    // too poor: refused, and the coin stays taken
    send(c, Json{{"t", "rb"}});
    EXPECT_EQ(last(c, "rbr")["ok"], false);
    send(c, Json{{"t", "adm"}, {"op", "money"}, {"amount", 1e12}});
    send(c, Json{{"t", "rb"}});
    EXPECT_EQ(last(c, "rbr")["ok"], true);
    // The rebirth moves the player on the server. The new position is taken from the reply, or
    // walk() would start from the old one.
    at[c] = {engine::jreal(last(c, "rbr"), "x", 0), engine::jreal(last(c, "rbr"), "z", 0)};
    walk(c, 0, 0);
    clock.advance(1.5);
    send(c, Json{{"t", "u"}, {"p", {{1, 3}}}});
    EXPECT_EQ(snapshot(c), (Json{{3, 1}}));  // back at once for the reborn player
}

TEST_F(DevServerRulesTest, RewardRequestsTwiceOrFromAfarGainNothing) {
    // A player of the live world with every biome open, far from every box and small game.
    Account a = sign_in(SECRET_A), b = sign_in(SECRET_B);
    live(a);
    live(b);
    ConnId c = join(a, "main");
    walk(c, 60, 60);
    send(c, Json{{"t", "g"}, {"id", 0}});
    send(c, Json{{"t", "fc"}});
    send(c, Json{{"t", "be"}, {"n", 40}});  // an end without a start
    EXPECT_EQ(last(c, "gr")["ok"], false);
    EXPECT_EQ(last(c, "fr")["ok"], false);
    EXPECT_EQ(last(c, "ber")["ok"], false);
    for (const auto& [ask, reply] :
         {std::pair{"pb", "pbr"}, std::pair{"rf", "rfr"}, std::pair{"om", "omr"}}) {
        send(c, Json{{"t", ask}});
        EXPECT_EQ(last(c, reply)["ok"], false) << ask;
    }
    EXPECT_EQ(money(c), 0.0);
    // asked twice where it stands, a small game pays once
    walk_to(c, "piggy");
    send(c, Json{{"t", "pb"}});
    EXPECT_EQ(last(c, "pbr")["ok"], true);
    // The balance is noted right after the payout so that the repeated request can be compared
    // with it.
    const double once = money(c);
    EXPECT_GT(once, 0.0);
    send(c, Json{{"t", "pb"}});
    EXPECT_EQ(last(c, "pbr")["ok"], false);
    EXPECT_EQ(money(c), once);
    // a run's score above what its time allows is cut down: 40 after 2 s pays as 4 does
    ConnId d = join(b, "main");
    for (ConnId id : {c, d}) walk_to(id, "bell");
    // Two accounts are needed because a paid run puts its player on cooldown. Both start and end
    // at the same clock time, so the claimed scores are the only difference between the runs.
    for (auto [id, n] : {std::pair{c, 40}, std::pair{d, 4}}) send(id, Json{{"t", "bs"}});
    clock.advance(2.0);
    for (auto [id, n] : {std::pair{c, 40}, std::pair{d, 4}}) send(id, Json{{"t", "be"}, {"n", n}});
    EXPECT_EQ(last(c, "ber")["ok"], true);
    // The defaults differ, 0 and -1, so two replies that lack an amount cannot pass as equal.
    EXPECT_EQ(engine::jreal(last(c, "ber"), "amount", 0), engine::jreal(last(d, "ber"), "amount", -1));
}

}  // namespace
