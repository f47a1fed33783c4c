#pragma once
// Base of every engine object that others may point at: it carries a liveness token so that weak
// handles, signal connections, timers and deferred calls read "gone" once the object is destroyed.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "engine/core/Liveness.h"

namespace engine {

class Object {
public:
    Object() : _life(std::make_shared<char>(0)) {}
    // A copy is a new object with a token of its own; handles to the original never follow a copy.
    Object(const Object&) : Object() {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    // Expires when the object is destroyed (or earlier, from _release_life in a derived destructor).
    std::weak_ptr<const void> life_token() const { return _life; }

protected:
    // Lets a derived destructor make every handle read empty before it tears down its members.
    void _release_life() { _life.reset(); }

private:
    std::shared_ptr<char> _life;
};

// Weak handle: get() returns nullptr once the object is destroyed.
template <class T>
class Weak {
public:
    Weak() = default;
    Weak(std::nullptr_t) {}
    Weak(T* p) : _p(p) {
        if (p) _token = static_cast<const Object*>(p)->life_token();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Weak(const Weak<U>& o) : _p(o.get()) {
        if (_p) _token = static_cast<const Object*>(_p)->life_token();
    }

    T* get() const { return _token.expired() ? nullptr : _p; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void reset() {
        _p = nullptr;
        _token.reset();
    }
    // Same object (both empty counts as the same).
    bool operator==(const Weak& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    T* _p = nullptr;
    std::weak_ptr<const void> _token;
};

}  // namespace engine
