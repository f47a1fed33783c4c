/*
 * Holds settings as a Json object of sections, each an object of keys, with the empty section name
 * standing for keys outside any table. Reading goes from load through from_text, which converts
 * the parsed TOML by from_node; writing goes from save through to_text and the emit functions. set
 * admits only what storable accepts, so that the text written can be read back as the same values.
 * The typed getters all look a value up through get and leave the fallback to the shared Json
 * helpers.
 */
#include "engine/core/Cfg.h"

#include <toml++/toml.h>

#include <cmath>
#include <sstream>

#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"

namespace engine {
namespace {

// Everything TOML can hold and read back to the same Json.
bool storable(const Json& v, int depth) {
    // The outermost value has depth 0, so 33 nested levels pass. The limit bounds the recursion
    // here and, for values that come in through set, in emit_value, which descends the same way.
    if (depth > 32) return false;
    switch (v.type()) {
        case Json::value_t::number_integer:
        case Json::value_t::boolean:
            return true;
        case Json::value_t::number_unsigned:
            // The largest signed 64-bit integer passes and the next one up is refused, because
            // from_node reads integers back as int64_t.
            return v.get<uint64_t>() <= uint64_t(INT64_MAX);
        case Json::value_t::number_float:
            // from_node drops infinities and NaN, so a value like that would vanish on the next
            // load.
            return std::isfinite(v.get<double>());
        case Json::value_t::string:
            return utf8_valid(v.get_ref<const std::string&>());
        case Json::value_t::array:
            for (const Json& e : v)
                if (!storable(e, depth + 1)) return false;
            return true;
        case Json::value_t::object:
            for (auto it = v.begin(); it != v.end(); ++it)
                if (!utf8_valid(it.key()) || !storable(it.value(), depth + 1)) return false;
            return true;
        // Null and binary values end up here. As containers are checked element by element, one
        // null inside an array refuses the whole array.
        default:
            return false;
    }
}

// Converts a parsed node with all its children. One non-finite real anywhere inside makes the
// whole result nullopt: [1.0, nan] is refused entirely, not shortened to [1.0], which would shift
// the positions of later elements.
std::optional<Json> from_node(const toml::node& n) {
    if (auto i = n.as_integer()) return Json(int64_t(i->get()));
    if (auto f = n.as_floating_point()) {
        double d = f->get();
        if (!std::isfinite(d)) return std::nullopt;
        return Json(d);
    }
    if (auto b = n.as_boolean()) return Json(b->get());
    if (auto s = n.as_string()) return Json(s->get());
    if (auto a = n.as_array()) {
        Json out = Json::array();
        for (const toml::node& e : *a) {
            auto v = from_node(e);
            if (!v) return std::nullopt;
            out.push_back(std::move(*v));
        }
        return out;
    }
    if (auto t = n.as_table()) {
        Json out = Json::object();
        for (auto&& [k, e] : *t) {
            auto v = from_node(e);
            if (!v) return std::nullopt;
            out[std::string(k.str())] = std::move(*v);
        }
        return out;
    }
    // Dates and times: kept as their TOML text.
    std::ostringstream ss;
    // The result is an ordinary Json string, so a date that has been loaded is written by the next
    // save as quoted text and is a string from then on.
    if (auto d = n.as_date())
        ss << d->get();
    else if (auto tm = n.as_time())
        ss << tm->get();
    else if (auto dt = n.as_date_time())
        ss << dt->get();
    return Json(ss.str());
}

// Writes a TOML basic string on one line, escaping quotes, backslashes and control characters.
void emit_string(std::string& out, std::string_view s) {
    static const char HEX[] = "0123456789ABCDEF";
    out += '"';
    // The bytes are taken as unsigned so that those of 0x80 and above, the parts of multi-byte
    // UTF-8 characters, fail the c < 0x20 test and are copied as they are.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u00";
                    out += HEX[c >> 4];
                    out += HEX[c & 15];
                } else {
                    out += char(c);
                }
        }
    }
    out += '"';
}

void emit_key(std::string& out, std::string_view k) {
    // An empty key is valid TOML only in quotes. Any character outside letters, digits, underscore
    // and hyphen also forces them: an unquoted a.b would be read as key b inside a table a.
    bool bare = !k.empty();
    for (char c : k)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-'))
            bare = false;
    if (bare)
        out += k;
    else
        emit_string(out, k);
}

void emit_value(std::string& out, const Json& v) {
    switch (v.type()) {
        case Json::value_t::number_integer:
            out += std::to_string(v.get<int64_t>());
            break;
        case Json::value_t::number_unsigned:
            out += std::to_string(v.get<uint64_t>());
            break;
        case Json::value_t::boolean:
            out += v.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_float: {
            std::string r = real_str(v.get<double>());
            // A real whose text has neither a point nor an exponent, such as 3, is written as 3.0;
            // otherwise it would be read back as an integer.
            if (r.find_first_of(".e") == std::string::npos) r += ".0";
            out += r;
            break;
        }
        case Json::value_t::string:
            emit_string(out, v.get_ref<const std::string&>());
            break;
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const Json& e : v) {
                if (!first) out += ", ";
                first = false;
                emit_value(out, e);
            }
            out += ']';
            break;
        }
        // Nested maps become inline tables on a single line, as in { a = 1, b = 2 }, and an empty
        // one becomes {}. The flag picks the separator before each entry and the closing form at
        // the end.
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                out += first ? " " : ", ";
                first = false;
                emit_key(out, it.key());
                out += " = ";
                emit_value(out, it.value());
            }
            out += first ? "}" : " }";
            break;
        }
        default:
            out += "\"\"";
            break;  // unreachable: set() refuses what TOML can't hold
    }
}

}  // namespace

// Parse errors arrive as exceptions and end, like any other, in nullopt, so the caller gets either
// a whole Cfg or none.
std::optional<Cfg> Cfg::from_text(std::string_view text) {
    try {
        toml::table root = toml::parse(text);
        Cfg cfg;
        for (auto&& [k, node] : root) {
            std::string key(k.str());
            if (auto t = node.as_table()) {
                Json& section = cfg._data[key];
                // A section seen for the first time starts out as null. Making it an object before
                // the loop means that a header with no keys under it is still kept as an empty
                // section.
                if (!section.is_object()) section = Json::object();
                for (auto&& [k2, n2] : *t) {
                    // Non-finite reals are refused: that key reads as missing. Maps can't live outside a
                    // section (a quoted empty table name), they would come back as sections of their own.
                    auto v = from_node(n2);
                    if (v && !(key.empty() && v->is_object())) section[std::string(k2.str())] = std::move(*v);
                }
            } else if (auto v = from_node(node)) {
                Json& section = cfg._data[""];
                if (!section.is_object()) section = Json::object();
                section[key] = std::move(*v);
            }
        }
        // Keys outside any section have no header: an empty one would not survive a save.
        if (const Json* root = jget(cfg._data, ""); root && root->empty()) cfg._data.erase("");
        return cfg;
    } catch (...) {
        return std::nullopt;
    }
}

std::string Cfg::to_text() const {
    std::string out;
    try {
        // Keys outside any section have to be written first, because after a [section] line TOML
        // counts every following key as part of that section.
        if (const Json* root = jobj(jget(_data, ""))) {
            for (auto it = root->begin(); it != root->end(); ++it) {
                emit_key(out, it.key());
                out += " = ";
                emit_value(out, it.value());
                out += '\n';
            }
        }
        for (auto s = _data.begin(); s != _data.end(); ++s) {
            if (s.key().empty()) continue;
            // Puts a blank line before each header except one that opens the text.
            if (!out.empty()) out += '\n';
            out += '[';
            emit_key(out, s.key());
            out += "]\n";
            for (auto it = s.value().begin(); it != s.value().end(); ++it) {
                emit_key(out, it.key());
                out += " = ";
                // A map inside a section is written as an inline table, so a file that used a
                // [a.b] header comes back from a save with b = { ... } under [a]: the same data in
                // another layout.
                emit_value(out, it.value());
                out += '\n';
            }
        }
    } catch (...) {
    }
    return out;
}

// Has three outcomes: with no file the result is returned as constructed, readable text gives OK
// with its data, and anything else gives CORRUPT with a default cfg.
CfgLoad Cfg::load(const std::string& path) {
    CfgLoad r;
    if (!file_exists(path)) return r;
    std::optional<std::string> text = read_file(path, size_t(64) << 20);
    // A failed read and a failed parse are treated alike from here on.
    std::optional<Cfg> cfg = text ? from_text(*text) : std::nullopt;
    if (cfg) {
        r.status = CfgLoad::OK;
        r.cfg = std::move(*cfg);
        return r;
    }
    r.status = CfgLoad::CORRUPT;
    // Done before the caller goes on with defaults, so the damaged file is dealt with ahead of any
    // later save to the same path.
    std::string aside = keep_aside(path);
    if (!aside.empty())
        log("cfg", "%s is corrupt; kept aside as %s, using defaults", path.c_str(), aside.c_str());
    else
        log("cfg", "%s is corrupt and could not be kept aside; using defaults", path.c_str());
    return r;
}

bool Cfg::save(const std::string& path, bool owner_only) const {
    return write_atomic(path, to_text(), owner_only);
}

// The pointer leads into this object's own data, so it must not be kept across a set or an erase.
const Json* Cfg::get(std::string_view section, std::string_view key) const {
    return jget(jget(_data, section), key);
}

int64_t Cfg::get_int(std::string_view section, std::string_view key, int64_t def, int64_t lo,
                     int64_t hi) const {
    return jint(get(section, key), def, lo, hi);
}
double Cfg::get_real(std::string_view section, std::string_view key, double def) const {
    return jreal(get(section, key), def);
}
bool Cfg::get_bool(std::string_view section, std::string_view key, bool def) const {
    return jbool(get(section, key), def);
}
std::string Cfg::get_str(std::string_view section, std::string_view key, std::string_view def) const {
    return jstr(get(section, key), def);
}

// Stores a value, creating its section when needed. All checks come before the first change, so a
// refused value leaves the settings as they were and returns false. An exception also becomes
// false.
bool Cfg::set(std::string_view section, std::string_view key, Json value) {
    try {
        // Null means removal and counts as success even if the key was never there; TOML has no
        // null that could be stored instead.
        if (value.is_null()) {
            erase(section, key);
            return true;
        }
        if (!utf8_valid(section) || !utf8_valid(key) || !storable(value, 0)) return false;
        // A map outside any section would read back as a section of its own.
        if (section.empty() && value.is_object()) return false;
        Json& s = _data[std::string(section)];
        if (!s.is_object()) s = Json::object();
        s[std::string(key)] = std::move(value);
        return true;
    } catch (...) {
        return false;
    }
}

bool Cfg::has(std::string_view section, std::string_view key) const {
    return get(section, key) != nullptr;
}

void Cfg::erase(std::string_view section, std::string_view key) {
    auto it = _data.find(std::string(section));
    // An unknown section is simply ignored.
    if (it == _data.end() || !it->is_object()) return;
    it->erase(std::string(key));
    // Removing the last key removes the section too, so that to_text doesn't write a header with
    // nothing under it.
    if (it->empty()) _data.erase(it);
}

void Cfg::erase_section(std::string_view section) {
    _data.erase(std::string(section));
}

// The list includes the empty name when there are keys outside any section.
std::vector<std::string> Cfg::sections() const {
    std::vector<std::string> out;
    for (auto it = _data.begin(); it != _data.end(); ++it) out.push_back(it.key());
    return out;
}

// Returns copies of the names, so a caller can erase keys while going through the list. An unknown
// section gives an empty list.
std::vector<std::string> Cfg::keys(std::string_view section) const {
    std::vector<std::string> out;
    if (const Json* s = jobj(jget(_data, section)))
        for (auto it = s->begin(); it != s->end(); ++it) out.push_back(it.key());
    return out;
}

}  // namespace engine
