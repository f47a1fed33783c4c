#pragma once
// Liveness of an optional target Object: a null target is always alive. Kept apart from Object.h so that
// signals and the frame loop can hold one with Object only declared.

#include <memory>

namespace engine {

class Object;

class Liveness {
public:
    Liveness() = default;
    explicit Liveness(const Object* target);
    bool alive() const { return !_tracked || !_token.expired(); }
    bool tracked() const { return _tracked; }
    bool same(const std::weak_ptr<const void>& token) const {
        return !_token.owner_before(token) && !token.owner_before(_token);
    }
    bool same(const Liveness& o) const { return same(o._token); }

private:
    std::weak_ptr<const void> _token;
    bool _tracked = false;
};

}  // namespace engine
