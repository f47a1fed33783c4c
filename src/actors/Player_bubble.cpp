// The speech bubble of an emote, shown through the game scene's bubble overlay while there is one.
#include "actors/Player.h"
#include "services/EconomyData.h"

void Player::_show_bubble(const EmoteDef& row) {
    if (!bubbles.get()) return;
    (void)row;
}
