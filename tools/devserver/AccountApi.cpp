/*
 * Answers one HTTP request per handle() call: the path is normalised and checked against a table
 * of methods, the body parsed and the bearer token looked up, then _route() picks the branch and
 * passes "/me" paths to _me() with the signed-in account. Branches change accounts only in the
 * store's memory, and handle() flushes the store afterwards, so a branch has to queue its edits
 * before it returns. Account pointers belong to the store and must not be used after a removal or
 * that flush.
 */
#include "AccountApi.h"

#include <cctype>
#include <optional>
#include <string_view>
#include <utility>

#include "AnalyticsCapture.h"
#include "PlayRooms.h"
#include "RuleCores.h"
#include "engine/core/Hash.h"
#include "engine/core/Text.h"
#include "services/Game.h"

using engine::Json;

namespace {

HttpResponseOut reply(int status, const Json& body) {
    return {status, engine::json_dump(body)};
}
HttpResponseOut error(int status, const char* word) {
    return reply(status, Json{{"error", word}});
}

// The methods each known path answers ("A, B" as an Allow header lists them); null for unknown paths. The
// transport answers HEAD as GET.
const char* allowed_methods(const std::string& path) {
    // _route() and _me() test path and method again, so a new call needs an entry here as well as
    // its branch: without the entry, a wrong method ends in 404 instead of 405.
    static const std::pair<const char*, const char*> ROUTES[] = {
        {"/auth/guest", "POST"},
        {"/economy", "GET, HEAD"},
        {"/batch", "POST"},
        {"/batch/", "POST"},
        {"/auth/solana/challenge", "POST"},
        {"/auth/solana/verify", "POST"},
        {"/me", "GET, HEAD, DELETE"},
        {"/me/name", "POST"},
        {"/me/name/reroll", "POST"},
        {"/me/avatar/reroll", "POST"},
    };
    for (auto& [p, m] : ROUTES)
        if (path == p) return m;
    return nullptr;
}

// Compares whole entries, so "GET, HEAD" accepts "HEAD" but not "HE". At the last entry comma is
// npos: substr takes the rest, and the emptied view ends the loop.
bool method_allowed(std::string_view allowed, std::string_view method) {
    while (!allowed.empty()) {
        size_t comma = allowed.find(", ");
        if (allowed.substr(0, comma) == method) return true;
        allowed = comma == std::string_view::npos ? std::string_view{} : allowed.substr(comma + 2);
    }
    return false;
}

// The credential of an "Authorization: Bearer <token>" header; the scheme's name is case-insensitive.
std::optional<std::string> bearer_token(const std::string& header) {
    static constexpr std::string_view SCHEME = "bearer ";
    // "Bearer " with nothing after it stops here; one followed only by more spaces stops at the
    // search below.
    if (header.size() <= SCHEME.size()) return std::nullopt;
    for (size_t i = 0; i < SCHEME.size(); ++i)
        if (std::tolower((unsigned char)header[i]) != SCHEME[i]) return std::nullopt;
    size_t start = header.find_first_not_of(' ', SCHEME.size());
    if (start == std::string::npos) return std::nullopt;
    return header.substr(start);
}

// Length counts UTF-8 characters, but content is tested byte by byte: in the default C locale
// "José" passes with 4 and then fails as name_chars. *err is set on every false return.
bool valid_name(const std::string& name, const char** err) {
    size_t n = engine::utf8_length(name);
    if (n < 3 || n > 16) return *err = "name_length", false;
    for (char c : name)
        if (!(std::isalnum((unsigned char)c) || c == '_' || c == ' ')) return *err = "name_chars", false;
    // The minimum length above guarantees that front() and back() have a character to read.
    if (name.front() == ' ' || name.back() == ' ') return *err = "name_chars", false;
    return true;
}

}  // namespace

AccountApi::AccountApi(AccountStore& store, const RuleCores& cores, AnalyticsCapture& capture,
                       PlayRooms& rooms)
    : _store(store), _cores(cores), _capture(capture), _rooms(rooms) {}

HttpResponseOut AccountApi::handle(const HttpRequestIn& req) {
    std::string path = req.target.substr(0, req.target.find('?'));
    // Drops three characters, not four, to keep the slash: "/v1/me" becomes "/me".
    if (path.starts_with("/v1/")) path = path.substr(3);
    if (const char* allowed = allowed_methods(path); allowed && !method_allowed(allowed, req.method)) {
        HttpResponseOut out = error(405, "method_not_allowed");
        out.allow = allowed;
        return out;
    }
    // An empty body reaches the branches as JSON null.
    Json body = nullptr;
    if (!req.body.empty()) {
        auto j = engine::json_parse(req.body);
        if (!j) return error(400, "bad_json");
        body = *j;
    }
    DevAccount* acc = nullptr;
    // A missing, malformed or unknown token leaves acc null instead of failing, because guest
    // sign-in, the economy and batches need no account.
    if (auto token = bearer_token(req.authorization)) acc = _store.by_token(*token);
    HttpResponseOut out = _route(req.method, path, acc, body);
    // What the reply would confirm is not stored; the store has gone back to what is.
    if (!_store.flush()) return error(503, "unavailable");
    return out;
}

// Stats are worked out by a core made from the account for this call. secret_hash, progress and
// blocks stay out of the reply.
Json AccountApi::_account_json(const DevAccount& a) const {
    auto g = _cores.make(a);
    Json stats = {{"total", g->total},
                  {"rebirths", g->rebirths},
                  {"pets", int(g->pets.size())},
                  {"biomes", int(g->unlocked_biomes.size())}};
    return {{"id", a.id},
            {"name", a.name},
            {"name_source", a.name_source},
            {"custom_name", a.custom_name},
            {"avatar", a.avatar},
            {"identities", a.identities},
            {"country", a.country},
            {"stats", stats},
            {"joined", a.joined}};
}

HttpResponseOut AccountApi::_route(const std::string& method, const std::string& path, DevAccount* acc,
                                   const Json& body) {
    if (method == "POST" && path == "/auth/guest") {
        std::string secret = engine::jstr(body, "device_secret", "");
        if (secret.size() < 16 || secret.size() > 256) return error(400, "bad_secret");
        DevAccount* a = _store.by_secret(secret);
        // A known secret returns to its account, so repeating the call creates no second one,
        // though it does issue another token.
        if (!a) a = &_store.create(secret);
        std::string token = _store.issue_token(a->id);
        return reply(200, Json{{"token", token}, {"account", _account_json(*a)}});
    }
    if (method == "GET" && path == "/economy") return {200, _cores.econ_text()};
    if (method == "POST" && (path == "/batch/" || path == "/batch")) return _capture.take(body);
    if (method == "POST" && path == "/auth/solana/challenge") {
        if (!acc) return error(401, "unauthorized");
        return reply(200,
                     Json{{"code", engine::uuid_v4()}, {"statement", "Sign in to Quillory (local server)"}});
    }
    if (method == "POST" && path == "/auth/solana/verify") {
        if (!acc) return error(401, "unauthorized");
        // The local server cannot check wallet signatures.
        return error(400, "unavailable");
    }
    // Without an account, even an unknown path such as "/me/x" gets 401; with one, _me() answers
    // 404.
    if (!path.starts_with("/me")) return error(404, "not_found");
    if (!acc) return error(401, "unauthorized");
    return _me(method, path, *acc, body);
}

HttpResponseOut AccountApi::_me(const std::string& method, const std::string& path, DevAccount& acc,
                                const Json& body) {
    if (method == "GET" && path == "/me") return reply(200, Json{{"account", _account_json(acc)}});
    if (method == "DELETE" && path == "/me") {
        // Copied because remove() erases the account that acc refers to and goes on using the id
        // afterwards.
        std::string id = acc.id;
        _rooms.close_account(id, 4001);
        _store.remove(id);
        return {204, ""};
    }
    if (method == "POST" && path == "/me/name") {
        std::string name = engine::jstr(body, "name", "");
        const char* err = "";
        // When "use" is not "custom", valid_name() never runs and err stays empty, hence the
        // name_chars fallback.
        if (engine::jstr(body, "use", "") != "custom" || !valid_name(name, &err))
            return error(400, *err ? err : "name_chars");
        acc.name = name;
        acc.name_source = "custom";
        acc.custom_name = name;
        // flush() writes only accounts queued as dirty, so an edit through acc alone would not be
        // stored.
        _store.mark_dirty(acc);
        return reply(200, Json{{"name", name}, {"name_source", "custom"}, {"custom_name", name}});
    }
    if (method == "POST" && path == "/me/name/reroll") {
        std::string seed = engine::uuid_v4();
        // For example, a hash of 100 gives "LuckyPebble11". custom_name is left as it was.
        acc.name = AccountStore::generated_name(engine::hash32(seed));
        acc.name_source = "skr";
        _store.mark_dirty(acc);
        return reply(200, Json{{"name", acc.name}, {"name_source", "skr"}});
    }
    if (method == "POST" && path == "/me/avatar/reroll") {
        acc.avatar = int64_t(engine::hash32(engine::uuid_v4()) % 1000000);
        _store.mark_dirty(acc);
        return reply(200, Json{{"avatar", acc.avatar}});
    }
    return error(404, "not_found");
}
