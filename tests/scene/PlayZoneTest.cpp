/*
 * Runs two of PlayZone's decisions about the connection through tables: the status line picked
 * from the connection state, and the plan made from a welcome message. The first is a static call.
 * The second also changes the object, because a welcome that stays on the level uses up
 * first_welcome while one that switches level keeps it for later.
 */
#include <gtest/gtest.h>

#include "scene/PlayZone.h"
#include "services/Net.h"

TEST(PlayZone, StatusLineByConnectionState) {
    struct Case {
        int status;
        bool online_mode, update;
        const char* text;
    };
    const Case cases[] = {
        {Net::ONLINE, true, false, ""},
        {Net::ONLINE, true, true, "Update available!"},
        {Net::REPLACED, true, false, "Playing on another device"},
        {Net::OUTDATED, true, false, "New version available - please update the game!"},
        {Net::AUTH, true, false, "Connecting..."},
        {Net::CONNECTING, true, false, "Connecting..."},
        {Net::IDLE, true, false, "Connecting..."},
        {Net::OFF, true, false, "Offline - reconnecting..."},
        {Net::OFF, false, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayZone::net_text(c.status, c.online_mode, c.update), c.text) << c.status;
}

TEST(PlayZone, WelcomePlan) {
    struct Case {
        const char* welcome_level;
        const char* level;
        std::optional<std::string> econ;
        std::optional<int64_t> proto;
        bool switches;
        const char* to;
        bool fetch, update;
    };
    // The loop passes "abc" and 3 as the client's own hash and protocol, so "new" with 4 sets both
    // fetch and update. The tutorial row has a new hash and protocol 9 but expects neither flag: a
    // level switch comes before them.
    const Case cases[] = {
        {"main", "main", std::string("abc"), 3, false, "", false, false},  // equal hash: no GET
        {"main", "main", std::string("new"), 4, false, "", true, true},    // newer protocol
        {"main", "main", std::nullopt, std::nullopt, false, "", false, false},
        {"tutorial", "main", std::string("new"), 9, true, "tutorial", false, false},
        {"main", "tutorial", std::nullopt, std::nullopt, true, "main", false, false},
        // a name this client reads as the level it plays never reloads
        {"meadow", "main", std::nullopt, std::nullopt, false, "", false, false},
        {"main", "meadow", std::nullopt, std::nullopt, false, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.welcome_level + std::string("/") + c.level);
        PlayZone pz;
        WelcomeMessage w;
        w.level = c.welcome_level;
        w.econ = c.econ;
        w.proto = c.proto;
        auto p = pz.plan_welcome(w, c.level, "abc", 3);
        EXPECT_EQ(p.switch_level, c.switches);
        EXPECT_EQ(p.level, c.to);
        EXPECT_EQ(p.fetch_economy, c.fetch);
        EXPECT_EQ(p.update_available, c.update);
        EXPECT_EQ(p.first, !c.switches);
        // After a switch the flag must survive, or the welcome on the new level would no longer
        // place the player.
        EXPECT_EQ(pz.first_welcome, c.switches);
    }
}

TEST(PlayZone, OnlyTheFirstWelcomePlacesThePlayer) {
    PlayZone pz;
    WelcomeMessage w;
    EXPECT_TRUE(pz.plan_welcome(w, "main", "", 1).first);
    EXPECT_FALSE(pz.plan_welcome(w, "main", "", 1).first);
}
