#include "engine/core/Env.h"

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// getenv of a name given as a view. The HUD asks for switches every frame: names that fit are copied
// into a buffer on the stack, so a look-up never allocates.
const char* lookup(std::string_view name) {
    char buf[128];
    if (name.size() < sizeof buf) {
        std::memcpy(buf, name.data(), name.size());
        buf[name.size()] = '\0';
        return std::getenv(buf);
    }
    return std::getenv(std::string(name).c_str());
}

}  // namespace

std::optional<std::string> env(std::string_view name) {
    const char* v = lookup(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

std::optional<std::string> dev_env(std::string_view name) {
    if constexpr (production_build()) {
        (void)name;
        return std::nullopt;
    } else {
        auto v = env(name);
        if (!v || v->empty()) return std::nullopt;
        return v;
    }
}

bool dev_flag(std::string_view name) {
    if constexpr (production_build()) {
        (void)name;
        return false;
    } else {
        const char* v = lookup(name);
        return v && *v;
    }
}

void set_env(std::string_view name, std::optional<std::string> value) {
    std::string n(name);
    if (value)
        setenv(n.c_str(), value->c_str(), 1);
    else
        unsetenv(n.c_str());
}

}  // namespace engine
