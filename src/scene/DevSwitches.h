// The developer switches of the play scene: QUILLORY_... variables that put the game into a known
// state, open a screen at start or start one of the self-tests. A switch counts as set when its value
// is not empty; read() parses every value once, in the form its switch takes. A production build
// reads none of them (engine::dev_env is empty there).
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Main;

struct DevSwitches {
    using Getter = std::function<std::optional<std::string>(std::string_view)>;

    // --- value forms; nullopt when the text does not have the form ---
    static std::optional<int> whole(std::string_view s);
    static std::optional<double> real(std::string_view s);
    // Two or more numbers joined by commas.
    static std::optional<std::vector<double>> numbers(std::string_view s);
    // Legs joined by ";", each "x,z"; a leg without that form is skipped.
    static std::vector<glm::vec2> legs(std::string_view s);

    // --- read when the scene is made ---
    bool trace = false;
    double zoom = 1.0;  // never below 1

    // --- state and start (step 15, applied in this order) ---
    std::optional<glm::vec2> start;  // offline
    std::optional<int> magnet;       // offline
    bool unlock = false;             // offline
    std::optional<int> bag_tier;     // offline
    bool bag_full = false;           // offline
    std::optional<double> teleport;  // offline, seconds
    std::optional<double> money;     // offline
    bool gate = false;
    std::optional<glm::ivec2> pet_slot;  // slot, uid
    std::optional<double> back_to_menu;  // seconds
    std::optional<std::string> menu;     // "", "admin" or "options"

    // --- interface ---
    std::optional<int> emote, emote_wheel, emote_drag, chest;
    bool rebirth_ask = false, profile = false;
    std::optional<std::string> inv;
    std::optional<int> pet_view;
    std::optional<std::string> icon_sheet, icon_kind;

    // --- self-tests ---
    bool hold_jump = false, step = false, mine = false, climb = false, tower = false, scroll = false;
    std::vector<glm::vec2> walk;
    bool piggy = false, rebirth = false, fest = false, gift = false, tut = false, bell = false;
    std::optional<double> ram, bell_secs;
    bool ram_back = false;
    std::optional<std::string> ore;  // "" or "view"
    bool reset = false, after_reset = false;

    // Every switch through get (engine::dev_env by default). Offline-only switches are read here too;
    // apply() leaves them inert online.
    static DevSwitches read(const Getter& get);
    static DevSwitches read();

    // The switches that act at once, in their stated order (offline ones only when offline), then the
    // delayed ones and the self-tests as timers of the scene.
    void apply(Main& m) const;
};
