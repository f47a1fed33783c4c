// Sectioned typed key/value files (".cfg", TOML syntax). Values are held as Json and keep their types:
// whole numbers, reals, bools, strings, lists (may mix types) and maps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Json.h"

namespace engine {

struct CfgLoad;

class Cfg {
public:
    // Missing file -> MISSING with an empty Cfg. Unreadable or unparsable file -> CORRUPT: the file is
    // kept aside (renamed, never overwritten), one line is logged, an empty Cfg is returned.
    static CfgLoad load(const std::string& path);
    // nullopt when the text isn't valid TOML. Never throws.
    static std::optional<Cfg> from_text(std::string_view text);
    std::string to_text() const;
    // Atomic replace of the file; false (old file intact) on failure.
    bool save(const std::string& path, bool owner_only = false) const;

    // nullptr when the section or key is missing.
    const Json* get(std::string_view section, std::string_view key) const;
    int64_t get_int(std::string_view section, std::string_view key, int64_t def, int64_t lo = JINT_MIN,
                    int64_t hi = JINT_MAX) const;
    double get_real(std::string_view section, std::string_view key, double def) const;
    bool get_bool(std::string_view section, std::string_view key, bool def) const;
    std::string get_str(std::string_view section, std::string_view key, std::string_view def) const;

    // Stores a copy. A null value erases the key. Refused (false, nothing stored) when the value holds a
    // non-finite real or a whole number above INT64_MAX anywhere inside it.
    bool set(std::string_view section, std::string_view key, Json value);
    bool has(std::string_view section, std::string_view key) const;
    void erase(std::string_view section, std::string_view key);
    void erase_section(std::string_view section);
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;
    // {section: {key: value}}. Keys outside any section live in section "".
    const Json& data() const { return _data; }

private:
    Json _data = Json::object();
};

struct CfgLoad {
    enum Status { MISSING, OK, CORRUPT };
    Status status = MISSING;
    Cfg cfg;
};
using CfgStatus = CfgLoad::Status;

}  // namespace engine
