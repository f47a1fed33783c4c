#pragma once
// The stand-in server's accounts, sign-in tokens, progress and block lists, kept in one JSON file in its data
// folder and rewritten atomically after every change.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/core/Json.h"

struct DevAccount {
    std::string id;
    std::string secret_hash;  // SHA-256 of the device secret, hex; "" for a wallet-only account
    std::string name;
    std::string name_source = "skr";
    std::string custom_name;
    int64_t avatar = 0;
    int64_t joined = 0;
    engine::Json identities = engine::Json::array();
    engine::Json progress = engine::Json::object();  // the progress file's sections, as Game writes them
    std::set<std::string> blocks;                    // account ids this account blocks
    std::string country = "XX";
};

class AccountStore {
public:
    // Reads dir/accounts.json; a corrupt file is kept aside and the store starts empty.
    bool open(const std::string& dir);
    // Writes the whole store when anything changed; false when the write failed.
    bool flush();
    void mark_dirty() { _dirty = true; }

    DevAccount* by_id(const std::string& id);
    DevAccount* by_token(const std::string& token);
    DevAccount* by_secret(const std::string& secret);
    DevAccount& create(const std::string& secret);
    std::string issue_token(const std::string& account_id);
    void remove(const std::string& id);

    static std::string sha256_hex(const std::string& data);
    static std::string random_token();
    static std::string generated_name(uint64_t seed);

    size_t size() const { return _accounts.size(); }

private:
    std::string _path;
    std::map<std::string, DevAccount> _accounts;
    std::map<std::string, std::string> _tokens;  // token -> account id
    bool _dirty = false;
};
