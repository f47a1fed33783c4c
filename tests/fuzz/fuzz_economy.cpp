// Untrusted economy data, state records and saved files must never crash or index out of range.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/core/Cfg.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "services/EconomyData.h"
#include "services/Game.h"

namespace {

// Builds one game with small valid tables on the first call and hands out the same object
// afterwards. Callers copy it, so an input starts from these tables and not from what an earlier
// input left behind.
const Game& base() {
    static Game g = [] {
        // Set before anything is parsed, since rejected input could otherwise fill the log on run
        // after run.
        engine::set_log_sink([](bool, const std::string&) {});
        Game x;
        x.set_file_writes(false);
        auto j = engine::json_parse(R"({
          "coin_respawn_sec": 20, "deposit": {"x": 0, "z": 0, "r": 2}, "run_speed": 7, "shops": {},
          "backpacks": [{"cost": 10, "cap": 20}, {"cost": 100, "cap": 50}],
          "hats": [{"cost": 0}, {"cost": 50, "sell_bonus": 0.1}], "shoes": [{"cost": 0}, {"cost": 20, "speed": 1.5}],
          "shirts": [{}, {}, {}], "pants": [{}, {}],
          "biomes": [{"id": "meadow", "coins": [0, 1]}, {"id": "penny", "cost": 100, "coins": [1, 0]}],
          "rarities": [{"color": "aaaaaa"}], "coin_types": [{"value": 1, "face": "ffcc00", "rim": "aa8800"},
                                                           {"value": 3, "face": "ffcc00", "rim": "aa8800"}],
          "magnets": [{"cost": 10, "range": 3, "rate": 2, "mult": 1, "body": "ff0000", "tip": "00ff00", "laser": "0000ff"}],
          "no_magnet": {"range": 2, "rate": 1, "mult": 1, "laser": "ffffff"}, "no_bag": {"cap": 10},
          "pets": [{"coins": 1}, {"sell": 1.5}, {}], "chests": [{"cost": 10, "pets": [[0, 1], [2, 3]]}],
          "festival": {"x": 1}, "piggy": {"stomps": 3}, "bell": {}, "rebirth": {"token_per": 5}})");
        x.apply_economy_safe(*j);
        return x;
    }();
    return g;
}

}  // namespace

// Tries the same bytes in three independent ways: as JSON, as cfg text and as a raw double. An
// input may pass more than one of them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const Game& b = base();

    if (auto j = engine::json_parse(text)) {
        std::string err;
        EconomyData::parse(*j, false, &err);
        Game g = b;
        // Set again on the copy, so that staying off the disk does not hang on how the flag is
        // copied.
        g.set_file_writes(false);
        // Queries run only on tables that were accepted. The tiers from -2 to 3 reach below zero
        // and past the end of short lists.
        if (g.apply_economy_safe(*j)) {
            // A table set that passed must answer every query without trouble.
            for (int t = -2; t < 4; ++t) (void)(g.coin_value(t) + g.bag_def(t).cap + g.magnet_def(t).range);
            (void)(g.income_reward(g.GIFT) + g.sell_price(10) + g.move_speed() + g.end_bell_offline(7));
        }
        // Starts from the base tables again, so the state records meet known tables and not the
        // ones just taken from the input.
        Game m = b;
        m.set_file_writes(false);
        m.apply_server_state(*j);
        // The members "a" and "b" let one input supply two different records. A missing one is
        // replaced by the whole document: {"a": 1} passes 1 and then the object itself.
        m.pulls_acked(engine::jget(*j, "a") ? *engine::jget(*j, "a") : *j,
                      engine::jget(*j, "b") ? *engine::jget(*j, "b") : *j);
        m.apply_reset(*j);
        (void)(m.pet_coins() + m.pet_sell() + m.pet_slots() + m.income_reward(m.FEST) + m.coin_value(0));
        // Runs after the state and the reset were applied, so slot numbers, including -1, meet
        // whatever pets the input left.
        for (int s = -1; s < 4; ++s) m.set_pet_slot(s, 1);
        m.open_chest(0);
        m.equip_pet(1);
        (void)m.pet_pos_types();
        (void)Game::fmt(engine::jreal(&*j, 0.0));
    }

    if (auto cfg = engine::Cfg::from_text(text)) {
        Game g = b;
        g.set_file_writes(false);
        g.load_save_cfg(*cfg);
        (void)(g.coin_value(0) + g.sell_price(g.bag_v) + g.pet_coins() + g.pet_sell() +
               g.income_reward(g.GIFT));
        // These actions run on the state just loaded, so odd saved values must survive use and
        // then being written out by save_cfg(), not only the loading.
        g.buy("magnet", 0);
        g.equip("bag", 0);
        g.open_chest(0);
        g.unlock_biome(1);
        g.rebirth_offline();
        (void)g.save_cfg();
        // The look file gets its own copy, untouched by the save file and the actions above.
        Game l = b;
        l.set_file_writes(false);
        l.load_look_cfg(*cfg);
        (void)(l.pet_eq_types().size() + l.look_cfg().keys("l").size());
    }
    if (size >= sizeof(double)) {
        double d;
        // Copied because the input may not be aligned for a double. Any bit pattern can arrive,
        // including infinities and NaN.
        std::memcpy(&d, data, sizeof d);
        (void)Game::fmt(d);
    }
    return 0;
}
