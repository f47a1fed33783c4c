/*
 * Decides what the tutorial asks of the player next, from the money, the bag and what is owned.
 * missing_kind names the next item to buy, and _prompt turns that kind into text and, when a shop
 * is the target, an arrow direction. With nothing left to buy, _prompt counts collected coins
 * instead, from a starting total it stores in the Game object on first use.
 */
#include "scene/TutorialCoach.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "services/Game.h"

std::string TutorialCoach::missing_kind(const Game& g) {
    auto own = [&](const char* k) {
        // An absent entry counts as -1, not owned; tier 0 already counts as owned. The backpack is
        // asked for before the magnet.
        auto it = g.own_max.find(k);
        return it == g.own_max.end() ? -1 : it->second;
    };
    if (own("bag") < 0) return "bag";
    if (own("magnet") < 0) return "magnet";
    return "";
}

TutorialCoach::Prompt TutorialCoach::_prompt(Game& g, const std::string& open_shop, glm::vec2 player,
                                             const std::string& kind, const std::optional<Zone>& zone) {
    Prompt p;
    int need = g.TUTORIAL_COINS;
    if (kind.empty()) {
        if (g.tut_start < 0) g.tut_start = g.total;
        // Capped at the goal: with a start of 20, a total of 57.8 and 30 needed, 37 is shown as
        // 30.
        int got = int(std::min<double>(std::floor(g.total - g.tut_start), need));
        if (g.bag_full()) {
            p.title = "Take your coins to SELL";
            p.sub = engine::strf("Then collect more: %d / %d coins", got, need);
        } else {
            p.title = engine::strf("Collect %d coins with your magnet!", need);
            p.sub = engine::strf("%d / %d   -   it pulls coins in from a distance", got, need);
        }
        return p;
    }
    double cost = g.shop_cost(kind, 0);
    std::string name = g.shop_name(kind, 0);
    std::string what = kind == "bag" ? "a backpack" : "a magnet";
    if (g.money >= cost && open_shop == kind) {
        p.title = engine::strf("Buy the %s!", name.c_str());
        p.sub = "Tap the green price button.";
    } else if (g.money >= cost) {
        p.title = engine::strf("Go to the %s", zone ? zone->title.c_str() : "");
        p.sub = engine::strf("You have enough money for %s!", what.c_str());
        if (zone) {
            // The ground offset's second component becomes z. The arrow hides 0.3 m inside the
            // zone's edge: with a radius of 2 it shows beyond 1.7 m.
            glm::vec2 d = zone->pos - player;
            p.redirect = true;
            p.to = glm::vec3(d.x, 0.0f, d.y);
            p.show = glm::length(d) > zone->r - 0.3f;
        }
    } else if (g.bag_n > 0 && (g.bag_full() || g.money + g.sell_price(g.bag_v) >= cost)) {
        p.title = g.bag_n > 1 ? "Take your coins to SELL" : "Take the coin to SELL";
        p.sub = g.bag_tier < 0 ? "Your hands are full!" : "Coins turn into money there.";
    } else if (g.money <= 0 && g.bag_n <= 0 && kind == "bag") {
        p.title = "Walk into a coin to pick it up";
        p.sub = "Hold anywhere & drag to move. No magnet yet: you have to touch the coin!";
    } else {
        p.title = "Collect coins and sell them";
        p.sub = engine::strf("$%s for %s", Game::fmt(cost).c_str(), what.c_str());
    }
    return p;
}
