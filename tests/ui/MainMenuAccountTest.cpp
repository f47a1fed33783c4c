// The account screens with a scripted server: name rules and error words, the not-signed-in states, a new
// avatar, deletion, the wallet link with its error words and merge, and replies that come too late.
#include <fstream>

#include "MainMenuFixture.h"
#include "engine/core/Cfg.h"
#include "services/WalletPlugin.h"
#include "ui/AvatarFace.h"

using namespace menutest;

namespace {

// Helpers for a menu whose server is scripted: requests wait in http until a test answers them, so
// the state between a press and its reply can be checked too.
class MenuAccount : public MenuFixture {
protected:
    // The frame after the sign-in lets the menu take over the account before a test looks at its
    // labels.
    void signed_in_menu(Json account = Json{{"name", "Ann"}, {"avatar", 7}}) {
        start();
        sign_in(account);
        frame();
    }
    // Searches from the newest request back, so it finds the latest name sent. It returns an empty
    // text if none was sent and "?" if the body has no name; the body has to be valid JSON, as the
    // parse result is dereferenced unchecked.
    std::string sent_name() const {
        for (auto it = http.history.rbegin(); it != http.history.rend(); ++it)
            if (it->url.ends_with("/me/name"))
                return engine::jstr(*engine::json_parse(it->body), "name", "?");
        return "";
    }
    // The screen is opened first because opening EDIT fills the field with the current name and
    // would overwrite the typed text.
    void type_and_save(const std::string& text) {
        menu()->_open("edit");
        menu()->name_field->set_text(text);
        menu()->_save_name();
    }
};

TEST_F(MenuAccount, NamesAreTrimmedAndShortOrUnchangedOnesNeverSent) {
    signed_in_menu();
    MainMenu* m = menu();
    struct Case {
        const char* typed;
        const char* status;
        bool good;
        const char* sent;  // nullptr: no request
    };
    // Length is checked after trimming: "  ab" followed by a tab leaves two characters and is
    // refused. It counts characters, not bytes, so the last row passes with three characters in
    // six bytes. A trimmed name equal to the current one is a friendly message, not an error, and
    // sends nothing.
    for (Case c :
         {Case{"ab", "Use 3 to 20 letters or numbers.", false, nullptr},
          Case{"   a b   ", "Use 3 to 20 letters or numbers.", false, nullptr},  // "a b": 3 code points
          Case{"  ab\t", "Use 3 to 20 letters or numbers.", false, nullptr},
          Case{"  Ann ", "That's already your name!", true, nullptr},
          Case{" Zoe  ", "Saving...", true, "Zoe"},
          Case{"\xc3\xa9\xc3\xa9\xc3\xa9", "Saving...", true, "\xc3\xa9\xc3\xa9\xc3\xa9"}}) {
        size_t before = http.history.size();
        type_and_save(c.typed);
        bool three = std::string(c.typed) == "   a b   ";
        if (three) {
            // Blanks inside count: "a b" has three characters and goes out.
            EXPECT_EQ(m->name_status->text, "Saving...");
            EXPECT_EQ(sent_name(), "a b");
            http.respond(0);
            continue;
        }
        EXPECT_EQ(m->name_status->text, c.status) << c.typed;
        EXPECT_EQ(m->name_status->color, c.good ? MainMenu::C_GOOD : MainMenu::C_BAD) << c.typed;
        if (c.sent) {
            ASSERT_EQ(http.history.size(), before + 1) << c.typed;
            EXPECT_EQ(sent_name(), c.sent);
            EXPECT_TRUE(m->save_button->disabled);
            // Status 0 means that no answer came. Replying here keeps this row's request from
            // piling up in front of the next row's.
            http.respond(0);
        } else {
            EXPECT_EQ(http.history.size(), before) << c.typed;
        }
    }
    // The field itself takes at most 20 characters.
    m->name_field->set_text("abcdefghijklmnopqrstuvwxyz");
    // 26 letters go in and the first 20 stay, so a name over the upper limit can't be typed at
    // all.
    EXPECT_EQ(m->name_field->text(), "abcdefghijklmnopqrst");
}

TEST_F(MenuAccount, ServerErrorWordsBecomeTheirTextsAndSuccessShowsTheNewName) {
    signed_in_menu();
    MainMenu* m = menu();
    struct Case {
        int status;
        Json body;
        const char* text;
    };
    // Only known error words have their own text. An unknown word, a 500 without a word and a
    // request that got no answer (status 0, null body) all fall back to the same sentence, so text
    // from the server never reaches the label.
    for (Case c :
         {Case{400, Json{{"error", "name_length"}}, "Use 3 to 20 letters or numbers."},
          Case{400, Json{{"error", "name_chars"}}, "Only letters, numbers, spaces and . _ - please."},
          Case{400, Json{{"error", "name_not_allowed"}}, "That name isn't allowed. Try another one!"},
          Case{400, Json{{"error", "<b>weird</b>"}}, "Couldn't reach the server. Try again."},
          Case{500, Json::object(), "Couldn't reach the server. Try again."},
          Case{0, Json(), "Couldn't reach the server. Try again."}}) {
        // A refused name leaves the account as Ann, so Bobby still counts as a change and is sent
        // again in each round.
        type_and_save("Bobby");
        // The PROFILE refresh asked on opening EDIT waits behind nothing: the name request is last.
        while (http.front() && !http.front()->url.ends_with("/me/name")) http.respond(0);
        answer("POST", "/me/name", c.status, c.body);
        EXPECT_EQ(m->name_status->text, c.text);
        EXPECT_EQ(m->name_status->color, MainMenu::C_BAD);
        // The button was disabled while the request was out; after a failure the player must be
        // able to try again.
        EXPECT_FALSE(m->save_button->disabled);
    }
    // Failed attempts are counted as well: six rows, six events. The success below adds one more,
    // with ok set to true.
    EXPECT_EQ(events("name_change"), 6);
    type_and_save("Bobby");
    while (http.front() && !http.front()->url.ends_with("/me/name")) http.respond(0);
    answer("POST", "/me/name", 200, Json{{"name", "Bobby"}});
    // The new name has to reach both the chip and the profile screen, which are checked after a
    // frame.
    frame();
    EXPECT_EQ(m->name_status->text, "Saved!");
    EXPECT_EQ(m->chip_name->text, "Bobby");
    EXPECT_EQ(m->profile_name->text, "Bobby");
    const Json* ev = last_event("name_change");
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->at("properties").at("ok"), true);
}

TEST_F(MenuAccount, NotSignedInTheScreensShowTheirWaitingStates) {
    // Set before start(), because the wallet part is built together with the menu, and this test
    // needs its button.
    engine::set_env("QUILLORY_FAKE_WALLET", "1");
    start();  // the guest sign-in is never answered
    MainMenu* m = menu();
    EXPECT_EQ(m->chip_name->text, "Connecting...");
    EXPECT_TRUE(m->save_button->disabled);
    EXPECT_TRUE(m->avatar_button->disabled);
    EXPECT_FALSE(m->name_field->editable);
    m->_open("profile");
    EXPECT_EQ(m->stat_values[0]->text, "0");
    EXPECT_EQ(m->stat_values[1]->text, "0");
    EXPECT_EQ(m->stat_values[2]->text, "0");
    // Even without an account or any progress one biome counts as reached, so this line starts at
    // 1 while the others start at 0.
    EXPECT_EQ(m->stat_values[3]->text, "1 / " + std::to_string(game().BIOMES.size()));
    EXPECT_EQ(m->since->text, "");
    ASSERT_NE(m->wallet_button, nullptr);
    EXPECT_TRUE(m->wallet_button->disabled);
    m->_open("delete");
    // Counted after the screen is open, so that only a request caused by the press could change
    // it. The press is still recorded as an event although nothing is sent.
    size_t before = http.history.size();
    press("DELETE");
    EXPECT_EQ(m->delete_status->text, "You're offline - try again later.");
    EXPECT_EQ(http.history.size(), before);
    EXPECT_EQ(events("profile_delete"), 1);
}

TEST_F(MenuAccount, OfflineTheChipSaysOffline) {
    engine::set_env("QUILLORY_OFFLINE", "1");
    start();
    EXPECT_EQ(menu()->chip_name->text, "Offline");
    EXPECT_TRUE(menu()->save_button->disabled);
    EXPECT_EQ(menu()->wallet_box, nullptr);  // no wallet app on this machine
}

TEST_F(MenuAccount, OfflineTheProfileShowsTheSavedProgress) {
    engine::set_env("QUILLORY_OFFLINE", "1");
    {
        // The inner block closes the stream, so the file is completely written before start()
        // loads it.
        std::ofstream save(dir / "save_v2.cfg");
        save << "[p]\ntotal = 10.0\nrebirths = 2\npets = [[1, 0], [2, 0]]\nbiomes = [0, 1]\nlevel = "
                "\"main\"\n";
    }
    start();
    // Stops here if the save wasn't read; otherwise the labels below would fail without showing
    // the cause.
    ASSERT_EQ(game().total, 10.0);
    MainMenu* m = menu();
    m->_open("profile");
    EXPECT_EQ(m->stat_values[0]->text, "10");
    EXPECT_EQ(m->stat_values[1]->text, "2");
    // Pets and biomes are counted by the length of their saved lists: two pets of the same kind
    // are 2.
    EXPECT_EQ(m->stat_values[2]->text, "2");
    EXPECT_EQ(m->stat_values[3]->text, "2 / " + std::to_string(game().BIOMES.size()));
}

TEST_F(MenuAccount, ProfileShowsTheRecordsNumbersAndSinceLine) {
    // 2025-03-14 UTC.
    signed_in_menu(Json{{"name", "Ann"},
                        {"avatar", 7},
                        {"joined", 1741910400},
                        {"name_source", "skr"},
                        {"custom_name", nullptr},
                        {"stats", {{"total", 12345}, {"rebirths", 2}, {"pets", 5}, {"biomes", 3}}}});
    MainMenu* m = menu();
    m->_open("profile");
    // These numbers come from the account record, not from the local game, which has made no such
    // progress in this test.
    EXPECT_EQ(m->stat_values[0]->text, Game::fmt(12345));
    EXPECT_EQ(m->stat_values[1]->text, "2");
    EXPECT_EQ(m->stat_values[2]->text, "5");
    EXPECT_EQ(m->stat_values[3]->text, "3 / " + std::to_string(game().BIOMES.size()));
    EXPECT_EQ(m->since->text, "Playing since Mar 2025   .skr name");
    // A null custom name counts as none: EDIT shows the display name.
    m->_open("edit");
    EXPECT_EQ(m->name_field->text(), "Ann");
    // The line is made of two independent parts. A joined time of 0 or one that isn't a number
    // drops the date but keeps the name source, and neither may throw.
    EXPECT_EQ(MainMenu::_since_text(Json{{"joined", 0}}), "");
    EXPECT_EQ(MainMenu::_since_text(Json{{"joined", "soon"}, {"name_source", "skr"}}), ".skr name");
    // Stats of the wrong type are treated as an empty object, so the callers can look up keys
    // without checking.
    EXPECT_EQ(MainMenu::_stats(Json{{"stats", "lots"}}), Json::object());
}

// The shown name and the chosen one can differ, and what the player edits is the chosen one.
TEST_F(MenuAccount, EditShowsTheCustomNameWhenThereIsOne) {
    signed_in_menu(Json{{"name", "Ann the Great"}, {"custom_name", "Annie"}});
    menu()->_open("edit");
    EXPECT_EQ(menu()->name_field->text(), "Annie");
}

TEST_F(MenuAccount, NewAvatarRedrawsTheFacesOrSaysTheServerWasNotReached) {
    signed_in_menu();
    MainMenu* m = menu();
    m->_open("edit");
    http.respond(0);  // nothing pending but be safe
    m->_reroll_avatar();
    // Disabled until the reply arrives, so a second press can't ask for another avatar meanwhile.
    // Both kinds of reply must end this state; the failure text goes to the name screen's status
    // label.
    EXPECT_TRUE(m->avatar_button->disabled);
    EXPECT_EQ(events("avatar_reroll"), 1);
    answer("POST", "/me/avatar/reroll", 500, Json::object());
    EXPECT_FALSE(m->avatar_button->disabled);
    EXPECT_EQ(m->name_status->text, "Couldn't reach the server. Try again.");
    m->_reroll_avatar();
    answer("POST", "/me/avatar/reroll", 200, Json{{"avatar", 42}});
    frame();
    EXPECT_EQ(net().avatar(), 42);
    // All the faces are redrawn from the same seed, so none may keep the old one after the reply.
    for (engine::Control* f : m->faces) EXPECT_EQ(dynamic_cast<AvatarFace*>(f)->seed, 42);
}

TEST_F(MenuAccount, DeletingFlushesEventsRemovesTheLookAndReloadsTheMenu) {
    signed_in_menu();
    // A saved look to be removed: the file must survive a failed deletion and disappear after a
    // successful one.
    engine::write_atomic(user(Game::LOOK_PATH), "[look]\nhat=1\n");
    ASSERT_TRUE(fs::exists(user(Game::LOOK_PATH)));
    MainMenu* m = menu();
    engine::Weak<MainMenu> first(m);
    m->_open("delete");
    // The count is taken before the press because the waiting events must be uploaded at the press
    // itself, not when the server has replied.
    size_t uploads = analytics_http->history.size();
    press("DELETE");
    EXPECT_EQ(analytics_http->history.size(), uploads + 1);  // started at once
    EXPECT_TRUE(m->delete_button->disabled);
    // A failure first.
    answer("DELETE", "/me", 500, Json::object());
    EXPECT_EQ(m->delete_status->text, "Couldn't delete it - check your connection and try again.");
    EXPECT_FALSE(m->delete_button->disabled);
    EXPECT_TRUE(fs::exists(user(Game::LOOK_PATH)));
    press("DELETE");
    // 204 carries no body, so success must be read from the status alone.
    answer("DELETE", "/me", 204, Json());
    EXPECT_EQ(m->delete_status->text, "Profile deleted. Starting fresh!");
    EXPECT_EQ(m->delete_status->color, MainMenu::C_GOOD);
    EXPECT_FALSE(fs::exists(user(Game::LOOK_PATH)));
    frame();
    EXPECT_EQ(m->chip_name->text, "Connecting...");  // signing in again as a new guest
    // The reload is delayed so that the message can be read: after 1.1 seconds the old menu is
    // still there, and by 1.3 it has been replaced.
    run(1.1);
    EXPECT_TRUE(first);
    run(0.2);
    // From here on m points to a destroyed menu. The weak reference tells that it is gone, and the
    // remaining checks use the host and the counter.
    EXPECT_FALSE(first);  // the whole menu was rebuilt
    EXPECT_EQ(menus_made, 2);
    EXPECT_EQ(host->scene_name(), MainMenu::SCENE);
}

// Adds a wallet whose app side is played by the test. A link runs in a fixed order: press,
// challenge reply, the plugin's status, then the verify reply. A test may stop or fail it at any
// of these steps.
class MenuWallet : public MenuAccount {
protected:
    // A wallet with a scripted plugin answers the sign-in that Net asks for.
    struct Plugin : WalletPlugin {
        // What the wallet polls: 0 while the player hasn't decided, 1 once signed, 2 when backed
        // out.
        int status = 0;
        void clearStateFullReset() override {}
        void clearState() override {}
        void setAuthToken(const std::string&) override {}
        void connectWalletSiws(int, const std::string&, const std::string&, const std::string&,
                               const std::string&, const std::string&) override {}
        int getSiwsStatus() override { return status; }
        // 32 bytes for the key and 64 for the signature below are the Ed25519 sizes that Solana
        // uses. The contents don't matter, because the server's verdict is scripted.
        std::string getSiwsPublicKey() override { return std::string(32, '\x07'); }
        std::string getConnectedKeyBase58() override { return ""; }
        std::string getSiwsSignature() override { return std::string(64, '\x01'); }
        std::string getSiwsSignedMessage() override { return "msg"; }
        std::string getSiwsAccountLabel() override { return "Phantom"; }
        void connectWallet(int, const std::string&, const std::string&, const std::string&) override {}
        std::string getConnectedKey() override { return ""; }
        std::string getAuthToken() override { return ""; }
        int getConnectionStatus() override { return 0; }
        void signAndSendTransaction(const std::string&) override {}
        int getSignAndSendStatus() override { return 0; }
        std::string getSignAndSendResult() override { return ""; }
    };
    void SetUp() override {
        MenuAccount::SetUp();
        engine::set_env("QUILLORY_FAKE_WALLET", "1");
    }
    // The wallet is released before the base fixture is taken down. As a plain member it would
    // otherwise live on until the destructor, after the loop it is registered with may have gone.
    void TearDown() override {
        test_wallet.reset();
        MenuAccount::TearDown();
    }
    // Call it once the menu has started, as it uses the running loop and Net. The wallet owns the
    // plugin; the raw pointer is kept just to change its status and is valid as long as
    // test_wallet is.
    void with_plugin() {
        auto p = std::make_unique<Plugin>();
        plugin = p.get();
        test_wallet = std::make_unique<Wallet>(std::move(p), true, false);
        // The wallet notices a new plugin status only when it is processed, so a test must let
        // time pass after setting one.
        loop->on_process(test_wallet.get(), [this](double dt) { test_wallet->process(dt); });
        net().set_wallet_sign_in([this](const std::string& st, std::function<void(const Json&)> cb) {
            test_wallet->sign_in(st, std::move(cb));
        });
    }
    // The server's first reply of a link; its statement is what the wallet is then asked to sign.
    void challenge() {
        answer("POST", "/auth/solana/challenge", 200, Json{{"code", "c1"}, {"statement", "Sign"}});
    }
    std::unique_ptr<Wallet> test_wallet;
    Plugin* plugin = nullptr;
};

TEST_F(MenuWallet, OnThisDesktopTheWalletAnswersUnavailable) {
    signed_in_menu();
    MainMenu* m = menu();
    ASSERT_NE(m->wallet_box, nullptr);
    EXPECT_EQ(m->wallet_button->text, "CONNECT WALLET");
    EXPECT_FALSE(m->wallet_button->disabled);
    m->wallet_button->pressed.emit();
    EXPECT_TRUE(m->wallet_button->disabled);
    EXPECT_EQ(m->wallet_status->text, "Check your wallet...");
    // No frames are needed after this reply: without a plugin the refusal comes at once, and the
    // button is free again.
    challenge();
    EXPECT_EQ(m->wallet_status->text, "No wallet app found.");
    EXPECT_EQ(m->wallet_status->color, MainMenu::C_BAD);
    EXPECT_TRUE(m->wallet_status->visible);
    EXPECT_FALSE(m->wallet_button->disabled);
    EXPECT_EQ(engine::jstr(last_event("wallet_connect")->at("properties"), "error", ""), "unavailable");
}

TEST_F(MenuWallet, ErrorWordsOfTheLinkBecomeTheirTexts) {
    signed_in_menu();
    with_plugin();
    MainMenu* m = menu();
    // The script plays everything that happens after the press, so the loop below can check all
    // the endings in the same way.
    struct Case {
        std::function<void()> script;
        const char* text;
    };
    std::vector<Case> cases = {
        {[this] { answer("POST", "/auth/solana/challenge", 500, Json::object()); },
         "Couldn't reach the server. Try again."},
        {[this] {
             challenge();
             plugin->status = 2;  // the player backed out in the wallet app
             frame();
             frame();
             run(0.3);
         },
         "Wallet sign-in was cancelled."},
        {[this] {
             // Signing works here and the server refuses afterwards. 409 has its own text without
             // any error word, while the 400 in the next case falls back to the general one.
             challenge();
             plugin->status = 1;
             run(0.3);
             answer("POST", "/auth/solana/verify", 409, Json::object());
         },
         "This wallet belongs to another profile."},
        {[this] {
             challenge();
             plugin->status = 1;
             run(0.3);
             answer("POST", "/auth/solana/verify", 400, Json{{"error", "bad_signature"}});
         },
         "Couldn't sign in with the wallet. Try again."},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Reset first, or a 1 or 2 left by the case before could settle the new sign-in before its
        // script has set the outcome.
        plugin->status = 0;
        m->wallet_button->pressed.emit();
        cases[i].script();
        EXPECT_EQ(m->wallet_status->text, cases[i].text) << i;
        EXPECT_EQ(m->wallet_status->color, MainMenu::C_BAD) << i;
        EXPECT_FALSE(m->wallet_button->disabled) << i;
    }
    EXPECT_EQ(events("wallet_connect"), 4);
}

TEST_F(MenuWallet, ALinkThatMergesReloadsTheMenuWithTheOtherProfile) {
    signed_in_menu();
    with_plugin();
    engine::write_atomic(user(Game::LOOK_PATH), "[look]\nhat=1\n");
    MainMenu* m = menu();
    engine::Weak<MainMenu> first(m);
    m->wallet_button->pressed.emit();
    challenge();
    plugin->status = 1;
    // Gives the wallet time to poll the status and the verify request time to go out, so that
    // there is something to answer.
    run(0.3);
    // A merge means the player now continues as another profile under a new token, so the account
    // is fetched again before the menu reports success.
    answer("POST", "/auth/solana/verify", 200, Json{{"token", "tok-2"}, {"merged", true}});
    answer("GET", "/me", 200,
           Json{{"account",
                 {{"name", "Old Me"}, {"identities", {{{"provider", "solana"}, {"display", "7xKp..Q2"}}}}}}});
    EXPECT_EQ(m->wallet_status->text, "Wallet connected! Loading your profile...");
    EXPECT_EQ(m->wallet_status->color, MainMenu::C_GOOD);
    // The fetched account lists a solana identity, which is why the button now offers a refresh
    // instead of a connection.
    EXPECT_EQ(m->wallet_button->text, "REFRESH WALLET");
    // The saved look belonged to the profile just left, so it must not dress the merged one.
    EXPECT_FALSE(fs::exists(user(Game::LOOK_PATH)));
    const Json* ev = last_event("wallet_connect");
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->at("properties").at("merged"), true);
    // Longer than the reload delay. m is dangling afterwards, so the new menu is fetched through
    // menu().
    run(1.3);
    EXPECT_FALSE(first);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->chip_name->text, "Old Me");
}

TEST_F(MenuAccount, RepliesAfterTheMenuWasRebuiltTouchNothingOfTheOldOne) {
    engine::set_env("QUILLORY_FAKE_WALLET", "1");
    signed_in_menu();
    MainMenu* m = menu();
    type_and_save("Carla");
    while (http.front() && !http.front()->url.ends_with("/me/name")) http.respond(0);
    ASSERT_EQ(waiting("/me/name"), 1);
    // Together with the name, this leaves a reroll, a deletion and a wallet challenge open at the
    // same time, one for each kind of late reply.
    m->_reroll_avatar();
    m->_open("delete");
    m->delete_button->pressed.emit();
    m->wallet_button->pressed.emit();
    engine::Weak<MainMenu> old(m);
    host->reload_scene();
    frame();
    ASSERT_FALSE(old);
    MainMenu* fresh = menu();
    engine::Weak<MainMenu> fresh_alive(fresh);
    // Every reply now lands after its menu is gone.
    while (http.front()) {
        // Copied, because the request may be removed from the queue when it is answered. The
        // replies are chosen to do visible work: a name error would write to a label, and a
        // challenge would carry the link on.
        const std::string url = http.front()->url;
        if (url.ends_with("/me/name"))
            http.respond(400, R"({"error":"name_chars"})");
        else if (url.ends_with("/auth/solana/challenge"))
            http.respond(200, R"({"code":"c","statement":"s"})");
        else
            http.respond(500, "{}");
    }
    frame();
    // The new menu must not show an error for a request it never made. The events are still
    // recorded once each, since they don't depend on the menu being alive.
    EXPECT_EQ(fresh->name_status->text, "");
    EXPECT_EQ(events("name_change"), 1);
    EXPECT_EQ(events("wallet_connect"), 1);
    // Well past the delay after which a deletion or a merge reloads, so a timer left by the old
    // menu would have fired. The two menus are the first one and the one from reload_scene().
    run(2.0);
    EXPECT_TRUE(fresh_alive);  // no stray reload either
    EXPECT_EQ(menus_made, 2);
}

}  // namespace

namespace {

// Markup tags, printf directives and non-ASCII bytes must come out exactly as they came in, so the
// name may never be used as a format string or parsed as rich text. The negative avatar has to be
// accepted as well.
TEST_F(MenuAccount, WhateverNameTheServerSendsIsShownAsItsOwnText) {
    const std::string odd = "[b]<i>%s%n\xe2\x80\xae";
    signed_in_menu(Json{{"name", odd}, {"avatar", -5}});
    EXPECT_EQ(menu()->chip_name->text, odd);
    EXPECT_EQ(menu()->profile_name->text, odd);
    menu()->_fit_chip();
    // The chip's width is capped whatever the name is; the extra 0.5 allows for rounding in the
    // layout.
    EXPECT_LE(menu()->chip->size().x, 82 + menu()->_chip_max + 26 + 0.5f);
}

}  // namespace
