#include "engine/core/Env.h"

#include <cstdlib>

namespace engine {

std::optional<std::string> env(std::string_view name) {
    std::string n(name);
    const char* v = std::getenv(n.c_str());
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
    return dev_env(name).has_value();
}

void set_env(std::string_view name, std::optional<std::string> value) {
    std::string n(name);
    if (value)
        setenv(n.c_str(), value->c_str(), 1);
    else
        unsetenv(n.c_str());
}

}  // namespace engine
