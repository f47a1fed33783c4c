/*
 * Checks the card that shows a player's profile and offers the report and block actions. A test
 * calls make() to start offline or on a fake connection, opens the card for a connection id, and
 * then plays the server by calling on_profile(), on_report() or on_blocks() with a message. What
 * the card wants to send is read back from the fake socket. Accepted reports live in static tables
 * shared by all cards, so they outlast a single card and have to be cleared for each test.
 */
#include "tests/ui/WindowTestSupport.h"
#include "ui/AvatarFace.h"
#include "ui/ProfileCard.h"

using engine::Json;

namespace {

class ProfileCardTest : public wintest::WindowEnv {
protected:
    // Called first in each test. The static report tables are emptied here, since marks from an
    // earlier test would otherwise turn the button to REPORTED.
    void make(bool online) {
        ProfileCard::reported.clear();
        ProfileCard::reported_accounts.clear();
        start(online);
        card = add(std::make_unique<ProfileCard>());
        frame();
    }
    // Returns the messages of one type and throws the others away, because take_sent() empties the
    // whole record. A second call sees only what was written in between.
    std::vector<Json> sent_of(const std::string& type) {
        std::vector<Json> out;
        for (auto& m : take_sent())
            if (m.value("t", "") == type) out.push_back(m);
        return out;
    }
    // Builds a profile reply as the server sends it. A null p stands for a player who is gone,
    // while an empty object is a profile with every field left at its default.
    Json profile(int64_t sid, Json p) { return Json{{"t", "pf"}, {"sid", sid}, {"p", std::move(p)}}; }
    ProfileCard* card = nullptr;
};

// Offline there is nobody else to show, so the id 42 is ignored and the card is filled from the
// local game.
TEST_F(ProfileCardTest, WithoutAConnectionEveryCardIsTheOwnCard) {
    make(false);
    Game& g = game();
    g.total = 12345;
    g.rebirths = 2;
    // -1 means that no magnet is owned, which the card shows as bare hands.
    g.magnet = -1;
    card->open(42);
    EXPECT_TRUE(card->mine());
    EXPECT_EQ(card->name_label->text, net().display_name());
    EXPECT_EQ(card->action_btn->text, "CHANGE OUTFIT");
    EXPECT_FALSE(card->block_btn->visible);
    EXPECT_EQ(card->stat_values[0]->text, Game::fmt(12345));
    EXPECT_EQ(card->stat_values[1]->text, "2");
    EXPECT_EQ(card->stat_values[3]->text, "1 / " + std::to_string(g.BIOMES.size()));
    EXPECT_EQ(card->stat_values[4]->text, "Bare hands");
    // CHANGE OUTFIT closes the card.
    card->action_btn->pressed.emit();
    EXPECT_FALSE(card->visible);
}

// Opening sends one profile request and shows placeholders, so no value of an earlier player or of
// the own game can be seen while waiting.
TEST_F(ProfileCardTest, AnotherPlayersCardWaitsForTheProfileThenFillsIn) {
    make(true);
    card->open(5);
    EXPECT_FALSE(card->mine());
    EXPECT_EQ(card->name_label->text, "...");
    EXPECT_EQ(card->face->seed, 0);
    for (auto* v : card->stat_values) EXPECT_EQ(v->text, "-");
    auto pf = sent_of("pf");
    ASSERT_EQ(pf.size(), 1u);
    EXPECT_EQ(pf[0]["sid"], 5);
    EXPECT_EQ(card->action_btn->text, "REPORT PLAYER");
    EXPECT_TRUE(card->block_btn->visible);
    // 1709251200 is 2024-03-01 00:00 UTC.
    card->on_profile(profile(5, {{"name", "Bob"},
                                 {"avatar", 99},
                                 {"joined", 1709251200},
                                 {"vip", true},
                                 {"magnet", 1},
                                 {"total", 2500000},
                                 {"rebirths", 3},
                                 {"pets", 4},
                                 {"biomes", 2}}));
    EXPECT_EQ(card->name_label->text, "Bob");
    EXPECT_EQ(card->face->seed, 99);
    EXPECT_EQ(card->sub_label->text, "Playing since Mar 2024");
    EXPECT_TRUE(card->badge->visible);
    EXPECT_EQ(card->stat_values[0]->text, Game::fmt(2500000));
    EXPECT_EQ(card->stat_values[2]->text, "4");
    EXPECT_EQ(card->stat_values[3]->text, "2 / " + std::to_string(game().BIOMES.size()));
    EXPECT_EQ(card->stat_values[4]->text, game().MAGNETS[1].name);
    // Defaults: no date, no badge, one biome, bare hands; a magnet past the table names the no-magnet row.
    card->on_profile(profile(5, Json::object()));
    EXPECT_EQ(card->sub_label->text, "");
    EXPECT_FALSE(card->badge->visible);
    EXPECT_EQ(card->stat_values[3]->text, "1 / " + std::to_string(game().BIOMES.size()));
    EXPECT_EQ(card->stat_values[4]->text, "Bare hands");
    card->on_profile(profile(5, {{"magnet", 999}}));
    EXPECT_EQ(card->stat_values[4]->text, game().NO_MAGNET.name);
}

// The own card need not wait: name and avatar come from the sign-in and the total from the local
// game. The request is still sent, and its reply then overrides them, here 10 by 20.
TEST_F(ProfileCardTest, OwnCardConnectedShowsLocalValuesThenTheServers) {
    make(true);
    game().total = 10;
    card->open(net().sid);
    EXPECT_TRUE(card->mine());
    EXPECT_EQ(card->name_label->text, "Ann");
    EXPECT_EQ(card->face->seed, 77);
    EXPECT_EQ(card->stat_values[0]->text, "10");
    EXPECT_FALSE(card->block_btn->visible);
    ASSERT_EQ(sent_of("pf").size(), 1u);
    card->on_profile(profile(net().sid, {{"name", "Ann"}, {"joined", 1709251200}, {"total", 20}}));
    EXPECT_EQ(card->sub_label->text, "That's you!   Playing since Mar 2024");
    EXPECT_EQ(card->stat_values[0]->text, "20");
}

// A reply counts only if the card is open and the ids match; one without an id is dropped too.
TEST_F(ProfileCardTest, RepliesForAnotherPlayerOrAClosedCardChangeNothing) {
    make(true);
    card->open(5);
    card->on_profile(profile(6, {{"name", "Eve"}}));
    card->on_profile(Json{{"t", "pf"}, {"p", {{"name", "NoSid"}}}});
    EXPECT_EQ(card->name_label->text, "...");
    card->close();
    card->on_profile(profile(5, {{"name", "Late"}}));
    EXPECT_EQ(card->name_label->text, "...");
    // An accepted report is still remembered while the card is hidden.
    card->on_report(Json{{"t", "rp"}, {"sid", 5}, {"ok", true}});
    EXPECT_TRUE(ProfileCard::reported[5]);
    EXPECT_TRUE(card->status->text.empty());
}

// The server answers with a null profile for someone who is no longer there, and neither reporting
// nor blocking makes sense then.
TEST_F(ProfileCardTest, APlayerWhoLeftHidesTheActions) {
    make(true);
    card->open(5);
    card->on_profile(profile(5, nullptr));
    EXPECT_EQ(card->status->text, "This player has left.");
    EXPECT_FALSE(card->action_btn->visible);
    EXPECT_FALSE(card->block_btn->visible);
    // The status line must still be showing after a frame has laid the card out.
    frame();
    EXPECT_TRUE(card->status->visible);
}

// The action button opens and closes the box of reasons; sending closes it as well. Only the
// server's answer marks the player as reported.
TEST_F(ProfileCardTest, ReportFlowFromTheBoxToReported) {
    make(true);
    card->open(5);
    // Drops the profile request made by open(), so that what follows starts from an empty record.
    take_sent();
    card->action_btn->pressed.emit();
    EXPECT_TRUE(card->report_box->visible);
    card->action_btn->pressed.emit();
    EXPECT_FALSE(card->report_box->visible);
    card->action_btn->pressed.emit();
    card->_send_report("cheating");
    auto rp = sent_of("rp");
    ASSERT_EQ(rp.size(), 1u);
    EXPECT_EQ(rp[0]["sid"], 5);
    EXPECT_EQ(rp[0]["reason"], "cheating");
    EXPECT_FALSE(card->report_box->visible);
    EXPECT_EQ(card->status->text, "Sending...");
    card->on_report(Json{{"t", "rp"}, {"sid", 5}, {"ok", true}});
    EXPECT_EQ(card->status->text, "Thanks! We'll take a look.");
    EXPECT_EQ(card->action_btn->text, "REPORTED");
    EXPECT_TRUE(card->action_btn->disabled);
    // Later openings, and another card of a later scene, keep it.
    card->close();
    card->open(5);
    EXPECT_EQ(card->action_btn->text, "REPORTED");
    // The tree owned the card, so the pointer must not be used after this. The new card can know
    // about the report only from the static table.
    tree.root()->remove_child(card);
    auto* again = add(std::make_unique<ProfileCard>());
    again->open(5);
    EXPECT_EQ(again->action_btn->text, "REPORTED");
}

// Each refusal leaves the player unmarked and the button ready for another try. Error codes
// without a line of their own, and a null one, fall back to the general message.
TEST_F(ProfileCardTest, RefusedReportsSayWhy) {
    make(true);
    struct Case {
        Json err;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"too_many_reports", "You've sent a lot of reports today - try again tomorrow."},
        {"not_found", "This player has left."},
        {"bad_reason", "Couldn't send the report - try again."},
        {nullptr, "Couldn't send the report - try again."},
    };
    card->open(5);
    for (const Case& c : cases) {
        card->on_report(Json{{"t", "rp"}, {"sid", 5}, {"ok", false}, {"err", c.err}});
        EXPECT_EQ(card->status->text, c.line);
        EXPECT_EQ(card->action_btn->text, "REPORT PLAYER");
    }
    EXPECT_TRUE(ProfileCard::reported.empty());
}

// The card is opened while connected and the connection is lost afterwards, so it shows another
// player and still offers both actions.
TEST_F(ProfileCardTest, OfflineReportAndBlockSendNothing) {
    make(true);
    card->open(5);
    drop_connection();
    take_sent();
    card->_send_report("name");
    EXPECT_EQ(card->status->text, "You're offline - try again later.");
    // Cleared so that the same message can only come from _block() the second time.
    card->status->text = "";
    card->_block();
    EXPECT_EQ(card->status->text, "You're offline - try again later.");
    EXPECT_TRUE(take_sent().empty());
}

// _block() works as a switch: it sends the opposite of what blocked_sids says about the open
// player.
TEST_F(ProfileCardTest, BlockSendsAndTheButtonFollowsTheServersList) {
    make(true);
    card->open(5);
    take_sent();
    card->_block();
    auto blk = sent_of("blk");
    ASSERT_EQ(blk.size(), 1u);
    EXPECT_EQ(blk[0]["on"], true);
    EXPECT_EQ(card->status->text, "Blocked: you won't see their name or emotes.");
    // The button changes only when the new list arrives.
    EXPECT_EQ(card->block_btn->text, "BLOCK PLAYER");
    // Stands in for the server's new list. With id 5 in it, the next _block() sends on = false.
    card->blocked_sids = {{5, true}};
    card->on_blocks();
    EXPECT_EQ(card->block_btn->text, "UNBLOCK");
    card->_block();
    blk = sent_of("blk");
    ASSERT_EQ(blk.size(), 1u);
    EXPECT_EQ(blk[0]["on"], false);
    EXPECT_EQ(card->status->text, "Unblocked.");
}

// A connection id can pass to another player, but an account id stays with its owner. Once a
// profile carries an id, the report is stored under that, and the table by connection id stays
// empty.
TEST_F(ProfileCardTest, ReportsAreRememberedByAccountWhenTheProfileNamesOne) {
    make(true);
    card->open(5);
    card->on_profile(profile(5, {{"name", "Bob"}, {"id", "acc-7"}}));
    card->_send_report("other");
    card->on_report(Json{{"t", "rp"}, {"sid", 5}, {"ok", true}});
    EXPECT_EQ(card->action_btn->text, "REPORTED");
    EXPECT_TRUE(ProfileCard::reported.empty());
    // Connection id 5 handed to someone else later: not marked.
    card->open(5);
    card->on_profile(profile(5, {{"name", "Cy"}, {"id", "acc-8"}}));
    EXPECT_EQ(card->action_btn->text, "REPORT PLAYER");
    // The same account on another connection id: marked once its profile arrives.
    card->open(9);
    card->on_profile(profile(9, {{"name", "Bob"}, {"id", "acc-7"}}));
    EXPECT_EQ(card->action_btn->text, "REPORTED");
}

// The card is scaled down, not cut off, when its smallest size does not fit the window.
TEST_F(ProfileCardTest, CardFitsSmallScreensAfterThePop) {
    make(false);
    // A base size of zero turns the fixed interface size off, so the viewport has the window's own
    // 400 x 500.
    ui.set_base_size(glm::vec2(0));
    ui.set_window_size({400, 500}, {400, 500});
    ASSERT_EQ(ui.viewport_size(), glm::vec2(400, 500));
    card->open(1);
    frame();
    EXPECT_TRUE(card->_pop);
    // 20 frames of 0.02 s are 0.4 s, enough for the opening animation to end; until then the scale
    // is not the final one.
    for (int i = 0; i < 20; ++i) frame(0.02);
    EXPECT_FALSE(card->_pop);
    const glm::vec2 cs = card->card->combined_min_size();
    const glm::vec2 vp = ui.viewport_size();
    // A margin of 12 px on each side leaves 376 x 476 for the card, and the tighter axis decides.
    // The scale never goes above 1, so a small card is not enlarged. The checks below use 11 px to
    // allow for rounding.
    const float k = std::min({1.0f, (vp.x - 24) / cs.x, (vp.y - 24) / cs.y});
    EXPECT_LT(k, 1.0f);
    EXPECT_FLOAT_EQ(card->card->scale.x, k);
    EXPECT_LE(card->card->offset_left + cs.x * k, vp.x - 11.0f);
    EXPECT_GE(card->card->offset_left, 11.0f);
}

}  // namespace
