/*
 * Holds the state and arithmetic of a bull run, with no access to the scene. ring() either starts
 * a run or marks a request as pending, and start() resets the score and timers. may_drop() then
 * paces the tokens, kind_for() chooses their kind, and token_pos() and grabs() share FALL so that
 * a token can be taken only once it has landed.
 */
#include "scene/OpeningBell.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "scene/Countdown.h"

const OpeningBell::Kind OpeningBell::KINDS[3] = {
    {1, "2fe07a", 1.05f}, {3, "ffcf3a", 1.25f}, {-3, "ff4a5a", 1.05f}};

OpeningBell::Ring OpeningBell::ring(double wait, bool offline, bool online) {
    swing = 1.0f;
    swing_t = 0.0;
    // The bell swings on every landing, but a running run, a pending request or a cooldown stops
    // it from starting another.
    if (on || asked || wait > 0) return Ring::SWING;
    if (offline) {
        start(0);
        return Ring::START;
    }
    if (!online) return Ring::SWING;
    asked = true;
    return Ring::ASK;
}

void OpeningBell::start(double secs) {
    on = true;
    // Zero, negative and non-finite lengths fall back to 45 s; the offline start passes 0 to get
    // this.
    left = secs > 0 && std::isfinite(secs) ? secs : 45.0;
    score = 0;
    spawn_t = 0.0;
    label_t = 0.0;
}

bool OpeningBell::may_drop(double delta, int in_play) {
    spawn_t -= delta;
    // Nothing drops in the last second of a run or while MAX tokens are in play.
    if (left > 1.0 && spawn_t <= 0 && in_play < MAX) {
        spawn_t = EVERY;
        return true;
    }
    return false;
}

int OpeningBell::kind_for(double roll) {
    // Of evenly spread rolls, 22% give kind 2, which costs points, 10% give kind 1 and 68% give
    // kind 0.
    if (roll < 0.22) return 2;
    if (roll < 0.32) return 1;
    return 0;
}

int OpeningBell::grab(int kind) {
    int pts = KINDS[std::clamp(kind, 0, 2)].points;
    // With a score of 2, kind 2 gives max(0, 2 - 3) = 0, yet the returned value is still -3.
    score = std::max(0, score + pts);
    return pts;
}

glm::vec3 OpeningBell::token_pos(glm::vec3 land, double t) {
    if (t < FALL) {
        double k = t / FALL;
        // The fall speeds up like a real one: halfway through, k is 0.5 and the token is still
        // 0.75 * 7.2 = 5.4 m up.
        return land + glm::vec3(0, float((1.0 - k * k) * FALL_H), 0);
    }
    return land + glm::vec3(0, float(0.12 * std::sin(3.0 * t)), 0);
}

bool OpeningBell::grabs(glm::vec3 land, double t, glm::vec3 player, bool test) {
    if (t < FALL) return false;
    // Test mode skips the distance check but still waits for the landing.
    if (test) return true;
    float flat = glm::length(glm::vec2(player.x - land.x, player.z - land.z));
    return flat < GRAB_R && player.y < land.y + GRAB_ABOVE;
}

int OpeningBell::whole(double v, int def) {
    if (!std::isfinite(v)) return def;
    return Countdown::at_least_one(v);
}

std::string OpeningBell::label(double wait) const {
    if (on) return "OPENING BELL\nBULL RUN!";
    if (wait > 0) return "OPENING BELL\nRINGS AGAIN IN " + Countdown::ms(wait);
    return "OPENING BELL\nJUMP BY THE BELL TO RING IT!";
}

std::string OpeningBell::card_title() const {
    int s = Countdown::secs(std::max(0.0, left));
    return engine::strf("BULL RUN!  %d:%02d", s / 60, s % 60);
}

std::string OpeningBell::card_sub(int target) const {
    return engine::strf("Grab green stocks, dodge red bears:  %d / %d", score, target);
}

std::string OpeningBell::post_text(int target) const {
    int s = Countdown::secs(std::max(0.0, left));
    return engine::strf("BULL RUN %d:%02d\nSTOCKS %d/%d", s / 60, s % 60, score, target);
}
