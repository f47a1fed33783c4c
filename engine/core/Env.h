// The one place that reads QUILLORY_... environment switches.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// True in a production build (developer switches compiled out).
constexpr bool production_build() {
#ifdef QUILLORY_PRODUCTION
    return true;
#else
    return false;
#endif
}

// True in a phone build (Android, iOS).
constexpr bool mobile_build() {
#if defined(__ANDROID__) || (defined(__APPLE__) && defined(QUILLORY_IOS))
    return true;
#else
    return false;
#endif
}

// The variable's value as the environment holds it; nullopt when unset.
std::optional<std::string> env(std::string_view name);
// A developer switch counts as set when its value is not empty, whatever the value ("0" and "off" too).
// The value of a set switch; nullopt when unset, empty, or in a production build.
std::optional<std::string> dev_env(std::string_view name);
// The switch is set (dev_env has a value).
bool dev_flag(std::string_view name);
// Sets (or with nullopt unsets) a variable for this process. For self-tests; not thread-safe with readers.
void set_env(std::string_view name, std::optional<std::string> value);

}  // namespace engine
