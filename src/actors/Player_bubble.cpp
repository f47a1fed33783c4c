// The speech bubble of an emote, shown through the game scene's bubble overlay while there is one.
#include <cmath>

#include "actors/EmoteBubbles.h"
#include "actors/Player.h"
#include "kits/ColorOps.h"
#include "services/EconomyData.h"

void Player::_show_bubble(const EmoteDef& row) {
    // The overlay lives with the game scene's HUD; after a scene change the handle reads empty.
    EmoteBubbles* b = bubbles.get();
    if (!b) return;
    const double dur = std::isfinite(row.dur) ? row.dur : 1.5;
    b->show_for(this, row.say, ColorOps::hex(row.color, ColorOps::hex("3a8fd8")), dur);
}
