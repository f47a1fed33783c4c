/*
 * Reads the economy once through a temporary Game, then builds each account its own Game from that
 * copy and its stored progress; load() comes before make().
 */
#include "RuleCores.h"

#include "engine/core/Clock.h"
#include "engine/core/Files.h"
#include "engine/core/Hash.h"
#include "services/Game.h"

bool RuleCores::load(const std::string& econ_path, const std::string& points_path) {
    Game probe;
    probe.set_file_writes(false);
    if (!probe.load_economy_from(econ_path, points_path, "")) return false;
    // Set only after a successful load, so a failed one leaves the earlier values.
    _econ = static_cast<const EconomyData&>(probe);
    _proto = probe.PROTO;
    _data_ver = probe.DATA_VER;
    _econ_text = engine::read_file(econ_path).value_or("{}");
    _econ_hash = AccountStore::sha256_hex(_econ_text).substr(0, 16);
    return true;
}

std::unique_ptr<Game> RuleCores::make(const DevAccount& acc) const {
    auto g = std::make_unique<Game>();
    g->set_file_writes(false);
    g->apply_economy(_econ);
    g->PROTO = _proto;
    g->DATA_VER = _data_ver;
    // Mixing in the time gives an account different rolls in later sessions.
    g->rng().seed(engine::hash32(acc.id) ^ uint64_t(engine::clock().unix_time()));
    if (acc.progress.is_object() && !acc.progress.empty()) {
        engine::Cfg c;
        // Two levels deep: {"a":{"b":1}} becomes set("a", "b", 1).
        for (auto s = acc.progress.begin(); s != acc.progress.end(); ++s)
            if (s.value().is_object())
                for (auto k = s.value().begin(); k != s.value().end(); ++k)
                    c.set(s.key(), k.key(), k.value());
        g->load_save_cfg(c);
    }
    return g;
}
