// The stand-in server's account database: bounded tokens, owner-only storage without tokens in the clear,
// the one-time import of the old accounts file, and a damaged database kept aside.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "AccountStore.h"
#include "DevServer.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;
using engine::Json;

namespace {

// Gives each test its own folder, named after the process and the test so that parallel runs do
// not meet, and collects the store's log lines in log. The folder is removed before use as well,
// in case an earlier run with the same process number left one behind.
class AccountStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("accountstore_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::set_log_sink([this](bool, const std::string& line) { log += line + "\n"; });
    }
    void TearDown() override {
        // The sink captures this, so it has to be taken out before the fixture is destroyed.
        engine::set_log_sink({});
        fs::remove_all(dir);
    }
    // The folder as a kill -9 leaves it: three accounts committed to the write-ahead log, none of them
    // checkpointed into the database yet. Returns their tokens.
    std::vector<std::string> crashed_with_three_accounts() {
        // The store works in a subfolder and its files are copied out while it is still open.
        // Closing the last connection makes SQLite move the log into the database and delete it,
        // so copying after s is gone would find no log. The index file is not copied, since SQLite
        // can rebuild it from the log.
        fs::path live = dir / "live";
        AccountStore s;
        EXPECT_TRUE(s.open(live.string()));
        std::vector<std::string> tokens;
        for (int i = 0; i < 3; ++i)
            tokens.push_back(s.issue_token(s.create("crash-device-secret-00000" + std::to_string(i)).id));
        EXPECT_TRUE(s.flush());
        for (const char* f : {"", "-wal"})
            fs::copy_file(live / (std::string(AccountStore::DB_FILE) + f),
                          dir / (std::string(AccountStore::DB_FILE) + f));
        // Guards the tests that build on this: with an empty log they would not exercise recovery
        // at all.
        EXPECT_GT(fs::file_size(dir / (std::string(AccountStore::DB_FILE) + "-wal")), 0u);
        return tokens;
    }
    // Every file of the folder whose name starts with prefix.
    std::vector<std::string> files(const std::string& prefix) const {
        std::vector<std::string> out;
        // Looks at this folder alone, not into subfolders, so the files under live are not
        // counted. The order is unspecified; a test that needs one has to sort.
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path().filename().string());
        return out;
    }
    fs::path dir;
    std::string log;
};

TEST_F(AccountStoreTest, RepeatedSignInsKeepAFewTokensAndRetireTheOldest) {
    DevServer::Options o;
    o.data_dir = dir.string();
    DevServer server(o);
    ASSERT_TRUE(server.load());
    const std::string body = Json{{"device_secret", "one-device-secret-0123456789"}}.dump();
    std::vector<std::string> tokens;
    // The same device secret each time: the 50 sign-ins share one account and each adds a token.
    // The requests go straight into http, without a socket.
    for (int i = 0; i < 50; ++i) {
        auto r = server.http({"POST", "/v1/auth/guest", "", body});
        ASSERT_EQ(r.status, 200);
        tokens.push_back(engine::jstr(*engine::json_parse(r.body), "token", ""));
    }
    EXPECT_EQ(server.accounts().size(), 1u);
    EXPECT_EQ(server.accounts().token_count(), AccountStore::MAX_TOKENS);
    auto me = [&](const std::string& t) { return server.http({"GET", "/v1/me", "Bearer " + t, ""}).status; };
    EXPECT_EQ(me(tokens.front()), 401);
    // The two indices sit on either side of the limit. With a limit of 5, for example, index 44 is
    // the newest retired token and index 45 the oldest one still accepted.
    EXPECT_EQ(me(tokens[tokens.size() - AccountStore::MAX_TOKENS - 1]), 401);
    EXPECT_EQ(me(tokens[tokens.size() - AccountStore::MAX_TOKENS]), 200);
    EXPECT_EQ(me(tokens.back()), 200);
}

TEST_F(AccountStoreTest, KeptOwnerOnlyAcrossRestartsWithoutTokensInTheClear) {
    std::string token, id;
    {
        AccountStore s;
        ASSERT_TRUE(s.open(dir.string()));
        DevAccount& a = s.create("a-device-secret-abcdefghijkl");
        a.progress = Json{{"player", {{"money", 12.5}}}};
        // progress was changed directly in the account, so the store is told of the change before
        // flush writes it.
        s.mark_dirty(a);
        // id and token are copied out because a refers into the store, which is destroyed at the
        // end of this block.
        id = a.id;
        token = s.issue_token(id);
        s.add_report({7, id, "someone", "name"});
        ASSERT_TRUE(s.flush());
    }
    struct stat st {};
    ASSERT_EQ(stat((dir / AccountStore::DB_FILE).c_str(), &st), 0);
    // The mask leaves the permission bits and drops the file type, which st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The prefix also matches a log or index lying beside the database, so a token left in one of
    // those would be found too.
    for (auto& f : files(AccountStore::DB_FILE)) {
        std::string bytes = engine::read_file((dir / f).string(), 64 << 20).value_or("");
        EXPECT_EQ(bytes.find(token), std::string::npos) << f;
    }
    AccountStore s;
    ASSERT_TRUE(s.open(dir.string()));
    DevAccount* a = s.by_token(token);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, id);
    EXPECT_EQ(a->progress["player"]["money"], 12.5);
    // Compares pointers: token and secret lead to the same account object, not to two copies of
    // it.
    EXPECT_EQ(s.by_secret("a-device-secret-abcdefghijkl"), a);
    ASSERT_EQ(s.reports().size(), 1u);
    EXPECT_EQ(s.reports()[0].about, "someone");
    s.remove(id);
    ASSERT_TRUE(s.flush());
    // Opened while s is still open, so it sees what flush has written to disk and nothing that s
    // merely holds in memory. Removing the account has to take its tokens along.
    AccountStore again;
    ASSERT_TRUE(again.open(dir.string()));
    EXPECT_EQ(again.size(), 0u);
    EXPECT_EQ(again.by_token(token), nullptr);
}

TEST_F(AccountStoreTest, TheOldAccountsFileIsImportedOnceAndKeptAside) {
    // "acc-1" carries every field that is checked below, "acc-2" has an empty secret hash, and the
    // token "stray" points to an account that does not exist, so the import has to leave it out.
    Json legacy = {{"accounts",
                    {{"acc-1",
                      {{"secret_hash", AccountStore::sha256_hex("legacy-secret-0000000000")},
                       {"name", "OldTimer"},
                       {"avatar", 42},
                       {"progress", {{"player", {{"money", 99.0}}}}},
                       {"blocks", {"acc-2"}}}},
                     {"acc-2", {{"secret_hash", ""}, {"name", "Other"}}}}},
                   {"tokens", {{"old-token-1", "acc-1"}, {"stray", "nobody"}}}};
    ASSERT_TRUE(engine::write_atomic((dir / AccountStore::LEGACY_FILE).string(), legacy.dump()));
    // Starts readable by everyone, so that the 0600 found later must come from the import.
    fs::permissions(dir / AccountStore::LEGACY_FILE, fs::perms(0644));
    {
        AccountStore s;
        ASSERT_TRUE(s.open(dir.string()));
        EXPECT_EQ(s.size(), 2u);
        DevAccount* a = s.by_token("old-token-1");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->name, "OldTimer");
        EXPECT_EQ(a->avatar, 42);
        EXPECT_EQ(a->progress["player"]["money"], 99.0);
        EXPECT_EQ(a->blocks, std::set<std::string>{"acc-2"});
        // The old file holds the hash of the secret, yet the lookup takes the secret itself, so
        // the store hashes its argument the same way.
        EXPECT_EQ(s.by_secret("legacy-secret-0000000000"), a);
        EXPECT_EQ(s.by_token("stray"), nullptr);
        // Marks the imported account. If the next open imported the old file again, the name would
        // be back to "OldTimer".
        a->name = "Renamed";
        s.mark_dirty(*a);
        ASSERT_TRUE(s.flush());
    }
    EXPECT_FALSE(fs::exists(dir / AccountStore::LEGACY_FILE));
    // Kept under a name that says it was imported, owner-only: its tokens are live and in the clear.
    std::vector<std::string> kept = files(std::string(AccountStore::LEGACY_FILE) + ".imported-");
    ASSERT_EQ(kept.size(), 1u);
    // The shorter prefix matches the original name as well, so a count of 1 means that nothing but
    // the kept copy remains.
    EXPECT_EQ(files(AccountStore::LEGACY_FILE).size(), 1u);
    EXPECT_EQ(fs::status(dir / kept[0]).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_NE(
        log.find("imported 2 accounts from accounts.json; kept owner-only as " + (dir / kept[0]).string()),
        std::string::npos)
        << log;
    AccountStore s;
    ASSERT_TRUE(s.open(dir.string()));
    EXPECT_EQ(s.size(), 2u);
    EXPECT_EQ(s.by_id("acc-1")->name, "Renamed");
}

TEST_F(AccountStoreTest, AnUnreadableOldAccountsFileIsSaidAndKeptAsideOwnerOnly) {
    const fs::path legacy = dir / AccountStore::LEGACY_FILE;
    struct Case {
        const char* name;
        const char* why;
        // A plain function pointer is enough since the lambdas capture nothing. A failing ASSERT
        // inside one leaves that lambda, not the whole test.
        void (*make)(const fs::path& p);
    };
    for (const Case& k : std::vector<Case>{
             {"not JSON", "not an accounts file",
              [](const fs::path& p) {
                  ASSERT_TRUE(engine::write_atomic(p.string(), R"({"tokens":{"t1":)"));
              }},
             {"no accounts", "not an accounts file",
              [](const fs::path& p) { ASSERT_TRUE(engine::write_atomic(p.string(), R"({"tokens":{}})")); }},
             {"a directory", "not a readable file", [](const fs::path& p) { fs::create_directory(p); }},
         }) {
        SCOPED_TRACE(k.name);
        // Each case starts with an empty folder, as copies set aside by the case before would
        // spoil the count of kept files.
        fs::remove_all(dir);
        fs::create_directories(dir);
        k.make(legacy);
        // Widened so that the tightening to 0600 can be seen. The directory case has no file mode
        // to compare and is left out here and below.
        if (fs::is_regular_file(legacy)) fs::permissions(legacy, fs::perms(0644));
        log.clear();
        AccountStore s;
        // Bad old data does not keep the store from opening; it begins with no accounts and says
        // why in the log.
        ASSERT_TRUE(s.open(dir.string()));
        EXPECT_EQ(s.size(), 0u);
        std::vector<std::string> kept = files(std::string(AccountStore::LEGACY_FILE) + ".corrupt-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_FALSE(fs::exists(legacy));
        if (fs::is_regular_file(dir / kept[0])) {
            EXPECT_EQ(fs::status(dir / kept[0]).permissions() & fs::perms::all, fs::perms(0600));
        }
        EXPECT_NE(log.find(std::string("accounts.json unreadable (") + k.why), std::string::npos) << log;
    }
}

// SQLite keeps its shared index in the "-shm" file and can rebuild it from the log. Moving aside
// whatever blocks that name is therefore enough to get all three accounts back out of the log.
TEST_F(AccountStoreTest, AnIndexThatIsNotAFileIsSetAsideAndTheLoggedChangesKept) {
    for (const char* kind : {"fifo", "directory"}) {
        SCOPED_TRACE(kind);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<std::string> tokens = crashed_with_three_accounts();
        std::string shm = (dir / AccountStore::DB_FILE).string() + "-shm";
        if (std::string(kind) == "fifo")
            ASSERT_EQ(mkfifo(shm.c_str(), 0600), 0);
        else
            fs::create_directory(shm);
        log.clear();
        AccountStore s;
        ASSERT_TRUE(s.open(dir.string()));
        EXPECT_EQ(s.size(), 3u);
        for (auto& t : tokens) EXPECT_TRUE(s.by_token(t));
        EXPECT_EQ(files(std::string(AccountStore::DB_FILE) + "-shm.corrupt-").size(), 1u);
        EXPECT_NE(log.find("-shm is not a file; kept aside as"), std::string::npos) << log;
        // The database itself is intact, so it must not be reported as unreadable along with the
        // index.
        EXPECT_EQ(log.find("unreadable"), std::string::npos) << log;
    }
}

// SQLite checks log frames by running checksums and stops at the first one that does not match, so
// damage to a frame also costs the commits after it. The open still succeeds with fewer accounts,
// and what is tested is that this loss is reported and the damaged log preserved.
TEST_F(AccountStoreTest, AWriteAheadLogThatLosesCommittedChangesIsCopiedAsideAndSaid) {
    const std::string wal = (dir / AccountStore::DB_FILE).string() + "-wal";
    struct Case {
        const char* name;
        // Changes the log's bytes in place; the result is written back before the store opens.
        void (*damage)(std::string& bytes);
        bool lost;
    };
    // A log has a 32-byte header, then frames of a 24-byte header and one page. Offset 32 + 24 +
    // 100 = 156 thus lies in the first frame's page, and the tenth byte from the end in the last
    // one's. XOR with a nonzero value is certain to change the byte. The last two cases destroy
    // the header as well.
    for (const Case& k : std::vector<Case>{
             {"intact", [](std::string&) {}, false},
             {"a changed byte in the first frame", [](std::string& b) { b[32 + 24 + 100] ^= 0x5a; }, true},
             {"a changed byte in the last frame", [](std::string& b) { b[b.size() - 10] ^= 0x5a; }, true},
             {"binary",
              [](std::string& b) {
                  for (size_t i = 0; i < b.size(); ++i) b[i] = char(i * 131 + 7);
              },
              true},
             {"zeros", [](std::string& b) { b.assign(b.size(), '\0'); }, true},
         }) {
        SCOPED_TRACE(k.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        crashed_with_three_accounts();
        std::string bytes = engine::read_file(wal).value_or("");
        k.damage(bytes);
        ASSERT_TRUE(engine::write_atomic(wal, bytes));
        log.clear();
        AccountStore s;
        ASSERT_TRUE(s.open(dir.string()));
        std::vector<std::string> kept = files(std::string(AccountStore::DB_FILE) + "-wal.damaged-");
        // No file under the "-wal.kept" name may remain after opening, whether or not changes were
        // lost.
        EXPECT_EQ(files(std::string(AccountStore::DB_FILE) + "-wal.kept").size(), 0u);
        if (!k.lost) {
            EXPECT_EQ(s.size(), 3u);
            EXPECT_TRUE(kept.empty()) << log;
            continue;
        }
        // Less than three rather than an exact number, because the place of the damage decides how
        // many commits survive.
        EXPECT_LT(s.size(), 3u);
        ASSERT_EQ(kept.size(), 1u) << log;
        // The copy has to hold the log as it was before SQLite opened it, damage included.
        EXPECT_EQ(engine::read_file((dir / kept[0]).string()), bytes);
        EXPECT_NE(log.find("a copy is kept as " + (dir / kept[0]).string()), std::string::npos) << log;
    }
}

TEST_F(AccountStoreTest, ADamagedDatabaseIsKeptAsideWithItsLogAndIndexAndANewOneStarted) {
    std::string db = (dir / AccountStore::DB_FILE).string();
    // 8192 bytes of 'x' lack the header that SQLite expects, so the file cannot be opened as a
    // database.
    ASSERT_TRUE(engine::write_atomic(db, std::string(8192, 'x')));
    const std::string wal_bytes(5000, 'w');
    ASSERT_TRUE(engine::write_atomic(db + "-wal", wal_bytes));
    ASSERT_TRUE(engine::write_atomic(db + "-shm", std::string(32768, '\0')));
    AccountStore s;
    ASSERT_TRUE(s.open(dir.string()));
    EXPECT_EQ(s.size(), 0u);
    // The database and its log sit aside together, under the names SQLite would open them by, the log
    // byte for byte (the index, rebuilt from the log, goes with them unless SQLite removed it).
    std::vector<std::string> aside = files(std::string(AccountStore::DB_FILE) + ".corrupt-");
    ASSERT_GE(aside.size(), 2u) << log;
    // The database's new name is a prefix of the others and sorts first. "-shm" sorts before
    // "-wal", so the log is last whether or not an index was kept.
    std::sort(aside.begin(), aside.end());
    EXPECT_EQ(aside.back(), aside[0] + "-wal");
    EXPECT_EQ(engine::read_file((dir / aside.back()).string()), wal_bytes);
    EXPECT_NE(log.find(aside[0] + "-wal"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(db + "-wal.kept"));
    // Shows that the replacement is a working store: what is written to it is found again by a
    // second store on the same folder.
    DevAccount& a = s.create("fresh-device-secret-000000");
    std::string t = s.issue_token(a.id);
    ASSERT_TRUE(s.flush());
    EXPECT_GE(files(AccountStore::DB_FILE).size(), 2u);  // the new database and the damaged one aside
    AccountStore again;
    ASSERT_TRUE(again.open(dir.string()));
    EXPECT_TRUE(again.by_token(t));
}

}  // namespace
