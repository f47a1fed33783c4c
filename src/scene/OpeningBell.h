// The opening bell's rule: a ring by landing beside it starts a bull run (offline at once, online once the
// server agrees); tokens drop onto the hall's floor and are grabbed for points; the score (never below 0)
// becomes money at the end. The scene places the tokens and plays the effects.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "scene/Landing.h"

class OpeningBell {
public:
    static constexpr double FALL = 0.55, LIFE = 7.0, EVERY = 0.42;
    static constexpr int MAX = 26;
    static constexpr float FALL_H = 7.2f, GRAB_R = 1.4f, GRAB_ABOVE = 2.0f;
    struct Kind {
        int points;
        const char* col;
        float hover;
    };
    static const Kind KINDS[3];

    bool on = false;
    double left = 0.0;
    int score = 0;
    bool asked = false;
    double spawn_t = 0.0;
    double label_t = 0.0;
    float swing = 0.0f;
    double swing_t = 0.0;
    Landing landing;

    // What a ring does besides swinging the bell.
    enum class Ring { SWING, START, ASK };
    Ring ring(double wait, bool offline, bool online);
    void start(double secs);
    // A drop may happen this frame (the interval restarts even when the drop point then fails).
    bool may_drop(double delta, int in_play);
    static int kind_for(double roll);
    // Adds the kind's points, never going below 0; returns the points.
    int grab(int kind);
    static glm::vec3 token_pos(glm::vec3 land, double t);
    static bool grabs(glm::vec3 land, double t, glm::vec3 player, bool test);
    // A lost start reply must not leave the bell asking for the rest of the scene.
    void forget_request() { asked = false; }

    static int whole(double v, int def);
    std::string label(double wait) const;
    std::string card_title() const;
    std::string card_sub(int target) const;
    std::string post_text(int target) const;
};
