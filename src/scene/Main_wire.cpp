// Main's notification wiring: what the game, the network and the HUD tell the scene, connected once the
// scene is built.
#include <cmath>
#include <string>

#include "actors/CoinField.h"
#include "actors/Gift.h"
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "kits/ColorOps.h"
#include "scene/Main.h"
#include "services/Services.h"
#include "ui/EmoteWheel.h"
#include "ui/Hud.h"
#include "worlds/MeadowWorld.h"

using engine::Json;

// Each handler is connected with this as its receiver and reaches the player, HUD and field
// through members at the time it fires, so these must exist by then; hud itself is already used
// here.
void Main::_wire() {
    Game& g = game();
    Net& n = net();
    g.stats_changed.connect(this, [this] { _on_stats_changed(); });
    hud->teleport_pressed.connect(this, [this] { _teleport(); });
    hud->jump_pressed.connect(this, [this] { player->request_jump(); });
    // Remembers which gate was closed rather than a plain flag, so the dismissal applies to that
    // gate alone.
    hud->gate_closed.connect(this, [this] { _gate_dismissed = hud->gate_b; });
    hud->fest_closed.connect(this, [this] { _fest_dismissed = true; });
    hud->fest_open_pressed.connect(this, [this] { _open_fest(); });
    hud->rebirth_closed.connect(this, [this] { _rebirth_dismissed = true; });
    hud->rebirth_confirmed.connect(this, [this] { _do_rebirth(); });
    if (hud->emote_wheel)
        hud->emote_wheel->emote_chosen.connect(this, [this](int i) {
            Game& g = game();
            // Analytics gets the emote's id, or its number as text when the index is out of range
            // or the id is empty: an unlisted 12 is tracked as "12". The network message carries
            // the index itself.
            std::string id = std::to_string(i);
            if (i >= 0 && size_t(i) < g.EMOTES.size() && !g.EMOTES[size_t(i)].id.empty())
                id = g.EMOTES[size_t(i)].id;
            analytics().track("emote", {{"emote", id}});
            // The local figure plays the emote with or without a connection; only the message to
            // others depends on being online.
            player->play_emote(i);
            if (net().is_online()) net().send({{"t", "em"}, {"e", i}});
        });
    g.fest_reset.connect(this, [this] {
        _fest_dismissed = false;
        _fest_label_t = 0.0;
        // The popup needs the meadow world and a finite chest position; in other worlds the flags
        // above are still reset.
        if (MeadowWorld* mw = _meadow(); mw && std::isfinite(mw->fest_pos.x) && std::isfinite(mw->fest_pos.y))
            _popup(glm::vec3(mw->fest_pos.x, 4.5f, mw->fest_pos.y), "CHEST RESET!", ColorOps::hex("ffd23f"));
        engine::log("fest", "admin reset");
    });
    g.biomes_changed.connect(this, [this] { _on_biomes_changed(); });
    g.profile_reset.connect(this, [this] {
        // Coins and gifts are brought back together so that the reset profile finds nothing
        // already collected.
        field->respawn_all();
        for (Gift* gb : gifts) gb->set_available(true);
        _popup(player->position + glm::vec3(0, 2.6f, 0), "PROFILE RESET", ColorOps::hex("ff8a6a"));
    });
    // Called once by hand because the connection above reports only later changes, and the scene
    // must match the biomes already open.
    _on_biomes_changed();
    hud->shop_closed.connect(this, [this] {
        // Stores the shop zone the player is standing in at the moment of closing, so the
        // dismissal belongs to that zone.
        _shop_dismissed = world->shop_at(glm::vec2(player->position.x, player->position.z));
    });
    n.welcomed.connect(this, [this](const Json& m) { _on_welcome(m); });
    n.message.connect(this, [this](const Json& m) { _on_net_message(m); });
    n.status_changed.connect(this, [this](int s) { _on_net_status(s); });
    hud->main_menu_pressed.connect(this, [this] { _to_main_menu(); });
    g.level_switch.connect(this, [this](std::string lv, bool celebrate) { _switch_level(lv, celebrate); });
}
