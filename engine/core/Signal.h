#pragma once
// Typed notifications. A connection made with a receiver Object is dropped once the receiver dies.
// Emission calls the connections present when it starts, in connection order; connections made
// during an emission wait for the next one, connections cut during it are not called.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>

#include "engine/core/Liveness.h"
#include "engine/core/Loop.h"

namespace engine {

using Connection = uint64_t;  // 0 is never a valid id

enum ConnectFlags : unsigned {
    CONNECT_NONE = 0,
    ONE_SHOT = 1,  // disconnected before its first call
    DEFERRED = 2,  // each call of this connection is put off to the end of the frame
};

namespace detail {
Connection next_connection_id();
}

template <class... Args>
class Signal {
public:
    using Fn = std::function<void(Args...)>;

    Signal() = default;
    // A copied owner gets a signal with no connections.
    Signal(const Signal&) {}
    Signal& operator=(const Signal&) { return *this; }

    Connection connect(Fn fn) { return connect(nullptr, std::move(fn), CONNECT_NONE); }
    Connection connect(const Object* receiver, Fn fn, unsigned flags = CONNECT_NONE) {
        if (!fn) return 0;
        auto& st = _st();
        st.compact();
        Connection id = detail::next_connection_id();
        st.slots.push_back(Slot{id, Liveness(receiver), std::move(fn), flags, false});
        return id;
    }

    void disconnect(Connection id) {
        if (!_state || id == 0) return;
        for (auto& s : _state->slots)
            if (s.id == id) s.dead = true;
        _state->compact();
    }
    // Drops every connection whose receiver is this object.
    void disconnect_receiver(const Object* receiver);
    void disconnect_all() {
        if (!_state) return;
        for (auto& s : _state->slots) s.dead = true;
        _state->compact();
    }

    bool is_connected(Connection id) const {
        if (!_state || id == 0) return false;
        for (auto& s : _state->slots)
            if (s.id == id) return !s.dead && s.receiver.alive();
        return false;
    }
    // Live connections.
    size_t connection_count() const {
        size_t n = 0;
        if (_state)
            for (auto& s : _state->slots) n += (!s.dead && s.receiver.alive()) ? 1 : 0;
        return n;
    }

    void emit(Args... args) const {
        if (!_state) return;
        // Holding the state keeps the slot list valid even if a handler destroys this signal's owner.
        std::shared_ptr<State> st = _state;
        size_t n = st->slots.size();
        ++st->emitting;
        for (size_t i = 0; i < n; ++i) {
            Slot& s = st->slots[i];
            if (s.dead) continue;
            if (!s.receiver.alive()) {
                s.dead = true;
                continue;
            }
            if (s.flags & ONE_SHOT) s.dead = true;
            if (s.flags & DEFERRED) {
                Liveness rec = s.receiver;
                Fn fn = s.fn;
                call_deferred(nullptr, [rec, fn, tup = std::make_tuple(std::decay_t<Args>(args)...)]() {
                    if (rec.alive()) std::apply(fn, tup);
                });
                continue;
            }
            if (s.flags & ONE_SHOT) {
                Fn fn = std::move(s.fn);
                fn(args...);
            } else {
                s.fn(args...);
            }
        }
        --st->emitting;
        st->compact();
    }

    // The whole emission runs at the end of the frame, in the order emissions were made, reaching the
    // connections alive at that time. Nothing runs if the signal itself is gone by then.
    void emit_deferred(Args... args) const {
        // Made now so that connections added later in the frame are reached too.
        if (!_state) _state = std::make_shared<State>();
        std::weak_ptr<State> ws = _state;
        call_deferred(nullptr, [ws, tup = std::make_tuple(std::decay_t<Args>(args)...)]() {
            auto st = ws.lock();
            if (!st) return;
            Signal tmp;
            tmp._state = st;
            std::apply([&](const auto&... a) { tmp.emit(a...); }, tup);
        });
    }

private:
    struct Slot {
        Connection id;
        Liveness receiver;
        Fn fn;
        unsigned flags;
        bool dead;
    };
    struct State {
        std::deque<Slot> slots;  // a deque keeps references stable while a handler connects more
        int emitting = 0;
        void compact() {
            if (emitting > 0) return;
            while (!slots.empty() && (slots.back().dead || !slots.back().receiver.alive())) slots.pop_back();
            bool any = false;
            for (auto& s : slots) any = any || s.dead || !s.receiver.alive();
            if (!any) return;
            std::deque<Slot> keep;
            for (auto& s : slots)
                if (!s.dead && s.receiver.alive()) keep.push_back(std::move(s));
            slots.swap(keep);
        }
    };
    State& _st() {
        if (!_state) _state = std::make_shared<State>();
        return *_state;
    }

    mutable std::shared_ptr<State> _state;
};

template <class... Args>
void Signal<Args...>::disconnect_receiver(const Object* receiver) {
    if (!_state || !receiver) return;
    // Compare by token: the receiver's own slots share its liveness.
    Liveness of(receiver);
    for (auto& s : _state->slots)
        if (s.receiver.tracked() && s.receiver.same(of)) s.dead = true;
    _state->compact();
}

}  // namespace engine
