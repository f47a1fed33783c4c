#pragma once
// The stand-in server's accounts, sign-in tokens, progress, block lists and reports, kept in an SQLite
// database in its data folder. Everything is held in memory for lookups; changes are marked and written
// by flush() in one transaction, which the server runs before it replies.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Json.h"

struct sqlite3;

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

struct DevReport {
    int64_t at = 0;
    std::string from, about, reason;
};

class AccountStore {
public:
    static constexpr const char* DB_FILE = "accounts.db";
    // The file of earlier versions, imported once into the database and then kept aside.
    static constexpr const char* LEGACY_FILE = "accounts.json";
    // Sign-in tokens alive per account; issuing one more retires the oldest.
    static constexpr size_t MAX_TOKENS = 4;

    AccountStore() = default;
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Opens (or creates, owner-only) dir/accounts.db and reads it. A database that cannot be opened or
    // read is kept aside with its write-ahead log and index, and a new one started. False only when no
    // database can be had at all.
    bool open(const std::string& dir);
    // Writes every marked change in one transaction. When that fails none of it stays: the accounts it
    // touched are read back as stored and named by unconfirmed() until the next flush, and the failure
    // is logged once until a write succeeds again.
    bool flush();
    const std::set<std::string>& unconfirmed() const { return _unconfirmed; }
    // The account's row changed (name, avatar, progress, blocks ...).
    void mark_dirty(const DevAccount& a) { _dirty.insert(a.id); }

    DevAccount* by_id(const std::string& id);
    DevAccount* by_token(const std::string& token);
    DevAccount* by_secret(const std::string& secret);
    DevAccount& create(const std::string& secret);
    std::string issue_token(const std::string& account_id);
    void remove(const std::string& id);

    void add_report(DevReport r) { _new_reports.push_back(std::move(r)); }
    // Every report kept, oldest first (read from the database).
    std::vector<DevReport> reports();

    static std::string sha256_hex(const std::string& data);
    static std::string random_token();
    static std::string generated_name(uint64_t seed);

    size_t size() const { return _accounts.size(); }
    size_t token_count() const { return _tokens.size(); }

private:
    bool _open_db(const std::string& path);
    bool _create_schema();
    void _set_aside_odd_companions();
    void _set_aside_whole(const std::string& wal_copy, bool have_copy);
    bool _load();
    void _take_row(DevAccount a);
    void _forget(const std::string& id);
    void _read_back(const std::set<std::string>& ids);
    void _drop_pending();
    void _import_legacy(const std::string& dir);
    bool _exec(const char* sql, bool quiet = false);
    void _close();

    sqlite3* _db = nullptr;
    std::string _path;
    std::map<std::string, DevAccount> _accounts;
    std::unordered_map<std::string, std::string> _by_secret;  // secret hash -> account id
    std::unordered_map<std::string, std::string> _tokens;     // token hash -> account id
    std::map<std::string, std::deque<std::string>>
        _account_tokens;  // account id -> token hashes, oldest first
    int64_t _token_serial = 0;

    // Changes waiting for flush().
    std::set<std::string> _dirty;                                  // account rows to write
    std::set<std::string> _removed;                                // accounts to delete (with their tokens)
    std::vector<std::pair<std::string, std::string>> _new_tokens;  // [token hash, account id]
    std::set<std::string> _retired_tokens;                         // token hashes to delete
    std::vector<DevReport> _new_reports;
    std::set<std::string> _unconfirmed;  // accounts whose changes the last flush could not store
    bool _write_failing = false;
    int _frames_at_open = -1;  // frames of the write-ahead log SQLite took on opening
};
