/*
 * Reads the developer switches into a DevSwitches value and applies them to a running game scene.
 * read fetches each named value through a getter and parses it strictly, so a malformed number
 * leaves its field unset; apply then changes game state at once, queues the delayed actions on
 * timers and last starts the self tests. Switches that place the player or grant money, a full
 * bag, a magnet or biomes take effect offline only. apply needs the scene's hud and tests to exist
 * already.
 */
#include "scene/DevSwitches.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "actors/Player.h"
#include "engine/core/Env.h"
#include "engine/core/FloatChars.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "scene/Main.h"
#include "scene/SelfTests.h"
#include "services/Services.h"
#include "ui/CaseOpen.h"
#include "ui/EmoteWheel.h"
#include "ui/Hud.h"
#include "ui/Inventory.h"

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Keeps empty parts: "1,,2" gives three and an empty string gives one. The parts are views into s,
// so the text behind it has to outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t a = 0;
    while (true) {
        size_t b = s.find(sep, a);
        out.push_back(s.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
        if (b == std::string_view::npos) break;
        a = b + 1;
    }
    return out;
}

}  // namespace

std::optional<int> DevSwitches::whole(std::string_view s) {
    s = trim(s);
    // from_chars takes a minus sign but no plus, so a leading plus is dropped here.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Parsing has to reach the end of the text, which refuses "12x"; a number too large for int
    // sets ec and is refused as well.
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> DevSwitches::real(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0.0;
    auto [p, ec] = engine::float_from_chars(s.data(), s.data() + s.size(), v);
    // Infinity and NaN are refused too, so callers get only finite numbers to compare and clamp.
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// One bad part refuses the whole list, as does a list of fewer than two. A single number therefore
// gives no value, and a caller that accepts one has to try real as well.
std::optional<std::vector<double>> DevSwitches::numbers(std::string_view s) {
    std::vector<double> out;
    for (std::string_view part : split(s, ',')) {
        auto v = real(part);
        if (!v) return std::nullopt;
        out.push_back(*v);
    }
    if (out.size() < 2) return std::nullopt;
    return out;
}

// More lenient than numbers: a leg that is not exactly two numbers is dropped and the rest stay,
// so "1,2;x;3,4" gives two legs.
std::vector<glm::vec2> DevSwitches::legs(std::string_view s) {
    std::vector<glm::vec2> out;
    for (std::string_view leg : split(s, ';')) {
        auto v = numbers(leg);
        if (v && v->size() == 2) out.emplace_back(float((*v)[0]), float((*v)[1]));
    }
    return out;
}

DevSwitches DevSwitches::read() {
    return read([](std::string_view n) { return engine::dev_env(n); });
}

DevSwitches DevSwitches::read(const Getter& get) {
    DevSwitches d;
    // Set means not empty.
    auto val = [&](std::string_view n) -> std::optional<std::string> {
        auto v = get(n);
        if (!v || v->empty()) return std::nullopt;
        return v;
    };
    // Looks only at presence, so a value of "0" switches a flag on as well.
    auto set = [&](std::string_view n) { return val(n).has_value(); };
    auto num = [&](std::string_view n) -> std::optional<int> {
        auto v = val(n);
        return v ? whole(*v) : std::nullopt;
    };
    auto rl = [&](std::string_view n) -> std::optional<double> {
        auto v = val(n);
        return v ? real(*v) : std::nullopt;
    };

    d.trace = set("QUILLORY_TRACE");
    // A zoom below 1 is raised to 1.
    if (auto z = rl("QUILLORY_DEV_ZOOM")) d.zoom = std::max(1.0, *z);

    if (auto v = val("QUILLORY_START"))
        if (auto p = numbers(*v); p && p->size() == 2) d.start = glm::vec2(float((*p)[0]), float((*p)[1]));
    d.magnet = num("QUILLORY_DEV_MAGNET");
    d.unlock = set("QUILLORY_DEV_UNLOCK");
    d.bag_tier = num("QUILLORY_DEV_BAGTIER");
    d.bag_full = val("QUILLORY_DEV_BAG").value_or("") == "full";
    d.teleport = rl("QUILLORY_DEV_TELEPORT");
    d.money = rl("QUILLORY_DEV_MONEY");
    d.gate = set("QUILLORY_DEV_GATE");
    // Needs exactly two whole numbers, such as "0,3"; anything else leaves pet_slot unset.
    if (auto v = val("QUILLORY_DEV_PETSLOT")) {
        auto parts = split(*v, ',');
        if (parts.size() == 2) {
            auto s = whole(parts[0]), u = whole(parts[1]);
            if (s && u) d.pet_slot = glm::ivec2(*s, *u);
        }
    }
    d.back_to_menu = rl("QUILLORY_DEV_BACKTOMENU");
    d.menu = val("QUILLORY_DEV_MENU");

    d.emote = num("QUILLORY_DEV_EMOTE");
    d.emote_wheel = num("QUILLORY_DEV_EMOTEWHEEL");
    d.emote_drag = num("QUILLORY_DEV_EMOTEDRAG");
    d.rebirth_ask = set("QUILLORY_DEV_REBIRTHASK");
    d.chest = num("QUILLORY_DEV_CASE");
    d.profile = set("QUILLORY_DEV_PROFILE");
    d.inv = val("QUILLORY_DEV_INV");
    d.pet_view = num("QUILLORY_DEV_PETVIEW");
    d.icon_sheet = val("QUILLORY_DEV_ICONSHEET");
    d.icon_kind = val("QUILLORY_DEV_ICONSHEET_KIND");

    d.hold_jump = set("QUILLORY_DEV_HOLDJUMP");
    if (auto v = val("QUILLORY_DEV_WALK")) d.walk = legs(*v);
    d.piggy = set("QUILLORY_DEV_PIGGYTEST");
    d.ram = rl("QUILLORY_DEV_RAMTEST");
    d.ram_back = set("QUILLORY_DEV_RAMBACK");
    d.bell = set("QUILLORY_DEV_BELLTEST");
    d.bell_secs = rl("QUILLORY_DEV_BELLSECS");
    d.ore = val("QUILLORY_DEV_ORETEST");
    d.reset = set("QUILLORY_DEV_RESETTEST");
    d.after_reset = set("QUILLORY_DEV_AFTERRESET");
    d.rebirth = set("QUILLORY_DEV_REBIRTHTEST");
    d.fest = set("QUILLORY_DEV_FESTTEST");
    d.gift = set("QUILLORY_DEV_GIFTTEST");
    d.tower = set("QUILLORY_DEV_TOWERTEST");
    d.step = set("QUILLORY_DEV_STEPTEST");
    d.mine = set("QUILLORY_DEV_MINETEST");
    d.climb = set("QUILLORY_DEV_CLIMBTEST");
    d.tut = set("QUILLORY_DEV_TUTTEST");
    d.scroll = set("QUILLORY_DEV_SCROLLTEST");
    return d;
}

void DevSwitches::apply(Main& m) const {
    Game& g = game();
    // Asked once: the delayed switches below go by the answer from when they are queued, not from
    // when they fire.
    bool off = g.is_offline();
    // The second number of start is a position along z; the height is 0.
    if (off && start) m._place_player(glm::vec3(start->x, 0.0f, start->y), false);
    if (off && magnet) {
        // -1, just below the first index, is let through, and a number past the end becomes the
        // last index: with four magnets, 9 turns into 3.
        g.magnet = std::clamp(*magnet, -1, int(g.MAGNETS.size()) - 1);
        g.stats_changed.emit();
    }
    if (off && unlock) {
        // Cleared first so that no index is listed twice.
        g.unlocked_biomes.clear();
        for (int i = 0; i < int(g.BIOMES.size()); ++i) g.unlocked_biomes.push_back(i);
        g.biomes_changed.emit();
    }
    if (off && bag_tier) {
        g.bag_tier = std::clamp(*bag_tier, -1, int(g.BACKPACKS.size()) - 1);
        g.stats_changed.emit();
    }
    if (off && bag_full) {
        g.bag_n = g.bag_capacity();
        // Values the full bag at 1 per item.
        g.bag_v = double(g.bag_capacity());
        g.wallet_changed.emit();
    }
    if (off && money) {
        g.money = *money;
        g.wallet_changed.emit();
    }
    // Comes after unlock, so with both set the added biome is not in the list that unlock filled.
    if (gate) {
        BiomeDef b;
        b.id = "test";
        b.name = "Test";
        b.cost = 5000.0;
        b.gate_pos = glm::dvec2(45.0, -48.0);
        g.BIOMES.push_back(b);
    }
    if (pet_slot) g.set_pet_slot(pet_slot->x, pet_slot->y);
    Hud* hud = m.hud;
    if (menu) {
        hud->open_menu();
        // Swaps the main card of the opened menu for the requested one; other values leave the
        // menu as it opened.
        if (*menu == "admin" || *menu == "options") {
            hud->_card(hud->_menu_main)->visible = false;
            hud->_card(*menu == "admin" ? hud->_menu_admin : hud->_menu_opts)->visible = true;
        }
    }

    // Delayed switches: one-shot timers counted from now.
    Main* mp = &m;
    if (off && teleport) engine::after(*teleport, &m, [mp] { mp->_teleport(); });
    if (back_to_menu) engine::after(*back_to_menu, &m, [mp] { mp->_to_main_menu(); });
    // The value is copied into the lambda, as this object need not exist any more when the timer
    // fires.
    if (emote) engine::after(1.0, &m, [mp, e = *emote] { mp->player->play_emote(e); });
    if (emote_wheel && hud->emote_wheel)
        engine::after(0.8, &m, [mp, s = *emote_wheel] {
            mp->hud->emote_wheel->_set_open(true);
            mp->hud->emote_wheel->_hover = s;
        });
    // Pressing the button only asks: its confirmation shows.
    if (rebirth_ask)
        engine::after(1.5, &m, [mp] {
            // Opened first; the button is looked up only afterwards and may still be null.
            mp->hud->open_rebirth();
            if (mp->hud->_rb_btn) mp->hud->_rb_btn->pressed.emit();
        });
    // Buying a chest spends currency: offline only.
    if (off && chest && hud->case_open)
        engine::after(1.0, &m, [mp, c = *chest] { mp->hud->case_open->buy_and_open(c); });
    if (profile || inv)
        engine::after_frames(1, &m, [mp, profile = profile, inv = inv, pv = pet_view] {
            Hud* h = mp->hud;
            if (profile) h->open_profile(net().sid);
            if (inv && h->inventory) {
                // Set before opening so that the inventory has its kind by then; the pet slot is
                // picked and the pet shown only afterwards. pet_view has no effect unless inv is
                // "pet".
                h->inventory->kind = *inv;
                h->open_inventory();
                if (*inv == "pet") {
                    h->inventory->pick_pet_slot(0);
                    if (pv) h->inventory->show_pet(*pv);
                }
            }
        });
    // Comes last so that the tests start on the state the immediate switches have left; the
    // delayed ones are still waiting.
    m.tests->start(*this);
}
