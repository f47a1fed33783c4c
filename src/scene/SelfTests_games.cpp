// Self-tests of the small games of the datacenter, the mine and the exchange hall: the RAM monster fed
// by held jumping on a table, the ore vein pushed into and then broken block by block, and the bull run
// started by ringing the bell. Each one finds its room missing in another world, says so and does nothing.
#include <algorithm>
#include <cmath>
#include <memory>

#include "actors/Player.h"
#include "engine/core/Log.h"
#include "engine/text/Label3D.h"
#include "scene/Main.h"
#include "scene/SelfTests.h"
#include "services/Services.h"
#include "worlds/BlockLands.h"
#include "worlds/BullMarket.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"

namespace {

// Jumping below this many seconds (the value 1 of the switch) means the standard 9 s and then quitting.
constexpr double RAM_WATCH_MIN = 1.0;
constexpr double RAM_HOLD = 9.0;
// The bull run's drops (where, which kind) come from the game's random stream; the test starts it here so
// that every run of the test drops the same tokens.
constexpr uint64_t BELL_SEED = 20260101;

}  // namespace

void SelfTests::ram_test(double secs, bool back) {
    MeadowWorld* w = main._ram_world();
    if (!w || w->datacenter().ram_tables.empty() || game().RAM.empty())
        return _absent("QUILLORY_DEV_RAMTEST", "RAM room");
    glm::vec3 table = w->datacenter().ram_tables[0].pos;
    if (back)
        for (const RamTable& t : w->datacenter().ram_tables)
            if (t.pos.z < table.z) table = t.pos;
    const bool quits = secs <= RAM_WATCH_MIN;
    const double hold = quits ? RAM_HOLD : secs;
    auto m0 = std::make_shared<double>(0.0);
    add(0.6)
        .run([this, table, m0] {
            game().gift_ready.erase("ram");
            *m0 = game().money;
            place(table + glm::vec3(0.0f, 0.3f, 0.0f));
            hold_jump(true);
        })
        .wait(hold)
        .run([this, w, m0, quits] {
            hold_jump(false);
            Game& g = game();
            glm::vec3 p = main.player->position;
            engine::out("ramtest", "pos %s on table %d | count %d, paid +%s, wait %.0f s, label %s",
                        point(glm::round(p)).c_str(), w->datacenter().ram_table_at(p), main.ram.count,
                        Game::fmt(g.money - *m0).c_str(), g.ram_wait(),
                        label_text(w->datacenter().ram_label).c_str());
            if (quits) quit();
        });
}

void SelfTests::ore_test(const std::string& mode) {
    MeadowWorld* w = main._ore_world();
    if (!w || game().ORE.empty()) return _absent("QUILLORY_DEV_ORETEST", "mine");
    if (mode == "view") {
        add(0.6).run([this, w] {
            game().gift_ready.erase("ore");
            place(w->blocks().ore_pos + glm::vec3(0.0f, 0.3f, 4.0f));
        });
        return;
    }
    auto m0 = std::make_shared<double>(0.0);
    add(0.6)
        .run([this, w, m0] {
            game().gift_ready.erase("ore");
            *m0 = game().money;
            place(w->blocks().ore_blocks[0].pos + glm::vec3(0.0f, 0.3f, 1.2f));
        })
        .wait(0.3)
        .during(1.5, [this](double) { walk(glm::vec2(0.0f, -1.0f)); })
        .run([this, w] {
            walk(glm::vec2(0.0f));
            std::vector<int> first(main.ore.hits.begin(),
                                   main.ore.hits.begin() + std::min<size_t>(3, main.ore.hits.size()));
            engine::out("oretest", "pushed block 0: hits %s, broken %d, pos %s",
                        list(first, [](int h) { return std::to_string(h); }).c_str(), main._ore_broken(),
                        point(main.player->position).c_str());
            // Every block to its last hit, in order; the last break claims the vein.
            int need = main._ore_need();
            for (size_t i = 0; i < w->blocks().ore_blocks.size(); ++i)
                for (int guard = 0; guard < need && i < main.ore.hits.size() && main.ore.hits[i] < need;
                     ++guard)
                    main._ore_hit(int(i));
        })
        .wait(0.5)
        .run([this, w, m0] {
            Game& g = game();
            engine::out("oretest", "broken %d/%d, paid +%s, wait %.0f s, label %s", main._ore_broken(),
                        int(w->blocks().ore_blocks.size()), Game::fmt(g.money - *m0).c_str(), g.ore_wait(),
                        label_text(w->blocks().ore_label).c_str());
            quit();
        });
}

void SelfTests::bell_test(std::optional<double> secs) {
    BullMarket* bm = main._bull();
    if (!bm || game().BELL.empty()) return _absent("QUILLORY_DEV_BELLTEST", "stock-market district");
    add(1.0).run([this, bm, secs] {
        Game& g = game();
        g.gift_ready.erase("bell");
        if (secs) g.BELL.secs = *secs;
        g.rng().seed(BELL_SEED);
        place(bm->bell_pos + glm::vec3(1.2f, 0.3f, 1.2f));
        // The bull run prints the result line at its end; the game stays open.
        main._bell_m0 = g.money;
        main._bell_test = true;
        main._bell_ring();
    });
}
