// The tutorial's coaching card: chosen every frame from the player's money, backpack and owned items,
// with the stall the guide arrow should point at when the next item is affordable.
#pragma once

#include <glm/glm.hpp>
#include <optional>
#include <string>

class Game;

class TutorialCoach {
public:
    struct Zone {
        glm::vec2 pos{0.0f};
        float r = 0.0f;
        std::string title;
    };
    struct Prompt {
        std::string title, sub;
        // Set when the arrow points at a stall instead of what the sell pad set: the direction from the
        // player and whether it shows.
        bool redirect = false;
        glm::vec3 to{0.0f};
        bool show = false;
    };
    // zone_of(kind) gives the stall of a kind (nullopt when the world has none); open_shop is the HUD's
    // open shop kind. The first time both items are owned, the tutorial count starts (Game.tut_start).
    template <class ZoneOf>
    static Prompt prompt(Game& g, const std::string& open_shop, glm::vec2 player, ZoneOf zone_of) {
        std::string kind = missing_kind(g);
        std::optional<Zone> z;
        if (!kind.empty()) z = zone_of(kind);
        return _prompt(g, open_shop, player, kind, z);
    }
    // "bag", then "magnet", then "" once both are owned.
    static std::string missing_kind(const Game& g);

private:
    static Prompt _prompt(Game& g, const std::string& open_shop, glm::vec2 player, const std::string& kind,
                          const std::optional<Zone>& zone);
};
