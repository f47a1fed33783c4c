// The flying-coin pool: the first idle coin in list order, else a new one while fewer than the limit
// exist. Coins are never freed before the scene ends. C has `active`, `ghost` and `units`.
#pragma once

#include <functional>
#include <vector>

template <class C>
class FlyerPool {
public:
    static constexpr int MAX_FLYERS = 48;

    // make() builds a new pooled coin (its `collected` wired, added to the scene) and returns it.
    explicit FlyerPool(std::function<C*()> make = {}) : _make(std::move(make)) {}
    void set_maker(std::function<C*()> make) { _make = std::move(make); }

    // A free coin or nullptr when all MAX_FLYERS are in the air.
    C* get() {
        for (C* c : coins)
            if (!c->active) return c;
        if (int(coins.size()) >= MAX_FLYERS || !_make) return nullptr;
        C* c = _make();
        if (c) coins.push_back(c);
        return c;
    }
    // Units of own coins still in the air.
    int own_in_flight() const {
        int n = 0;
        for (const C* c : coins)
            if (c->active && !c->ghost) n += c->units;
        return n;
    }

    std::vector<C*> coins;

private:
    std::function<C*()> _make;
};
