// Safe access over nlohmann::json: reading never throws; wrong type or missing gives the caller's default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Ordered: several data files mean something by the order of their keys (shops, levels), so objects
// keep the order in which they were read or written.
using Json = nlohmann::ordered_json;

inline constexpr int64_t JINT_MIN = std::numeric_limits<int64_t>::min();
inline constexpr int64_t JINT_MAX = std::numeric_limits<int64_t>::max();

// nullopt on any syntax error, on trailing garbage and on nesting deeper than max_depth.
std::optional<Json> json_parse(std::string_view text, int max_depth = 64);
// Compact (indent < 0) or indented text; invalid UTF-8 in strings is replaced, never thrown.
std::string json_dump(const Json& v, int indent = -1);

// Member `key` of an object; nullptr when v isn't an object or the key is missing.
const Json* jget(const Json& obj, std::string_view key);
const Json* jget(const Json* obj, std::string_view key);

// The whole-number cut for every real: truncates toward zero and clamps into [lo, hi];
// NaN -> def, +-inf -> the bound. lo > hi is treated as swapped.
int64_t to_int_clamped(double x, int64_t def, int64_t lo = JINT_MIN, int64_t hi = JINT_MAX);

// Integers and finite reals (truncated toward zero), clamped into [lo, hi]. Bools and strings are
// not numbers -> def. NaN -> def, +-inf -> bound.
int64_t jint(const Json* v, int64_t def, int64_t lo = JINT_MIN, int64_t hi = JINT_MAX);
// Any number as a finite double; everything else -> def.
double jreal(const Json* v, double def);
bool jbool(const Json* v, bool def);
std::string jstr(const Json* v, std::string_view def = {});
// v itself when it is an array / object, else nullptr.
const Json* jarr(const Json* v);
const Json* jobj(const Json* v);
// Element i of an array; nullptr when arr isn't an array or i is out of range.
const Json* jat(const Json* arr, size_t i);
// Number of elements of an array; 0 for anything else.
size_t jlen(const Json* arr);

// Key-taking forms: the same as jint(jget(obj, key), ...).
int64_t jint(const Json& obj, std::string_view key, int64_t def, int64_t lo = JINT_MIN,
             int64_t hi = JINT_MAX);
int64_t jint(const Json* obj, std::string_view key, int64_t def, int64_t lo = JINT_MIN,
             int64_t hi = JINT_MAX);
double jreal(const Json& obj, std::string_view key, double def);
double jreal(const Json* obj, std::string_view key, double def);
bool jbool(const Json& obj, std::string_view key, bool def);
bool jbool(const Json* obj, std::string_view key, bool def);
std::string jstr(const Json& obj, std::string_view key, std::string_view def);
std::string jstr(const Json* obj, std::string_view key, std::string_view def);
const Json* jarr(const Json& obj, std::string_view key);
const Json* jarr(const Json* obj, std::string_view key);
const Json* jobj(const Json& obj, std::string_view key);
const Json* jobj(const Json* obj, std::string_view key);

}  // namespace engine
