/*
 * Parses and writes JSON and reads values out of it with defaults in place of errors. Text is
 * scanned for nesting depth before it reaches the parser. Lookups return pointers into the
 * document, or null, and the typed readers accept null, so a missing member passes through a chain
 * of calls and ends as the default. The forms that take a key are a jget followed by the reader
 * for one value.
 */
#include "engine/core/Json.h"

#include <cmath>

namespace engine {
namespace {

// Bracket depth outside strings; the parser itself has no depth limit.
bool nesting_within(std::string_view text, int max_depth) {
    // Only depth is counted here; mismatched or stray brackets are left for the parser to reject.
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // Skips the escaped character, so an escaped quote does not end the string and expose
            // its brackets to the count.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

std::optional<Json> json_parse(std::string_view text, int max_depth) {
    if (!nesting_within(text, max_depth)) return std::nullopt;
    try {
        // With exceptions off, a syntax error comes back as a discarded value. The try block still
        // covers other failures, such as running out of memory.
        Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        if (j.is_discarded()) return std::nullopt;
        return j;
    } catch (...) {
        return std::nullopt;
    }
}

std::string json_dump(const Json& v, int indent) {
    try {
        return v.dump(indent, ' ', false, Json::error_handler_t::replace);
    } catch (...) {
        return "null";
    }
}

const Json* jget(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    // Borrows the object without copying it. The returned pointer belongs to obj and can dangle
    // once members are added or removed.
    const auto& m = obj.get_ref<const Json::object_t&>();
    auto it = m.find(std::string(key));
    return it == m.end() ? nullptr : &it->second;
}

const Json* jget(const Json* obj, std::string_view key) {
    return obj ? jget(*obj, key) : nullptr;
}

int64_t to_int_clamped(double x, int64_t def, int64_t lo, int64_t hi) {
    if (lo > hi) std::swap(lo, hi);
    // NaN must go first: it fails both range comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(x)) return def;
    double t = std::trunc(x);
    // 2^63 is exact in a double; every double below it (and >= -2^63) converts without overflow.
    if (t >= 9223372036854775808.0) return hi;
    // Exactly -2^63 fits in int64_t, so this test is strict while the upper one is not.
    if (t < -9223372036854775808.0) return lo;
    int64_t v = static_cast<int64_t>(t);
    return v < lo ? lo : v > hi ? hi : v;
}

int64_t jint(const Json* v, int64_t def, int64_t lo, int64_t hi) {
    if (!v) return def;
    if (lo > hi) std::swap(lo, hi);
    // Must come before the signed test, because is_number_integer is also true for unsigned
    // values, and those above the int64_t maximum would not survive the signed read.
    if (v->is_number_unsigned()) {
        uint64_t u = v->get<uint64_t>();
        // A negative hi is tested first since it would turn into a huge unsigned number. With hi =
        // 100, a value of 18446744073709551615 gives 100.
        if (hi < 0 || u > uint64_t(hi)) return hi;
        int64_t s = static_cast<int64_t>(u);
        return s < lo ? lo : s;
    }
    if (v->is_number_integer()) {
        int64_t s = v->get<int64_t>();
        return s < lo ? lo : s > hi ? hi : s;
    }
    if (v->is_number_float()) return to_int_clamped(v->get<double>(), def, lo, hi);
    return def;
}

double jreal(const Json* v, double def) {
    if (!v || !v->is_number()) return def;
    // Integers beyond 2^53 may be rounded here.
    double d = v->get<double>();
    return std::isfinite(d) ? d : def;
}

bool jbool(const Json* v, bool def) {
    return v && v->is_boolean() ? v->get<bool>() : def;
}

std::string jstr(const Json* v, std::string_view def) {
    if (v && v->is_string()) return v->get_ref<const std::string&>();
    return std::string(def);
}

const Json* jarr(const Json* v) {
    return v && v->is_array() ? v : nullptr;
}
const Json* jobj(const Json* v) {
    return v && v->is_object() ? v : nullptr;
}

const Json* jat(const Json* arr, size_t i) {
    if (!arr || !arr->is_array()) return nullptr;
    const auto& a = arr->get_ref<const Json::array_t&>();
    return i < a.size() ? &a[i] : nullptr;
}

size_t jlen(const Json* arr) {
    // The array test matters because size() also counts the members of an object.
    return arr && arr->is_array() ? arr->size() : 0;
}

int64_t jint(const Json& obj, std::string_view key, int64_t def, int64_t lo, int64_t hi) {
    // jget passes on null for a missing key, which the one-value form turns into def.
    return jint(jget(obj, key), def, lo, hi);
}
int64_t jint(const Json* obj, std::string_view key, int64_t def, int64_t lo, int64_t hi) {
    return jint(jget(obj, key), def, lo, hi);
}
double jreal(const Json& obj, std::string_view key, double def) {
    return jreal(jget(obj, key), def);
}
double jreal(const Json* obj, std::string_view key, double def) {
    return jreal(jget(obj, key), def);
}
bool jbool(const Json& obj, std::string_view key, bool def) {
    return jbool(jget(obj, key), def);
}
bool jbool(const Json* obj, std::string_view key, bool def) {
    return jbool(jget(obj, key), def);
}
std::string jstr(const Json& obj, std::string_view key, std::string_view def) {
    return jstr(jget(obj, key), def);
}
std::string jstr(const Json* obj, std::string_view key, std::string_view def) {
    return jstr(jget(obj, key), def);
}
const Json* jarr(const Json& obj, std::string_view key) {
    return jarr(jget(obj, key));
}
const Json* jarr(const Json* obj, std::string_view key) {
    return jarr(jget(obj, key));
}
const Json* jobj(const Json& obj, std::string_view key) {
    return jobj(jget(obj, key));
}
const Json* jobj(const Json* obj, std::string_view key) {
    return jobj(jget(obj, key));
}

}  // namespace engine
