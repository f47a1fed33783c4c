// The roofs that would hide the player: the block biome's rooms and the mine lose theirs while the player
// stands under them (and 0.2 m around).
#include "actors/Player.h"
#include "engine/render/Node3D.h"
#include "scene/Gates.h"
#include "scene/Main.h"
#include "worlds/BlockLands.h"
#include "worlds/MeadowWorld.h"

void Main::_update_rooms() {
    MeadowWorld* w = _meadow();
    if (!w) return;
    glm::vec2 me = _me();
    for (const RoomRoof& r : w->blocks().rooms)
        if (r.roof) r.roof->visible = !Roofs::inside(r.rect, me);
}
