/*
 * Keeps the shown backpack in step with the server's count: add records a pull, landed and judge
 * mark it in either order, and settle corrects the count wherever the two marks disagree.
 */
#include "services/PullLedger.h"

#include <algorithm>

#include "services/GameNumbers.h"

void PullLedger::add(int64_t seq, double value, int units) {
    _records[seq] = PullRecord{std::max(0.0, game_numbers::finite_or(value, 0.0)), std::max(0, units), false,
                               false, false};
}

void PullLedger::landed(int64_t seq) {
    auto it = _records.find(seq);
    if (it != _records.end()) it->second.landed = true;
}

bool PullLedger::judge(const std::vector<PullAck>& acks) {
    for (const PullAck& ack : acks) {
        _rej_streak = ack.ok ? 0 : _rej_streak + 1;
        auto it = _records.find(ack.seq);
        if (it != _records.end()) {
            it->second.acked = true;
            it->second.ok = ack.ok;
        }
    }
    // Judged once per list: three refusals followed by an acceptance in the same list are no resync.
    if (_rej_streak < 3) return false;
    _rej_streak = 0;
    _records.clear();
    return true;
}

std::pair<int64_t, double> PullLedger::settle(int64_t n, double v) {
    for (auto it = _records.begin(); it != _records.end();) {
        const PullRecord& p = it->second;
        // With a server count of 10, a landed but unjudged pull of 3 units gives 13, and an
        // accepted one still flying gives 7.
        if (p.landed && !p.acked) {
            n += p.units;
            v += p.value;
        } else if (p.acked && p.ok && !p.landed) {
            n -= p.units;
            v -= p.value;
        }
        // An accepted pull stays until it lands; a refused one goes at once, landed or not.
        if (p.acked && (p.landed || !p.ok))
            it = _records.erase(it);
        else
            ++it;
    }
    return {n, v};
}
