#include "AccountStore.h"

#include <openssl/sha.h>

#include "engine/core/Clock.h"
#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/SecureRandom.h"
#include "engine/core/Text.h"

using engine::Json;

bool AccountStore::open(const std::string& dir) {
    engine::make_dirs(dir);
    _path = dir + "/accounts.json";
    _accounts.clear();
    _tokens.clear();
    auto text = engine::read_file(_path);
    if (!text) return true;
    auto root = engine::json_parse(*text);
    if (!root || !root->is_object()) {
        std::string aside = engine::keep_aside(_path);
        engine::log("devserver", "accounts file unreadable; kept aside as %s", aside.c_str());
        return true;
    }
    if (const Json* accs = engine::jobj(*root, "accounts")) {
        for (auto it = accs->begin(); it != accs->end(); ++it) {
            const Json& a = it.value();
            if (!a.is_object()) continue;
            DevAccount acc;
            acc.id = it.key();
            acc.secret_hash = engine::jstr(a, "secret_hash", "");
            acc.name = engine::jstr(a, "name", "Player");
            acc.name_source = engine::jstr(a, "name_source", "skr");
            acc.custom_name = engine::jstr(a, "custom_name", "");
            acc.avatar = engine::jint(a, "avatar", 0);
            acc.joined = engine::jint(a, "joined", 0);
            if (const Json* ids = engine::jarr(a, "identities")) acc.identities = *ids;
            if (const Json* p = engine::jobj(a, "progress")) acc.progress = *p;
            if (const Json* b = engine::jarr(a, "blocks"))
                for (const Json& x : *b)
                    if (x.is_string()) acc.blocks.insert(x.get<std::string>());
            _accounts[acc.id] = std::move(acc);
        }
    }
    if (const Json* toks = engine::jobj(*root, "tokens"))
        for (auto it = toks->begin(); it != toks->end(); ++it)
            if (it.value().is_string() && _accounts.count(it.value().get<std::string>()))
                _tokens[it.key()] = it.value().get<std::string>();
    return true;
}

bool AccountStore::flush() {
    if (!_dirty) return true;
    Json accs = Json::object();
    for (auto& [id, a] : _accounts) {
        Json blocks = Json::array();
        for (auto& b : a.blocks) blocks.push_back(b);
        accs[id] = {{"secret_hash", a.secret_hash}, {"name", a.name},         {"name_source", a.name_source},
                    {"custom_name", a.custom_name}, {"avatar", a.avatar},     {"joined", a.joined},
                    {"identities", a.identities},   {"progress", a.progress}, {"blocks", blocks}};
    }
    Json toks = Json::object();
    for (auto& [t, id] : _tokens) toks[t] = id;
    Json root = {{"accounts", accs}, {"tokens", toks}};
    if (!engine::write_atomic(_path, engine::json_dump(root), true)) {
        engine::log("devserver", "could not write the accounts file");
        return false;
    }
    _dirty = false;
    return true;
}

DevAccount* AccountStore::by_id(const std::string& id) {
    auto it = _accounts.find(id);
    return it == _accounts.end() ? nullptr : &it->second;
}

DevAccount* AccountStore::by_token(const std::string& token) {
    if (token.empty()) return nullptr;
    auto it = _tokens.find(token);
    return it == _tokens.end() ? nullptr : by_id(it->second);
}

DevAccount* AccountStore::by_secret(const std::string& secret) {
    std::string h = sha256_hex(secret);
    for (auto& [id, a] : _accounts)
        if (a.secret_hash == h) return &a;
    return nullptr;
}

DevAccount& AccountStore::create(const std::string& secret) {
    DevAccount a;
    a.id = engine::uuid_v4();
    a.secret_hash = secret.empty() ? "" : sha256_hex(secret);
    std::string seed = engine::secure_bytes(8);
    uint64_t s = 0;
    for (unsigned char c : seed) s = (s << 8) | c;
    a.name = generated_name(s);
    a.avatar = int64_t(s % 1000000);
    a.joined = int64_t(engine::clock().unix_time());
    _dirty = true;
    return _accounts[a.id] = std::move(a);
}

std::string AccountStore::issue_token(const std::string& account_id) {
    std::string t = random_token();
    _tokens[t] = account_id;
    _dirty = true;
    return t;
}

void AccountStore::remove(const std::string& id) {
    _accounts.erase(id);
    for (auto it = _tokens.begin(); it != _tokens.end();)
        it = it->second == id ? _tokens.erase(it) : std::next(it);
    for (auto& [other, a] : _accounts) a.blocks.erase(id);
    _dirty = true;
}

std::string AccountStore::sha256_hex(const std::string& data) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
    std::string out;
    for (unsigned char c : md) out += engine::strf("%02x", c);
    return out;
}

std::string AccountStore::random_token() {
    return engine::base64url_encode(engine::secure_bytes(32));
}

std::string AccountStore::generated_name(uint64_t seed) {
    static const char* FIRST[] = {"Sunny", "Brisk", "Mossy", "Copper", "Lucky", "Quiet", "Zippy", "Amber"};
    static const char* SECOND[] = {"Otter",  "Magpie", "Comet", "Badger",
                                   "Pebble", "Falcon", "Maple", "Quill"};
    return std::string(FIRST[seed % 8]) + SECOND[(seed / 8) % 8] + std::to_string(10 + (seed / 64) % 90);
}
