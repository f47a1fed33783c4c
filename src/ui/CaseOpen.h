// The full-screen chest opening of the play scene: it waits for the chest's result, spins a strip of pet
// cards under a gold marker for six seconds until the won pet stops under it (a tick and a short
// vibration per passing card), then reveals the pet and offers EQUIP, BUY ANOTHER and CLOSE.
#pragma once

#include <vector>

#include "engine/core/Random.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Control.h"
#include "engine/ui/Widgets.h"

class Hud;
class PetCard;
class Marker;

class CaseOpen : public engine::Control {
public:
    static constexpr float CARD_W = 120.0f, CARD_H = 150.0f;
    static constexpr float STEP = 128.0f;
    static constexpr int COUNT = 52;
    static constexpr int WIN_AT = 44;
    static constexpr double SPIN_SEC = 6.0;
    static constexpr double WAIT_MAX = 6.0;

    CaseOpen();

    Hud* hud = nullptr;
    int chest = -1;
    int won_pet = -1, won_uid = -1;
    bool waiting = false;
    double wait_timer = 0.0;
    bool spinning = false;
    double progress = 0.0;
    float start_x = 0.0f, end_x = 0.0f;
    int last_index = -1;
    int ticks = 0;  // card positions that passed the marker (ticks played), for the whole run
    // Draws the filler cards and the stopping point: visual only, apart from the game's own generator.
    engine::Rng rng{0x5eedca5e};

    // Opens one owned chest of kind c; buys one and opens it.
    void open(int c);
    void buy_and_open(int c);

    // The widgets.
    engine::ColorRect* dim = nullptr;
    engine::Label* title = nullptr;
    engine::Control* strip = nullptr;
    engine::Control* track = nullptr;
    Marker* marker = nullptr;
    engine::VBox* result_box = nullptr;
    engine::Label* name_label = nullptr;
    engine::Label* stats_label = nullptr;
    engine::Button* equip_btn = nullptr;
    engine::Button* buy_btn = nullptr;
    engine::Button* close_btn = nullptr;
    std::vector<PetCard*> cards;

    // The result of a chest opening (Game.chest_opened).
    void _on_result(int c, int pet, int uid);
    void _request(int c);
    void _end_wait();
    void _build_strip();
    void _layout();
    void _reveal();
    void _close();
    // The card position under the marker for a track offset.
    int _index_at(float offset) const;

    void process(double dt) override;
    void enter_tree() override;

private:
    bool _chest_ok(int c) const;
    void _set_buy_label();
    glm::vec2 _viewport() const;
    glm::vec2 _laid_for{0.0f};
};
