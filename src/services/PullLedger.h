// The online pulls the server has not yet settled and the refusals in a row: what the shown backpack runs
// ahead of (or behind) the server's count by, until each pull has landed and been judged.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "services/ServerMessages.h"

// One online pull waiting for the server's judgement.
struct PullRecord {
    double value = 0.0;
    int units = 0;
    bool landed = false;
    bool acked = false;
    bool ok = false;
};

class PullLedger {
public:
    // A pull the magnet took: neither landed nor judged. A non-finite or negative value counts 0.
    void add(int64_t seq, double value, int units);
    // Its coin reached the player; nothing for a pull that is not recorded.
    void landed(int64_t seq);
    // The server's judgements in order. True when they brought three refusals in a row: every pending pull
    // is then forgotten and the streak starts again.
    bool judge(const std::vector<PullAck>& acks);
    // The server's count and value (n, v) plus the pulls landed ahead of it, minus the accepted ones still
    // flying; pulls that are judged and landed, or refused, are forgotten.
    std::pair<int64_t, double> settle(int64_t n, double v);
    // Forgets every pending pull; the refusal streak stays.
    void clear() { _records.clear(); }
    bool empty() const { return _records.empty(); }

private:
    std::map<int64_t, PullRecord> _records;
    int _rej_streak = 0;
};
