#include "engine/core/Env.h"

#include <cstdlib>

namespace engine {

std::optional<std::string> env(std::string_view name) {
    std::string n(name);
    const char* v = std::getenv(n.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

static bool truthy(const std::optional<std::string>& v) {
    if (!v) return false;
    std::string s;
    for (char c : *v) s += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return !(s.empty() || s == "0" || s == "false" || s == "no" || s == "off");
}

bool env_flag(std::string_view name) {
    return truthy(env(name));
}

std::optional<std::string> dev_env(std::string_view name) {
    if constexpr (production_build()) {
        (void)name;
        return std::nullopt;
    } else {
        return env(name);
    }
}

bool dev_flag(std::string_view name) {
    return truthy(dev_env(name));
}

void set_env(std::string_view name, std::optional<std::string> value) {
    std::string n(name);
    if (value)
        setenv(n.c_str(), value->c_str(), 1);
    else
        unsetenv(n.c_str());
}

}  // namespace engine
