/*
 * Runs the play scene without a window and checks its rules through game state, HUD, network
 * messages and scene requests. Most tests call start() and, when online, welcome(), which places
 * the player; after that deliver() hands over one server message and steps a frame. take_sent()
 * empties the list of written messages, so a test calls it once to drop earlier traffic and again
 * to read the span it measures. Time moves only with frame(), at 1/60 s a step unless told
 * otherwise, so frame counts here stand for exact durations.
 */
#include <SDL2/SDL_scancode.h>

#include <fstream>

#include "MainFixture.h"
#include "actors/Coin.h"
#include "actors/CoinField.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Log.h"
#include "engine/text/Label3D.h"
#include "tests/engine/ui/Events.h"
#include "ui/Hud.h"

using engine::Json;
using scenetest::MainFixture;

namespace {

// The list also holds coins that are not flying, so its size says nothing; tests count the active
// ones, often as a difference before and after an event.
int active_flyers(Main* m) {
    int n = 0;
    for (Coin* c : m->_flyers.coins) n += c->active ? 1 : 0;
    return n;
}
int shown_popups(Main* m) {
    int n = 0;
    for (auto* l : m->popups->labels) n += l->visible ? 1 : 0;
    return n;
}
}  // namespace

// A coin row needs two numbers and may carry a type as the third, while a gift row needs three
// numbers. Of the five coin rows [5], ["x", 1] and [null, 2] are dropped, leaving two; of the
// gifts [1, 2] is dropped. One bad row does not spoil the rest of the file.
TEST(MainPoints, RowsOfTwoItemsAreTypeZeroAndABrokenFileGivesNone) {
    std::string path = std::filesystem::temp_directory_path() / "scene_points_test.json";
    {
        // The inner block closes the stream, so the text is on disk before read_points opens the
        // file.
        std::ofstream f(path);
        f << R"({"points": [[1, 2], [3, 4, 2], [5], ["x", 1], [null, 2]], "gifts": [[1, 0.5, 2], [1, 2]]})";
    }
    Main::Points p = Main::read_points(path);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.coins.size(), 2u);
    EXPECT_EQ(p.coins[0].type, 0);
    EXPECT_EQ(p.coins[1].type, 2);
    EXPECT_EQ(p.coins[1].x, 3.0f);
    ASSERT_EQ(p.gifts.size(), 1u);
    EXPECT_EQ(p.gifts[0].y, 0.5f);
    {
        std::ofstream f(path);
        f << "{not json";
    }
    // Text that is not JSON clears ok and leaves the lists empty, and a file that does not exist
    // gives no coins either, so a caller gets an empty result in both cases.
    p = Main::read_points(path);
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.coins.empty());
    std::filesystem::remove(path);
    EXPECT_TRUE(Main::read_points(path).coins.empty());
}

TEST_F(MainFixture, OfflinePlayerIsPlacedAtOnceAndTheTutorialHasNoGifts) {
    start(false, "tutorial");
    frame();
    EXPECT_TRUE(main->tutorial);
    EXPECT_TRUE(main->_spawned);
    EXPECT_TRUE(main->player->visible);
    EXPECT_TRUE(main->gifts.empty());
    EXPECT_FALSE(main->camera.intro_running());  // never in the tutorial
    EXPECT_EQ(main->field->points.size(), main->world->coin_spots().size());
    EXPECT_TRUE(main->player->input_enabled);
}

// A switch counts as set when its value is not empty, whatever it says: skip "0" skips the flight
// just as "1" does. The intro switch wins over the skip, so skip "1" with intro "0" still flies.
TEST_F(MainFixture, TheIntroFlightFollowsTheSkipAndIntroSwitchesWhateverTheirValue) {
    start(false, "main", false);
    EXPECT_TRUE(main->camera.intro_running());  // the menu was shown
    struct Case {
        const char* skip;
        const char* intro;
        bool flies;
    };
    const Case cases[] = {{"0", "", false}, {"1", "", false}, {"", "", true}, {"1", "0", true}};
    for (const Case& c : cases) {
        engine::set_env("QUILLORY_SKIP_MENU", c.skip);
        engine::set_env("QUILLORY_DEV_INTRO", c.intro);
        // The scene is rebuilt after both switches are set, so each case decides about the flight
        // afresh. The pointer has to move to the new scene, as the old one has left the tree.
        tree.root()->remove_child(main);
        main = static_cast<Main*>(tree.root()->add_child(std::make_unique<Main>()));
        frame();
        EXPECT_EQ(main->camera.intro_running(), c.flies) << "skip=" << c.skip << " intro=" << c.intro;
    }
    // TearDown clears the skip switch but not this one, so it is removed here.
    engine::set_env("QUILLORY_DEV_INTRO", std::nullopt);
}

TEST_F(MainFixture, OnlinePlayerStaysHiddenAndFrozenUntilTheWelcome) {
    start(true);
    frames(3);
    EXPECT_FALSE(main->_spawned);
    EXPECT_FALSE(main->player->visible);
    EXPECT_FALSE(main->player->input_enabled);
    // A clear spot of the live world's plaza (its standing stones stand around (0, -2.5)).
    welcome({{"pos", {-4.0, 4.0}}, {"level", "main"}});
    EXPECT_TRUE(main->_spawned);
    EXPECT_TRUE(main->player->visible);
    EXPECT_NEAR(main->player->position.x, -4.0f, 1e-4f);
    EXPECT_NEAR(main->player->position.z, 4.0f, 1e-4f);
    frame();
    EXPECT_TRUE(main->player->input_enabled);
    // a reconnection's welcome keeps the player where it is
    welcome({{"pos", {40.0, 40.0}}});
    // The new position is 40 m out, so a second placement could not hide within the half metre of
    // tolerance.
    EXPECT_NEAR(main->player->position.x, -4.0f, 0.5f);
}

TEST_F(MainFixture, InputGateTable) {
    start(false);
    frame();
    struct Case {
        bool menu, spawned, intro, enabled;
    };
    // Input is on only when the menu is closed, the player is placed and no flight runs; each
    // later row breaks just one of the three.
    const Case cases[] = {{false, true, false, true},
                          {true, true, false, false},
                          {false, false, false, false},
                          {false, true, true, false}};
    for (const Case& c : cases) {
        main->hud->menu_open = c.menu;
        main->_spawned = c.spawned;
        // A flight time of 0 is the start of the intro and INTRO_SEC its end, so this one field
        // turns the flight on or off.
        main->camera.intro_t = c.intro ? 0.0 : Main::INTRO_SEC;
        // The scene works the gate out anew in its frame, so the fields must be written before
        // this step.
        frame();
        EXPECT_EQ(main->player->input_enabled, c.enabled) << c.menu << c.spawned << c.intro;
    }
}

TEST_F(MainFixture, HidingTheInterfaceByKeyAndThirdFinger) {
    start(false);
    frame();
    route(test_events::key(SDL_SCANCODE_H, true));
    EXPECT_TRUE(main->ui_hidden);
    EXPECT_FALSE(main->hud->visible);
    route(test_events::key(SDL_SCANCODE_H, true, true));  // a repeat does nothing
    EXPECT_TRUE(main->ui_hidden);
    route(test_events::key(SDL_SCANCODE_H, true));
    EXPECT_FALSE(main->ui_hidden);
    main->hud->open_menu();
    route(test_events::key(SDL_SCANCODE_H, true));  // not with the menu open
    EXPECT_FALSE(main->ui_hidden);
    route(test_events::touch(0, true, {300, 600}));
    route(test_events::touch(1, true, {360, 640}));
    route(test_events::touch(2, true, {420, 680}));  // the third finger does, menu or not
    EXPECT_TRUE(main->ui_hidden);
    // This call sets a state and does not toggle, so asking for hidden twice leaves the interface
    // hidden.
    main->set_ui_hidden(true);
    EXPECT_TRUE(main->ui_hidden);
}

TEST_F(MainFixture, BackToTheMenuStopsSoundsThenLeavesThenSwitches) {
    start(true);
    welcome();
    main->_to_main_menu();
    EXPECT_EQ(net().status, Net::ONLINE);  // one frame first
    EXPECT_TRUE(scene_requests.empty());
    frame();
    frame();
    EXPECT_NE(net().status, Net::ONLINE);
    // SetUp put a recorder in place of Main::change_scene, so the request is only noted and this
    // scene stays alive for the checks.
    ASSERT_EQ(scene_requests.size(), 1u);
    EXPECT_EQ(scene_requests[0], "scenes/menu");
}

TEST_F(MainFixture, ThirtyUnitsOnThePadSellOnceWithFourteenCoinsAndOnePopup) {
    start(false);
    frame();
    Game& g = game();
    g.bag_n = 30;
    g.bag_v = 30;
    double money = g.money;
    // The price is read before the sale, while the 30 units are still in the bag.
    double price = g.sell_price(30);
    main->player->teleport(glm::vec3(main->world->deposit_pos.x, 0, main->world->deposit_pos.y));
    frame();
    EXPECT_EQ(active_flyers(main), 14);
    EXPECT_EQ(shown_popups(main), 1);
    EXPECT_EQ(main->popups->labels[0]->text, "+" + Game::fmt(price));
    EXPECT_EQ(g.bag_n, 0);
    EXPECT_DOUBLE_EQ(g.money, money + price);
    // One more second on the pad must not pay again.
    frames(60);
    EXPECT_DOUBLE_EQ(g.money, money + price);
}

TEST_F(MainFixture, OnlineNoSecondSaleWhileTheFirstIsUnanswered) {
    start(true);
    welcome({{"pos", {0.0, 0.0}}, {"st", {{"bag", {30, 30}}}}});
    main->player->teleport(glm::vec3(main->world->deposit_pos.x, 0, main->world->deposit_pos.y));
    // Drops what was written up to the welcome, so the count below covers only the time on the
    // pad.
    take_sent();
    frames(150);  // 2.5 s on the pad
    auto sent = take_sent();
    EXPECT_EQ(sent_of(sent, "d").size(), 1u);
    // The server's answer empties the bag, so two more seconds on the pad have nothing to sell and
    // send no further "d".
    deliver({{"t", "st"}, {"st", {{"bag", {0, 0}}, {"money", 30}}}});
    EXPECT_EQ(game().bag_n, 0);
    frames(120);
    EXPECT_EQ(sent_of(take_sent(), "d").size(), 0u);
}

TEST_F(MainFixture, WelcomeEconomyAndProtocolRules) {
    start(true);
    // The same hash as in the welcome means the tables are current, so no economy request may
    // follow; the second welcome brings another hash and must cause one.
    game().econ_hash = "abc";
    // Requests made before the welcome, such as the sign-in, are left out by scanning from this
    // index.
    size_t before = http.history.size();
    welcome({{"econ", "abc"}, {"proto", game().PROTO + 1}});
    for (size_t i = before; i < http.history.size(); ++i)
        EXPECT_EQ(http.history[i].url.find("/economy"), std::string::npos);
    EXPECT_TRUE(game().update_available);
    EXPECT_EQ(main->_net_text(), "Update available!");
    welcome({{"econ", "new"}, {"proto", game().PROTO}});
    // The scan may start at the same index again, because the loop above found no economy request
    // up to the second welcome.
    bool asked = false;
    for (size_t i = before; i < http.history.size(); ++i)
        asked = asked || http.history[i].url.find("/economy") != std::string::npos;
    EXPECT_TRUE(asked);
    EXPECT_EQ(main->_net_text(), "");
}

TEST_F(MainFixture, TheWelcomeLineNamesTheAccount) {
    std::vector<std::string> lines;
    engine::set_log_sink([&](bool, const std::string& line) {
        if (line.rfind("[net] welcome", 0) == 0) lines.push_back(line);
    });
    start(true);
    // A welcome that names nobody keeps the account's name; one that names the player renames it.
    deliver({{"t", "w"}, {"sid", 12}, {"room", "main-1"}, {"st", Json::object()}});
    welcome({{"name", "Bea"}});
    // The sink writes into a local vector, so it is taken off before the first ASSERT, which could
    // leave the test early with the sink still set.
    engine::set_log_sink(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[net] welcome sid=12 name=Ann room=main-1 level=main");
    EXPECT_EQ(lines[1], "[net] welcome sid=12 name=Bea room=main-1 level=main");
}

TEST_F(MainFixture, WelcomeOfAnotherLevelSwitchesAndAppliesNothingElse) {
    start(true);
    welcome({{"level", "tutorial"}, {"pos", {9.0, 9.0}}, {"st", {{"money", 777}}}});
    // The position and the money belong to the other level's welcome, so neither reaches this
    // scene; only the switch starts.
    EXPECT_FALSE(main->_spawned);
    EXPECT_NE(game().money, 777);
    EXPECT_TRUE(main->_switching());
    frames(3);
    ASSERT_EQ(scene_requests.size(), 1u);
    // Both levels use the same scene path; which one gets built is carried by game().level.
    EXPECT_EQ(scene_requests[0], "scenes/main");
    EXPECT_EQ(game().level, "tutorial");
}

TEST_F(MainFixture, AWelcomeLevelThatNormalisesToThisOneNeverReloads) {
    start(true);
    // "meadow" is taken as "main", the level already running, so there is no switch and the rest
    // of the welcome applies, as the placed player shows.
    welcome({{"level", "meadow"}});
    frames(3);
    EXPECT_TRUE(scene_requests.empty());
    EXPECT_TRUE(main->_spawned);
}

TEST_F(MainFixture, PlayerInfoRowsOfEveryLength) {
    start(true);
    welcome();
    struct Case {
        Json row;
        bool added;
        float h;
        int bag;
        bool look;
    };
    Json base = {21, "Bo", 1.0, 2.0, 0.5, 1};
    // Appends to the six items of the base row, so five more values give a row of 11.
    auto with = [&](std::initializer_list<Json> more) {
        Json r = base;
        for (auto& v : more) r.push_back(v);
        return r;
    };
    // Six items are enough for a figure. The height comes from the seventh and is 0 without it,
    // and the bag index stays 0 in the rows shorter than 11.
    const std::vector<Case> cases = {
        {Json::array({21, "Bo", 1.0, 2.0, 0.5}), false, 0, 0, false},         // 5 items: refused
        {base, true, 0, 0, false},                                            // 6
        {with({0.7}), true, 0.7f, 0, false},                                  // 7
        {with({0.7, 1, 1, 1, 1}), true, 0.7f, 1, false},                      // 11: no look
        {with({0.7, 1, 1, 1, 1, 1}), true, 0.7f, 1, true},                    // 12
        {with({0.7, 1, 1, 1, 1, 1, Json::array({0})}), true, 0.7f, 1, true},  // 13 with pets
        {Json::array({21, "Bo", NAN, 2.0, 0.5, 1}), true, 0, 0, false},       // a bad number is not drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::json_dump(c.row));
        // The figure has to leave first: a join for an id already present changes nothing, so the
        // next row would go unread. In the first round the id is unknown and the message does
        // nothing.
        deliver({{"t", "l"}, {"sid", 21}});
        deliver({{"t", "j"}, {"p", c.row}});
        ASSERT_EQ(main->remotes.count(21), c.added ? 1u : 0u);
        if (!c.added) continue;
        Player* r = main->remotes[21];
        EXPECT_NEAR(r->position.y, c.h, 1e-4f);
        EXPECT_EQ(r->bag_idx, c.bag);
        // The row with NAN still adds a figure, but the bad number must not reach its position.
        EXPECT_TRUE(std::isfinite(r->position.x));
    }
    // a second join for the same id leaves the figure alone; the own id is never added
    Player* first = main->remotes[21];
    deliver({{"t", "j"}, {"p", with({0.0})}});
    EXPECT_EQ(main->remotes[21], first);
    deliver({{"t", "j"}, {"p", Json::array({12, "Me", 0.0, 0.0, 0.0, 0})}});
    EXPECT_EQ(main->remotes.count(12), 0u);
    deliver({{"t", "l"}, {"sid", 99}});  // unknown id: nothing
    EXPECT_EQ(main->remotes.size(), 1u);
}

TEST_F(MainFixture, PoseRowsAndCooldownKeysAreCheckedBeforeUse) {
    start(true);
    welcome({{"players", Json::array({Json::array({21, "Bo", 1.0, 2.0, 0.0, 0})})},
             {"cd", {{"0", 5.0}, {"-1", 5.0}, {"abc", 5.0}, {"99999999", 5.0}, {"1.5", 5.0}}}});
    // Of the cooldown keys only "0" names a spot; the negative, non-numeric, oversized and
    // fractional ones are passed over.
    EXPECT_FALSE(main->field->is_alive(0));
    if (main->field->points.size() > 1) {
        // Spot 1 would be gone if "1.5" were cut down to 1.
        EXPECT_TRUE(main->field->is_alive(1));
    }
    Player* r = main->remotes[21];
    size_t before = r->samples().size();
    deliver({{"t", "s"},
             {"p", Json::array({Json::array({21, 3.0, 4.0}), Json::array({21, "x", 4.0, 0.0, 1000}),
                                Json::array({21, 3.0, 4.0, 0.0, 1000}),
                                Json::array({77, 3.0, 4.0, 0.0, 1000})})}});
    // Four rows came and one counts: the first is too short, the second has text for a number and
    // the last names an unknown player.
    EXPECT_EQ(r->samples().size(), before + 1);
    deliver({{"t", "zz"}, {"sid", 21}});  // an unknown type is ignored
    // Spot numbers -3 and 1 << 30 lie outside the field, so they must be refused before they are
    // used as an index.
    deliver({{"t", "s"}, {"L", Json::array({Json::array({21, -3}), Json::array({21, 1 << 30})})}});
    EXPECT_EQ(active_flyers(main), 0);
}

TEST_F(MainFixture, RemoteVisibilityAndGhostPullsByDistance) {
    start(true);
    welcome({{"pos", {0.0, 0.0}}});
    struct Case {
        float d;
        bool shown, ghost;
    };
    // The figure is shown below 30 m, so 30.0 is already hidden. Its coin pulls are drawn at 23.0
    // but not at 24.5, where the figure itself is still visible, so that limit is the tighter one.
    const Case cases[] = {
        {30.0f, false, false}, {29.9f, true, false}, {24.5f, true, false}, {23.0f, true, true}};
    int sid = 30;
    for (const Case& c : cases) {
        // Each case takes a new id, since a second join for an old one would leave the figure at
        // its former distance.
        ++sid;
        deliver({{"t", "j"}, {"p", Json::array({sid, "R", c.d, 0.0, 0.0, 0})}});
        frame();
        Player* r = main->remotes[sid];
        EXPECT_EQ(r->shown, c.shown) << c.d;
        int before = active_flyers(main);
        bool spot_alive = main->field->is_alive(0);
        deliver({{"t", "s"}, {"L", Json::array({Json::array({sid, 0})})}});
        EXPECT_EQ(active_flyers(main) - before, c.ghost ? 1 : 0)
            << c.d << " me " << main->player->position.x << "," << main->player->position.z << " fig "
            << r->position.x << "," << r->position.z << " flyers " << main->_flyers.coins.size();
        EXPECT_EQ(main->field->is_alive(0), spot_alive);  // the own field keeps its coin
    }
}

TEST_F(MainFixture, ASecondLevelSwitchIsIgnored) {
    start(false, "tutorial");
    frame();
    main->_switch_level("main", true);
    main->_switch_level("tutorial", false);
    EXPECT_FALSE(main->_arrow->visible);
    frames(170);  // 2.83 s of the banner
    EXPECT_TRUE(scene_requests.empty());
    // Now 190 frames, or 3.17 s, have passed: the three seconds of celebration and the frames up
    // to the reload. The level is "main", so the second call changed nothing.
    frames(20);
    ASSERT_EQ(scene_requests.size(), 1u);
    EXPECT_EQ(game().level, "main");
}

TEST_F(MainFixture, OfflinePullsLandInTheBackpack) {
    start(false, "tutorial");
    frame();
    Game& g = game();
    int n = int(main->field->points.size());
    ASSERT_GT(n, 0);
    glm::vec3 at = main->field->world_pos(0);
    main->player->teleport(glm::vec3(at.x, 0, at.z));
    int bag = g.bag_n;
    // Two seconds give the coin under the player time to fly in and be counted, and are short
    // enough that its spot is still empty.
    frames(120);
    EXPECT_GT(g.bag_n, bag);
    EXPECT_FALSE(main->field->is_alive(0));
}

TEST_F(MainFixture, ALevelSwitchRebuildsTheSceneThroughTheHostAndNothingCallsTheOldOne) {
    Main::change_scene = nullptr;  // the real host this time
    engine::set_env("QUILLORY_OFFLINE", "1");
    engine::set_env("QUILLORY_LEVEL", "tutorial");
    engine::set_env("QUILLORY_DEV_FRESH", "1");
    engine::set_env("QUILLORY_SKIP_MENU", "1");
    // start() is not used here, because it would add a scene to the fixture's tree, while in this
    // test the host has to build and replace it.
    loop = std::make_unique<engine::MainLoop>(nullptr);
    Services::Options o;
    o.loop = loop.get();
    o.net_transport.http = &http;
    o.analytics_http = std::make_unique<engine::FakeHttpClient>();
    o.audio_device = false;
    services = std::make_unique<Services>(std::move(o));
    auto host = std::make_unique<engine::SceneHost>(*loop);
    host->register_scene(Main::SCENE_PATH, [] { return std::make_unique<Main>(); });
    int made = 0;
    // The interface must follow each new root, or it would go on working with the replaced scene;
    // the counter shows how many scenes were built.
    host->scene_changed.connect([&](engine::Node* root) {
        ui.set_root(root);
        ++made;
    });
    host->change_scene(Main::SCENE_PATH);
    frames(3);
    auto* first = dynamic_cast<Main*>(host->scene());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->tutorial);
    first->_teleport_fx(first->player->position);  // a light column still shrinking at the switch
    first->_coin_burst(first->player->position, 5, 2.0f);
    first->_switch_level("main", true);
    // 200 frames are 3.33 s, enough for the celebration, the frames up to the reload and the
    // rebuild. The pointer to the first scene must not be used after this.
    frames(200);
    EXPECT_EQ(made, 2);
    auto* second = dynamic_cast<Main*>(host->scene());
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->tutorial);
    EXPECT_FALSE(second->_switching());
    // Extra frames on the same loop, in which anything left over from the first scene would still
    // get its chance to run.
    frames(10);
    // The host works on the fixture's loop, so it goes before TearDown resets the services and the
    // loop.
    host.reset();
}

TEST_F(MainFixture, ANewEconomyGetsTheNewestStateAndTheOutfitOnlyOnceItsTablesArrive) {
    start(true);
    Game& g = game();
    g.outfit_dirty = true;  // changed while disconnected
    welcome({{"econ", "new-hash"}, {"st", {{"money", 10}}}});
    EXPECT_TRUE(sent_of(take_sent(), "cz").empty());  // not against the old tables
    // A newer state arrives while the tables are still awaited, and its 50 must win over the
    // welcome's 10.
    deliver({{"t", "st"}, {"st", {{"money", 50}}}});
    while (http.front() && http.front()->url.find("/economy") == std::string::npos) http.respond(404);
    // The loop above answered the requests queued ahead with 404, so the front is now the economy
    // request, or null if none was made.
    ASSERT_NE(http.front(), nullptr);
    std::string econ = engine::read_file(engine::data_path("data/economy.json")).value_or("");
    ASSERT_FALSE(econ.empty());
    http.respond(200, econ);
    frame();
    EXPECT_EQ(g.econ_hash, "new-hash");
    EXPECT_DOUBLE_EQ(g.money, 50);  // the newest record, not the welcome's
    // The outfit changed offline goes out exactly once, after the new tables are in.
    EXPECT_EQ(sent_of(take_sent(), "cz").size(), 1u);
}

TEST_F(MainFixture, PoseUpdatesOnlyWhenDueAndPingsEveryTwoSeconds) {
    start(true);
    welcome({{"pos", {0.0, 1.5}}});
    frames(60);  // the first update after the welcome reports the pose, then the player settles
    take_sent();
    frames(60);  // standing still for a second
    auto sent = take_sent();
    EXPECT_TRUE(sent_of(sent, "u").empty());
    main->player->model->rotation.y += 0.02f;  // a turn alone
    // Seven frames are about 0.12 s, long enough for one update to fall due but not for two.
    frames(7);
    sent = sent_of(take_sent(), "u");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].contains("y") && sent[0].contains("ct"));
    // "p" lists the waiting claims and is left out when there are none.
    EXPECT_FALSE(sent[0].contains("p"));
    // a claim waiting goes out with the next update even standing still, alone with "t"
    main->zone.pose.add_claim(3, 99);
    frames(7);
    sent = sent_of(take_sent(), "u");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].contains("x"));
    EXPECT_EQ(sent[0]["p"], Json::array({Json::array({3, 99})}));
    // 130 frames are 2.17 s, just over the two-second interval, so at least one ping must fall
    // inside.
    frames(130);
    EXPECT_GE(sent_of(take_sent(), "pi").size(), 1u);
}
