#include "AccountStore.h"

#include <fcntl.h>
#include <openssl/sha.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/Clock.h"
#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/SecureRandom.h"
#include "engine/core/Text.h"

using engine::Json;
namespace fs = std::filesystem;

namespace {

// One prepared statement, finalized when it goes out of scope.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &_s, nullptr) != SQLITE_OK) _s = nullptr;
    }
    ~Stmt() { sqlite3_finalize(_s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool ok() const { return _s != nullptr; }
    Stmt& text(int i, const std::string& v) {
        sqlite3_bind_text(_s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& num(int i, int64_t v) {
        sqlite3_bind_int64(_s, i, v);
        return *this;
    }
    // Runs a statement that returns no rows, ready to be bound again.
    bool run() {
        int rc = sqlite3_step(_s);
        sqlite3_reset(_s);
        sqlite3_clear_bindings(_s);
        return rc == SQLITE_DONE;
    }
    bool row() { return sqlite3_step(_s) == SQLITE_ROW; }
    // Ready to be bound and stepped again after rows were read.
    void reset() {
        sqlite3_reset(_s);
        sqlite3_clear_bindings(_s);
    }
    std::string col_text(int i) const {
        const unsigned char* t = sqlite3_column_text(_s, i);
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(_s, i))) : "";
    }
    int64_t col_num(int i) const { return sqlite3_column_int64(_s, i); }

private:
    sqlite3_stmt* _s = nullptr;
};

Json parsed_or(const std::string& text, Json fallback) {
    auto j = engine::json_parse(text);
    return j ? *j : fallback;
}

std::string blocks_text(const std::set<std::string>& blocks) {
    Json b = Json::array();
    for (auto& x : blocks) b.push_back(x);
    return engine::json_dump(b);
}

// The account fields of a legacy file entry or a database row's JSON columns.
void read_blocks(const Json* b, std::set<std::string>& out) {
    for (size_t i = 0; i < engine::jlen(b); ++i)
        if (const Json* x = engine::jat(b, i); x && x->is_string()) out.insert(x->get<std::string>());
}

constexpr const char* ACCOUNT_COLUMNS =
    "id, secret_hash, name, name_source, custom_name, avatar, joined, identities, progress, blocks, country";

// One row selected with ACCOUNT_COLUMNS.
DevAccount account_of(const Stmt& q) {
    DevAccount a;
    a.id = q.col_text(0);
    a.secret_hash = q.col_text(1);
    a.name = q.col_text(2);
    a.name_source = q.col_text(3);
    a.custom_name = q.col_text(4);
    a.avatar = q.col_num(5);
    a.joined = q.col_num(6);
    a.identities = parsed_or(q.col_text(7), Json::array());
    a.progress = parsed_or(q.col_text(8), Json::object());
    Json blocks = parsed_or(q.col_text(9), Json::array());
    read_blocks(&blocks, a.blocks);
    a.country = q.col_text(10);
    return a;
}

// The frames of a write-ahead log up to its last commit, in its current generation (the frames that
// carry the header's salts; older ones stay in the file after a restart of the log). SQLite stops at
// the first frame whose checksum fails, so taking fewer than these means committed changes were lost.
// Bytes that don't start with a log header count as one frame when there are any: nothing in them
// can be taken.
int committed_frames(const std::string& b) {
    constexpr size_t HEADER = 32, FRAME_HEADER = 24;
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
               uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
    };
    bool header_ok = b.size() >= HEADER && (u32(0) & ~1u) == 0x377f0682u;
    uint32_t page = header_ok ? u32(8) : 0;
    if (page == 1) page = 65536;
    if (!header_ok || page < 512 || page > 65536 || (page & (page - 1)) != 0) return b.empty() ? 0 : 1;
    int committed = 0, frame = 0;
    for (size_t at = HEADER; at + FRAME_HEADER + page <= b.size(); at += FRAME_HEADER + page) {
        if (u32(at + 8) != u32(16) || u32(at + 12) != u32(20)) break;
        ++frame;
        if (u32(at + 4) != 0) committed = frame;  // a commit frame names the database's size after it
    }
    return committed;
}

}  // namespace

AccountStore::~AccountStore() {
    flush();
    _close();
}

void AccountStore::_close() {
    if (_db) sqlite3_close(_db);
    _db = nullptr;
}

bool AccountStore::_exec(const char* sql, bool quiet) {
    char* err = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    if (!quiet) engine::log("devserver", "database: %s", err ? err : "error");
    sqlite3_free(err);
    return false;
}

bool AccountStore::_open_db(const std::string& path) {
    _close();
    // The file is made owner-only before SQLite opens it; its journal files take the same mode.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    ::close(fd);
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        _close();
        return false;
    }
    sqlite3_busy_timeout(_db, 1000);
    // WAL with NORMAL sync: a committed change survives the process being killed at any point.
    if (!_exec("PRAGMA journal_mode=WAL") || !_exec("PRAGMA synchronous=NORMAL") ||
        !_exec("PRAGMA cache_size=-16384"))
        return false;
    // The frames the log gave the database, counted before anything is written to it.
    int checkpointed = 0;
    if (sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &_frames_at_open, &checkpointed) !=
        SQLITE_OK)
        _frames_at_open = -1;
    return _create_schema();
}

bool AccountStore::_create_schema() {
    return _exec(
        "CREATE TABLE IF NOT EXISTS accounts(id TEXT PRIMARY KEY, secret_hash TEXT NOT NULL, name TEXT NOT "
        "NULL,"
        " name_source TEXT NOT NULL, custom_name TEXT NOT NULL, avatar INTEGER NOT NULL, joined INTEGER NOT "
        "NULL,"
        " identities TEXT NOT NULL, progress TEXT NOT NULL, blocks TEXT NOT NULL, country TEXT NOT NULL);"
        "CREATE INDEX IF NOT EXISTS accounts_secret ON accounts(secret_hash);"
        "CREATE TABLE IF NOT EXISTS tokens(hash TEXT PRIMARY KEY, account TEXT NOT NULL, serial INTEGER NOT "
        "NULL);"
        "CREATE INDEX IF NOT EXISTS tokens_account ON tokens(account);"
        "CREATE TABLE IF NOT EXISTS reports(at INTEGER NOT NULL, from_account TEXT NOT NULL,"
        " about TEXT NOT NULL, reason TEXT NOT NULL);");
}

bool AccountStore::open(const std::string& dir) {
    engine::make_dirs(dir);
    _path = dir + "/" + DB_FILE;
    _accounts.clear();
    _by_secret.clear();
    _tokens.clear();
    _account_tokens.clear();
    _drop_pending();
    _set_aside_odd_companions();
    // SQLite may rewrite or delete the write-ahead log while it opens a database it can't read; the log
    // holds every change since the last checkpoint, so its bytes are copied first and kept as they were.
    const std::string wal = _path + "-wal", wal_copy = _path + "-wal.kept";
    std::error_code ec;
    bool have_copy = fs::is_regular_file(wal, ec) && fs::file_size(wal, ec) > 0 && !ec &&
                     fs::copy_file(wal, wal_copy, fs::copy_options::overwrite_existing, ec);
    if (!_open_db(_path) || !_load()) {
        _close();
        _set_aside_whole(wal_copy, have_copy);
        have_copy = false;
        _accounts.clear();
        _by_secret.clear();
        _tokens.clear();
        _account_tokens.clear();
        if (!_open_db(_path)) {
            engine::log("devserver", "cannot create the accounts database");
            return false;
        }
    }
    // Fewer frames taken than the log committed: its changes after the damage are lost to the database.
    int committed = have_copy ? committed_frames(engine::read_file(wal_copy).value_or("")) : 0;
    if (have_copy && _frames_at_open >= 0 && _frames_at_open < committed) {
        std::string kept = _path + engine::strf("-wal.damaged-%lld", (long long)engine::clock().unix_time());
        if (::rename(wal_copy.c_str(), kept.c_str()) != 0) kept = wal_copy;
        have_copy = false;
        engine::log("devserver",
                    "accounts write-ahead log damaged: %d of its %d committed frames taken, %zu accounts "
                    "read; a copy is kept as %s",
                    _frames_at_open, committed, _accounts.size(), kept.c_str());
    }
    if (have_copy) engine::remove_file(wal_copy);
    _import_legacy(dir);
    return true;
}

// The unreadable database goes aside with its write-ahead log (the copy taken before SQLite opened it)
// and its index, under the names SQLite looks for beside the aside copy.
void AccountStore::_set_aside_whole(const std::string& wal_copy, bool have_copy) {
    const std::string wal = _path + "-wal", shm = _path + "-shm";
    std::string aside = engine::keep_aside(_path);
    if (aside.empty()) {
        // Left as found, for the operator to look at.
        if (have_copy && ::rename(wal_copy.c_str(), wal.c_str()) != 0)
            engine::log("devserver", "write-ahead log kept as %s", wal_copy.c_str());
        engine::log("devserver", "accounts database unreadable and could not be kept aside");
        return;
    }
    std::string kept = aside;
    auto keep = [&](const std::string& from, const std::string& to) {
        struct stat st {};
        if (::lstat(from.c_str(), &st) != 0) return;
        if (::rename(from.c_str(), to.c_str()) == 0)
            kept += ", " + to;
        else
            engine::log("devserver", "could not keep %s aside as %s", from.c_str(), to.c_str());
    };
    if (have_copy) {
        keep(wal_copy, aside + "-wal");
        engine::remove_file(wal);  // what SQLite left of it: the copy has its bytes as they were
    } else {
        keep(wal, aside + "-wal");
    }
    keep(shm, aside + "-shm");
    engine::log("devserver", "accounts database unreadable; kept aside as %s", kept.c_str());
}

// A write-ahead log or index that is not a plain file (a directory, a FIFO, a link) holds nothing of
// ours and stops SQLite opening the database: it is set aside, and the index is rebuilt from the log.
void AccountStore::_set_aside_odd_companions() {
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string path = _path + suffix;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
        std::string aside = engine::keep_aside(path);
        engine::log("devserver", "%s is not a file; kept aside as %s", path.c_str(),
                    aside.empty() ? "(nothing: it could not be moved)" : aside.c_str());
    }
}

bool AccountStore::_load() {
    Stmt acc(_db, engine::strf("SELECT %s FROM accounts", ACCOUNT_COLUMNS).c_str());
    if (!acc.ok()) return false;
    while (acc.row()) _take_row(account_of(acc));
    Stmt tok(_db, "SELECT hash, account, serial FROM tokens ORDER BY serial");
    if (!tok.ok()) return false;
    while (tok.row()) {
        std::string h = tok.col_text(0), id = tok.col_text(1);
        _token_serial = std::max(_token_serial, tok.col_num(2));
        if (!_accounts.count(id)) continue;
        _tokens[h] = id;
        _account_tokens[id].push_back(h);
    }
    return true;
}

void AccountStore::_take_row(DevAccount a) {
    if (!a.secret_hash.empty()) _by_secret[a.secret_hash] = a.id;
    std::string id = a.id;
    _accounts[id] = std::move(a);
}

// The account and its tokens leave memory (not the database).
void AccountStore::_forget(const std::string& id) {
    if (auto it = _accounts.find(id); it != _accounts.end()) {
        auto s = _by_secret.find(it->second.secret_hash);
        if (s != _by_secret.end() && s->second == id) _by_secret.erase(s);
        _accounts.erase(it);
    }
    if (auto t = _account_tokens.find(id); t != _account_tokens.end()) {
        for (auto& h : t->second) _tokens.erase(h);
        _account_tokens.erase(t);
    }
}

// The accounts become what the database holds for them again (gone when it holds nothing).
void AccountStore::_read_back(const std::set<std::string>& ids) {
    Stmt acc(_db, engine::strf("SELECT %s FROM accounts WHERE id=?", ACCOUNT_COLUMNS).c_str());
    Stmt tok(_db, "SELECT hash FROM tokens WHERE account=? ORDER BY serial");
    for (auto& id : ids) {
        _forget(id);
        if (!acc.ok() || !tok.ok()) continue;
        acc.text(1, id);
        if (acc.row()) _take_row(account_of(acc));
        acc.reset();
        if (_accounts.count(id)) {
            tok.text(1, id);
            while (tok.row()) {
                std::string h = tok.col_text(0);
                // A token that memory already gives another account stays with it.
                if (_tokens.emplace(h, id).second) _account_tokens[id].push_back(h);
            }
        }
        tok.reset();
    }
}

void AccountStore::_drop_pending() {
    _dirty.clear();
    _removed.clear();
    _new_tokens.clear();
    _retired_tokens.clear();
    _new_reports.clear();
}

// Accounts of the JSON file earlier versions kept: brought in once (accounts the database already has are
// left as they are), then the file is kept aside, owner-only: it holds live sign-in tokens in the clear.
void AccountStore::_import_legacy(const std::string& dir) {
    std::string legacy = dir + "/" + LEGACY_FILE;
    struct stat st {};
    if (::lstat(legacy.c_str(), &st) != 0) return;
    auto owner_only = [](const std::string& path) {
        struct stat s {};
        if (!path.empty() && ::lstat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode))
            ::chmod(path.c_str(), 0600);
        return path.empty() ? std::string("(nothing: it could not be moved)") : path;
    };
    auto text = engine::read_file(legacy);
    auto root = text ? engine::json_parse(*text) : std::nullopt;
    if (!root || !root->is_object() || !engine::jobj(*root, "accounts")) {
        std::string aside = owner_only(engine::keep_aside(legacy));
        engine::log("devserver", "%s unreadable (%s); nothing imported; kept aside as %s", LEGACY_FILE,
                    !text ? "not a readable file" : "not an accounts file", aside.c_str());
        return;
    }
    size_t imported = 0;
    const Json* accs = engine::jobj(*root, "accounts");
    for (auto it = accs->begin(); it != accs->end(); ++it) {
        const Json& j = it.value();
        if (!j.is_object() || it.key().empty() || _accounts.count(it.key())) continue;
        DevAccount a;
        a.id = it.key();
        a.secret_hash = engine::jstr(j, "secret_hash", "");
        a.name = engine::jstr(j, "name", "Player");
        a.name_source = engine::jstr(j, "name_source", "skr");
        a.custom_name = engine::jstr(j, "custom_name", "");
        a.avatar = engine::jint(j, "avatar", 0);
        a.joined = engine::jint(j, "joined", 0);
        if (const Json* ids = engine::jarr(j, "identities")) a.identities = *ids;
        if (const Json* p = engine::jobj(j, "progress")) a.progress = *p;
        read_blocks(engine::jarr(j, "blocks"), a.blocks);
        _dirty.insert(a.id);
        _take_row(std::move(a));
        ++imported;
    }
    // The old file kept tokens in the clear; the database keeps only their hashes.
    if (const Json* toks = engine::jobj(*root, "tokens"))
        for (auto it = toks->begin(); it != toks->end(); ++it)
            if (it.value().is_string() && _accounts.count(it.value().get<std::string>())) {
                std::string id = it.value().get<std::string>();
                std::string h = sha256_hex(it.key());
                if (_tokens.count(h)) continue;
                _tokens[h] = id;
                _account_tokens[id].push_back(h);
                _new_tokens.emplace_back(h, id);
                while (_account_tokens[id].size() > MAX_TOKENS) {
                    _retired_tokens.insert(_account_tokens[id].front());
                    _tokens.erase(_account_tokens[id].front());
                    _account_tokens[id].pop_front();
                }
            }
    if (!flush()) {
        engine::log("devserver", "could not import %s; it stays for the next start", LEGACY_FILE);
        return;
    }
    std::string aside = owner_only(engine::keep_aside(legacy, "imported"));
    engine::log("devserver", "imported %zu accounts from %s; kept owner-only as %s (its tokens stay valid)",
                imported, LEGACY_FILE, aside.c_str());
}

bool AccountStore::flush() {
    _unconfirmed.clear();
    if (!_db) return false;
    if (_dirty.empty() && _removed.empty() && _new_tokens.empty() && _retired_tokens.empty() &&
        _new_reports.empty())
        return true;
    bool ok = _exec("BEGIN IMMEDIATE", true);
    if (ok) {
        Stmt put(
            _db,
            "INSERT OR REPLACE INTO accounts(id, secret_hash, name, name_source, custom_name, avatar, joined,"
            " identities, progress, blocks, country) VALUES(?,?,?,?,?,?,?,?,?,?,?)");
        Stmt del(_db, "DELETE FROM accounts WHERE id=?");
        Stmt del_toks(_db, "DELETE FROM tokens WHERE account=?");
        Stmt put_tok(_db, "INSERT OR REPLACE INTO tokens(hash, account, serial) VALUES(?,?,?)");
        Stmt del_tok(_db, "DELETE FROM tokens WHERE hash=?");
        Stmt put_rep(_db, "INSERT INTO reports(at, from_account, about, reason) VALUES(?,?,?,?)");
        ok = put.ok() && del.ok() && del_toks.ok() && put_tok.ok() && del_tok.ok() && put_rep.ok();
        for (auto& id : _dirty) {
            if (!ok) break;
            auto it = _accounts.find(id);
            if (it == _accounts.end()) continue;
            const DevAccount& a = it->second;
            ok = put.text(1, a.id)
                     .text(2, a.secret_hash)
                     .text(3, a.name)
                     .text(4, a.name_source)
                     .text(5, a.custom_name)
                     .num(6, a.avatar)
                     .num(7, a.joined)
                     .text(8, engine::json_dump(a.identities))
                     .text(9, engine::json_dump(a.progress))
                     .text(10, blocks_text(a.blocks))
                     .text(11, a.country)
                     .run();
        }
        for (auto& id : _removed) {
            if (!ok) break;
            ok = del.text(1, id).run() && del_toks.text(1, id).run();
        }
        for (auto& h : _retired_tokens) {
            if (!ok) break;
            ok = del_tok.text(1, h).run();
        }
        for (auto& [h, id] : _new_tokens) {
            if (!ok) break;
            if (_retired_tokens.count(h) || !_tokens.count(h)) continue;
            ok = put_tok.text(1, h).text(2, id).num(3, ++_token_serial).run();
        }
        for (auto& r : _new_reports) {
            if (!ok) break;
            ok = put_rep.num(1, r.at).text(2, r.from).text(3, r.about).text(4, r.reason).run();
        }
    }
    if (ok && _exec("COMMIT", true)) {
        if (_write_failing) engine::log("devserver", "accounts database written again");
        _write_failing = false;
        _drop_pending();
        return true;
    }
    // A full disk or a read-only file: what was not stored did not happen. Memory goes back to the
    // database's rows, so no later reply hands out an account, token or progress that a restart loses.
    std::string why = sqlite3_errmsg(_db);
    _exec("ROLLBACK", true);
    if (!_write_failing)
        engine::log("devserver", "cannot write the accounts database (%s); changes are refused until it can",
                    why.c_str());
    _write_failing = true;
    _unconfirmed = _dirty;
    _unconfirmed.insert(_removed.begin(), _removed.end());
    for (auto& [h, id] : _new_tokens) _unconfirmed.insert(id);
    for (auto& r : _new_reports) _unconfirmed.insert(r.from);
    _drop_pending();
    _read_back(_unconfirmed);
    return false;
}

DevAccount* AccountStore::by_id(const std::string& id) {
    auto it = _accounts.find(id);
    return it == _accounts.end() ? nullptr : &it->second;
}

DevAccount* AccountStore::by_token(const std::string& token) {
    if (token.empty()) return nullptr;
    auto it = _tokens.find(sha256_hex(token));
    return it == _tokens.end() ? nullptr : by_id(it->second);
}

DevAccount* AccountStore::by_secret(const std::string& secret) {
    auto it = _by_secret.find(sha256_hex(secret));
    return it == _by_secret.end() ? nullptr : by_id(it->second);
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
    if (!a.secret_hash.empty()) _by_secret[a.secret_hash] = a.id;
    _dirty.insert(a.id);
    _removed.erase(a.id);
    std::string id = a.id;
    return _accounts[id] = std::move(a);
}

std::string AccountStore::issue_token(const std::string& account_id) {
    std::string t = random_token();
    std::string h = sha256_hex(t);
    _tokens[h] = account_id;
    auto& list = _account_tokens[account_id];
    list.push_back(h);
    _new_tokens.emplace_back(h, account_id);
    while (list.size() > MAX_TOKENS) {
        _tokens.erase(list.front());
        _retired_tokens.insert(list.front());
        list.pop_front();
    }
    return t;
}

void AccountStore::remove(const std::string& id) {
    auto it = _accounts.find(id);
    if (it == _accounts.end()) return;
    if (!it->second.secret_hash.empty()) _by_secret.erase(it->second.secret_hash);
    _accounts.erase(it);
    for (auto& h : _account_tokens[id]) _tokens.erase(h);
    _account_tokens.erase(id);
    for (auto& [other, a] : _accounts)
        if (a.blocks.erase(id)) _dirty.insert(other);
    _dirty.erase(id);
    _removed.insert(id);
}

std::vector<DevReport> AccountStore::reports() {
    std::vector<DevReport> out;
    if (!_db) return out;
    Stmt q(_db, "SELECT at, from_account, about, reason FROM reports ORDER BY rowid");
    if (!q.ok()) return out;
    while (q.row()) out.push_back({q.col_num(0), q.col_text(1), q.col_text(2), q.col_text(3)});
    return out;
}

std::string AccountStore::sha256_hex(const std::string& data) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
    static const char* HEX = "0123456789abcdef";
    std::string out(SHA256_DIGEST_LENGTH * 2, '0');
    for (size_t i = 0; i < SHA256_DIGEST_LENGTH; ++i) {
        out[2 * i] = HEX[md[i] >> 4];
        out[2 * i + 1] = HEX[md[i] & 15];
    }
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
