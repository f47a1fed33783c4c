/*
 * Drives the analytics client through its event queue, uploads, sessions and files, with time and
 * server replies decided by the test. The fixture gives it a manual clock, a temporary user
 * directory and a fake HTTP client; events enter the queue, `process` or `flush` starts an upload,
 * and `respond` settles it. Starting again within one test acts as an app restart, since the
 * directory with the id and queue files stays. One test uses the real HTTP client instead, against
 * a small loopback server running on its own thread.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <thread>

#include "engine/core/Cfg.h"
#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/net/FakeHttp.h"
#include "services/Analytics.h"

using engine::Json;

namespace {

// Has the form key_well_formed() accepts. With a key that fails that check the client stays
// inactive and queues nothing, so the queue tests depend on it.
const std::string KEY = "phc_" + std::string(44, 'a');

// State shared by the tests. `setting` and `facts` are read through callbacks that capture the
// fixture, so a test can change them while the client runs, without restarting it.
struct AnalyticsRig : ::testing::Test {
    engine::ManualClock clock{0.0, 1767225600.0};  // 2026-01-01 00:00:00 UTC
    std::string dir;
    bool setting = true;
    Analytics::Facts facts;
    std::unique_ptr<Analytics> a;
    // Borrowed pointer: start() hands the client itself over to `a`. It is good only as long as
    // `a` keeps that client, and each start() sets it anew.
    engine::FakeHttpClient* http = nullptr;

    void SetUp() override {
        engine::set_clock(&clock);
        // mkdtemp() writes the final name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/quillory-analytics-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        engine::set_env("QUILLORY_USER_DIR", dir);
    }
    void TearDown() override {
        // The client goes first, so that its destructor still runs with the manual clock, the
        // environment variable and the directory in place.
        a.reset();
        engine::set_env("QUILLORY_USER_DIR", std::nullopt);
        engine::set_clock(nullptr);
        std::filesystem::remove_all(dir);
    }
    Analytics::Config config() const {
        Analytics::Config c;
        c.project_key = KEY;
        // The base ends in a slash and the upload goes to ".../ingest/batch/", without a doubled
        // one. The loopback test passes a base without the slash and gets "/batch/" too.
        c.ingestion_base = "http://127.0.0.1:9/ingest/";
        c.platform = "linux";
        c.device_model = "x86_64";
        c.screen_w = 720;
        c.screen_h = 1280;
        return c;
    }
    // Replaces any earlier client, which is destroyed here, and starts a new one on the same
    // directory. The callbacks are set before a->start(), because starting already records
    // app_open and app_ready, and those depend on the setting and the facts.
    void start(Analytics::Config c) {
        a = std::make_unique<Analytics>();
        a->set_setting([this] { return setting; });
        a->set_facts([this] { return facts; });
        auto h = std::make_unique<engine::FakeHttpClient>();
        // Taken before the move, after which `h` is empty.
        http = h.get();
        a->start(std::move(c), std::move(h));
    }
    void start() { start(config()); }
    // Tracks events "e<from>" .. "e<to - 1>".
    void track_n(int from, int to) {
        for (int i = from; i < to; ++i) a->track("e" + std::to_string(i));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Json& e : a->queue()) out.push_back(engine::jstr(e, "event", ""));
        return out;
    }
    static std::vector<std::string> batch_names(const engine::FakeHttpClient::Sent& s) {
        std::vector<std::string> out;
        auto body = engine::json_parse(s.body);
        const Json* b = body ? engine::jarr(*body, "batch") : nullptr;
        for (size_t i = 0; i < engine::jlen(b); ++i)
            out.push_back(engine::jstr(engine::jat(b, i), "event", ""));
        return out;
    }
    // Gives nullopt both when the file is missing and when its text does not parse, so a test that
    // needs to tell "empty" from "absent" checks for an array of size 0.
    std::optional<Json> queue_file() const {
        auto t = engine::read_file(dir + "/" + Analytics::QUEUE_PATH);
        return t ? engine::json_parse(*t) : std::nullopt;
    }
    // Needs a non-empty queue. The result refers into the queue, so read it before the next event
    // is tracked or an upload settles.
    const Json& last() const { return a->queue().back(); }
    static const Json& props(const Json& e) { return *engine::jget(e, "properties"); }
};

TEST_F(AnalyticsRig, FirstStartOpensBeforeReadyAndKeepsTheInstallId) {
    start();
    ASSERT_EQ(names(), (std::vector<std::string>{"app_open", "app_ready"}));
    // The last argument is the fallback for a missing property. It is the opposite of the expected
    // value, so an event that lacks the property fails the check instead of passing by accident.
    EXPECT_TRUE(engine::jbool(props(a->queue()[0]), "first_open", false));
    EXPECT_FALSE(engine::jbool(props(a->queue()[0]), "resumed", true));
    EXPECT_EQ(engine::jstr(props(a->queue()[1]), "screen", ""), "720x1280");
    EXPECT_EQ(engine::jstr(a->queue()[0], "timestamp", ""), "2026-01-01T00:00:00Z");
    // Copied, because the second start() destroys the client that holds it.
    std::string id = a->install_id();
    auto cfg = engine::Cfg::load(dir + "/" + Analytics::ID_PATH);
    EXPECT_EQ(cfg.cfg.get_str("a", "install_id", ""), id);
    std::string session = a->session_id();

    a->app_paused();  // writes the queue file
    start();
    EXPECT_EQ(a->install_id(), id);
    EXPECT_NE(a->session_id(), session);
    // The first run leaves app_open, app_ready and the session_end added by the pause; the new
    // run's app_open therefore sits at index 3.
    ASSERT_GE(a->queue().size(), 5u);  // the three kept from the first run, then this run's two
    EXPECT_EQ(names()[3], "app_open");
    EXPECT_FALSE(engine::jbool(props(a->queue()[3]), "first_open", true));
}

TEST_F(AnalyticsRig, InstallAndSessionIdsAreVersion4Uuids) {
    std::regex v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        // Without the id file the next start has to make a new install id. Eight rounds with two
        // ids each must give 16 different values.
        std::filesystem::remove(dir + "/" + Analytics::ID_PATH);
        start();
        EXPECT_TRUE(std::regex_match(a->install_id(), v4)) << a->install_id();
        EXPECT_TRUE(std::regex_match(a->session_id(), v4)) << a->session_id();
        seen.insert(a->install_id());
        seen.insert(a->session_id());
    }
    EXPECT_EQ(seen.size(), 16u);
}

TEST_F(AnalyticsRig, TwentiethEventUploadsAndFurtherEventsWaitForTheUploadInFlight) {
    start();
    track_n(0, 17);  // 19 with app_open and app_ready
    EXPECT_EQ(http->history.size(), 0u);
    // The twentieth event starts the upload by itself, with no flush() and no time passing.
    a->track("e17");
    ASSERT_EQ(http->history.size(), 1u);
    const auto& s = http->history[0];
    EXPECT_EQ(s.method, "POST");
    EXPECT_EQ(s.url, "http://127.0.0.1:9/ingest/batch/");
    EXPECT_EQ(s.header("Content-Type"), "application/json");
    EXPECT_EQ(s.headers.size(), 1u);
    EXPECT_DOUBLE_EQ(s.timeout_s, 15.0);
    auto body = engine::json_parse(s.body);
    ASSERT_TRUE(body);
    EXPECT_EQ(engine::jstr(*body, "api_key", ""), KEY);
    EXPECT_EQ(batch_names(s).size(), 20u);
    EXPECT_EQ(a->sending(), 20);

    // e18 to e42 stay in the queue behind the 20 in flight. Their number passes the threshold too,
    // but only one upload runs at a time, so the history does not grow until the reply.
    track_n(18, 43);  // 25 more wait
    EXPECT_EQ(http->history.size(), 1u);
    ASSERT_TRUE(http->respond(200));
    // The 20 sent leave, the file is rewritten, and 25 waiting start the next upload at once.
    EXPECT_EQ(a->queue().size(), 25u);
    auto file = queue_file();
    ASSERT_TRUE(file && file->is_array());
    EXPECT_EQ(file->size(), 25u);
    ASSERT_EQ(http->history.size(), 2u);
    EXPECT_EQ(batch_names(http->history[1]).front(), "e18");
    // 204 counts as success like 200. Nothing is left afterwards, so no third request follows.
    ASSERT_TRUE(http->respond(204));
    EXPECT_TRUE(a->queue().empty());
    EXPECT_EQ(http->history.size(), 2u);
}

TEST_F(AnalyticsRig, OutcomesOfAnUpload) {
    struct Case {
        int status;
        size_t left;
        bool file_rewritten;
    };
    // Three events are queued: app_open, app_ready and x. A 2xx reply removes them and writes the
    // file. A 400 removes them as well, but leaves no queue file; the other codes, including 0 and
    // a redirect, keep all three for another try.
    const std::vector<Case> cases = {{200, 0, true}, {299, 0, true},  {400, 0, false}, {500, 3, false},
                                     {0, 3, false},  {302, 3, false}, {401, 3, false}};
    for (const Case& c : cases) {
        // A successful row leaves a queue file behind. It would be loaded by the next start and
        // would also make the file check of a failing row wrong.
        std::filesystem::remove(dir + "/" + Analytics::QUEUE_PATH);
        start();
        a->track("x");
        // Three events are far below the threshold of 20, so the upload has to be asked for.
        a->flush();
        ASSERT_EQ(http->history.size(), 1u);
        http->respond(c.status);
        EXPECT_EQ(a->queue().size(), c.left) << c.status;
        EXPECT_EQ(a->sending(), 0);
        EXPECT_EQ(queue_file().has_value(), c.file_rewritten) << c.status;
    }
}

TEST_F(AnalyticsRig, FailedUploadSendsTheSameEventsAgainAndBacksOff) {
    start();
    track_n(0, 18);
    ASSERT_EQ(http->history.size(), 1u);
    http->respond(500);
    EXPECT_EQ(a->queue().size(), 20u);
    // The queue length no longer forces uploads after a failure...
    a->track("more");
    EXPECT_EQ(http->history.size(), 1u);
    // ...an explicit flush sends the same events again.
    a->flush();
    ASSERT_EQ(http->history.size(), 2u);
    auto again = batch_names(http->history[1]);
    auto first = batch_names(http->history[0]);
    // The second batch may be longer, as "more" has joined the queue; only its beginning has to
    // match the first batch. The three-iterator form of std::equal relies on `again` being at
    // least as long as `first`.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), again.begin()));
    EXPECT_EQ(http->history[1].body.substr(0, 40), http->history[0].body.substr(0, 40));
    http->respond(0);
    // Two failures: the timed upload waits two intervals.
    a->process(59.0);
    EXPECT_EQ(http->history.size(), 2u);
    // Two failures double the 30 s interval to 60 s: 59 s is too early, and one more second sends
    // the third request.
    a->process(1.0);
    ASSERT_EQ(http->history.size(), 3u);
    http->respond(200);
    EXPECT_TRUE(a->queue().empty());
}

TEST_F(AnalyticsRig, RefusedStartChangesNothing) {
    start();
    // The client now declines to begin a request at all, which differs from a failed reply: no
    // batch is marked as in flight, and the 20 events stay ready for the next flush.
    http->refuse_all = true;
    track_n(0, 18);
    EXPECT_EQ(a->sending(), 0);
    EXPECT_EQ(a->queue().size(), 20u);
    http->refuse_all = false;
    a->flush();
    EXPECT_EQ(a->sending(), 20);
}

TEST_F(AnalyticsRig, CapKeepsTheBatchInFlightAndDropsTheOldestWaiting) {
    start();
    track_n(0, 18);  // app_open, app_ready, e0 .. e17 in flight
    ASSERT_EQ(a->sending(), 20);
    // 622 events were tracked in total and the queue holds 500. The 20 in flight may not be
    // removed, because the reply takes them from the front, so the 122 oldest waiting ones go: e18
    // to e139.
    track_n(18, 620);
    ASSERT_EQ(a->queue().size(), 500u);
    auto n = names();
    EXPECT_EQ(n[0], "app_open");
    EXPECT_EQ(n[19], "e17");
    EXPECT_EQ(n[20], "e140");  // the newest 480 of those waiting
    EXPECT_EQ(n.back(), "e619");
    http->respond(200);
    ASSERT_EQ(a->queue().size(), 480u);
    EXPECT_EQ(names()[0], "e140");
    ASSERT_EQ(http->history.size(), 2u);
    auto next = batch_names(http->history[1]);
    // One request carries at most 100 events, so 380 of the 480 remain for later uploads.
    EXPECT_EQ(next.size(), 100u);
    EXPECT_EQ(next.front(), "e140");  // nothing sent twice, nothing unsent removed
}

TEST_F(AnalyticsRig, TimedUploadEvery30SecondsWhileEventsWait) {
    start();
    a->process(29.5);
    EXPECT_EQ(http->history.size(), 0u);
    // 29.5 + 0.5 reaches the 30 s interval, which sends the two start events although the
    // threshold is far away.
    a->process(0.5);
    ASSERT_EQ(http->history.size(), 1u);
    http->respond(200);
    // If these 100 s counted, x would go out on the next process() call. The interval starts to
    // run only with an event waiting: 29 s is too short, 29 + 1 is enough.
    a->process(100.0);  // empty queue: the timer stands still
    a->track("x");
    a->process(29.0);
    EXPECT_EQ(http->history.size(), 1u);
    a->process(1.0);
    EXPECT_EQ(http->history.size(), 2u);
}

TEST_F(AnalyticsRig, BackgroundFor59SecondsContinuesAndFor60StartsANewSession) {
    start();
    std::string s1 = a->session_id();
    clock.advance(10);
    a->app_paused();
    EXPECT_EQ(last()["event"], "session_end");
    EXPECT_EQ(engine::jint(props(last()), "duration_s", -1), 10);
    EXPECT_EQ(engine::jstr(props(last()), "$session_id", ""), s1);
    ASSERT_TRUE(queue_file());
    EXPECT_EQ(queue_file()->size(), a->queue().size());
    // A second pause without a resume adds no other session_end, so the queue stays at app_open,
    // app_ready and session_end.
    a->app_paused();  // already in the background
    EXPECT_EQ(names().size(), 3u);

    clock.advance(59);
    a->app_resumed();
    EXPECT_EQ(a->session_id(), s1);
    EXPECT_EQ(names().size(), 3u);
    clock.advance(5);
    a->app_paused();
    // Only foreground time counts: 10 s before the break and 5 s after it make 15, without the 59
    // s between.
    EXPECT_EQ(engine::jint(props(last()), "duration_s", -1), 15);

    // The limit is inclusive: exactly 60 s in the background gives a new session id, and app_open
    // is recorded as resumed but not as a first open. The session clock starts again at 0.
    clock.advance(60);
    a->app_resumed();
    EXPECT_NE(a->session_id(), s1);
    EXPECT_EQ(last()["event"], "app_open");
    EXPECT_TRUE(engine::jbool(props(last()), "resumed", false));
    EXPECT_FALSE(engine::jbool(props(last()), "first_open", true));
    EXPECT_DOUBLE_EQ(a->session_seconds(), 0.0);
    clock.advance(7);
    EXPECT_DOUBLE_EQ(a->session_seconds(), 7.0);
}

TEST_F(AnalyticsRig, SellIsRecordedOnTheFirstAndEveryFifthSale) {
    start();
    // With no upload able to start, the queue can only grow, so comparing its size before and
    // after a sale shows whether the sale was recorded.
    http->refuse_all = true;
    std::vector<int64_t> recorded;
    for (int i = 1; i <= 16; ++i) {
        size_t before = a->queue().size();
        a->sold(3, 10.0);
        if (a->queue().size() > before) {
            EXPECT_EQ(last()["event"], "sell");
            recorded.push_back(engine::jint(props(last()), "sells_this_session", 0));
            EXPECT_EQ(engine::jint(props(last()), "units", 0), 3);
        }
    }
    EXPECT_EQ(recorded, (std::vector<int64_t>{1, 5, 10, 15}));
    // The session totals include the sales that got no event of their own: 16 sales at 10.0 each
    // make 160.
    a->app_paused();
    EXPECT_EQ(engine::jint(props(last()), "sells", 0), 16);
    EXPECT_DOUBLE_EQ(engine::jreal(props(last()), "coins_sold", 0), 160.0);
}

TEST_F(AnalyticsRig, DisablingQueuesAndUploadsTheLastEvent) {
    start();
    // Called while the setting still reads true. The closing event has to be queued first, because
    // events tracked with the setting off are dropped, as "after" is below.
    a->set_enabled(false);
    setting = false;
    ASSERT_EQ(http->history.size(), 1u);
    EXPECT_EQ(batch_names(http->history[0]).back(), "analytics_disabled");
    a->track("after");
    a->sold(1, 1.0);
    a->on_account_changed({{"id", "acc-1"}});
    EXPECT_EQ(names().back(), "analytics_disabled");
    http->respond(200);
    EXPECT_TRUE(a->queue().empty());
    a->process(100.0);
    EXPECT_EQ(http->history.size(), 1u);
    EXPECT_EQ(a->distinct_id(), "acc-1");  // the id still follows the account

    setting = true;  // turning it on again needs no call
    a->set_enabled(true);
    a->track("back");
    // Enabling adds no event of its own, and what was tracked while it was off does not come back.
    EXPECT_EQ(names(), (std::vector<std::string>{"back"}));
}

TEST_F(AnalyticsRig, DisablingDuringAnUploadStillDeliversTheLastEvent) {
    start();
    track_n(0, 18);
    ASSERT_EQ(a->sending(), 20);
    // e18 to e139 are 122 events, and "analytics_disabled" makes 123. After the first 20 are
    // confirmed they leave as batches of 100 and 23.
    track_n(18, 140);  // 122 waiting: more than one batch
    a->set_enabled(false);
    setting = false;
    EXPECT_EQ(http->history.size(), 1u);
    http->respond(200);
    // The opted-out client still drains what was queued up to "analytics_disabled", batch by batch.
    ASSERT_EQ(http->history.size(), 2u);
    EXPECT_EQ(batch_names(http->history[1]).size(), 100u);
    // The failed batch stays queued even though the setting is off by now, and the retry sends it
    // again.
    http->respond(500);
    a->process(30.0);  // one failure: the next timed upload
    ASSERT_EQ(http->history.size(), 3u);
    http->respond(200);
    ASSERT_EQ(http->history.size(), 4u);
    auto tail = batch_names(http->history[3]);
    EXPECT_EQ(tail.size(), 23u);
    EXPECT_EQ(tail.back(), "analytics_disabled");
    http->respond(200);
    EXPECT_TRUE(a->queue().empty());
    // Once the closing event is delivered, neither new events, elapsed time nor a flush can cause
    // another request.
    a->track("x");
    a->process(300.0);
    a->flush();
    EXPECT_EQ(http->history.size(), 4u);
    EXPECT_TRUE(a->queue().empty());
}

TEST_F(AnalyticsRig, IdentifyOncePerAccountWithoutCommonProperties) {
    start();
    std::string install = a->install_id();
    // The id is a number here but is reported as the text "42". The solana identity is what makes
    // `wallet` true; the later account without identities gets false.
    Json account = {{"id", 42}, {"country", "DE"}, {"identities", {{{"provider", "solana"}}}}};
    a->on_account_changed(account);
    // A reference into the queue, used only until the next account change can add an event.
    const Json& id = last();
    EXPECT_EQ(id["event"], "$identify");
    EXPECT_EQ(props(id)["distinct_id"], "42");
    EXPECT_EQ(props(id)["$anon_distinct_id"], install);
    EXPECT_EQ(props(id)["$set"], (Json{{"platform", "linux"}, {"country", "DE"}, {"wallet", true}}));
    EXPECT_EQ(props(id)["$set_once"], (Json{{"first_platform", "linux"}, {"first_version", "0.1.1"}}));
    EXPECT_FALSE(props(id).contains("$session_id"));
    EXPECT_FALSE(props(id).contains("money_now"));
    size_t n = a->queue().size();
    // The same account again, an empty id and a missing id all add nothing, so an identify event
    // goes out only for a usable id that differs from the current one.
    a->on_account_changed(account);
    a->on_account_changed({{"id", ""}});
    a->on_account_changed({{"name", "no id"}});
    EXPECT_EQ(a->queue().size(), n);
    a->track("x");
    EXPECT_EQ(props(last())["distinct_id"], "42");
    a->on_account_changed({{"id", "43"}});
    EXPECT_EQ(last()["event"], "$identify");
    EXPECT_FALSE(engine::jbool(props(last())["$set"], "wallet", true));
    EXPECT_EQ(a->distinct_id(), "43");
}

TEST_F(AnalyticsRig, CommonPropertiesOnEveryEvent) {
    facts.level = "main";
    facts.money = 12345;
    facts.total = 99999;
    facts.rebirths = 2;
    facts.biomes = 3;
    facts.magnet = 4;
    facts.pets = 5;
    facts.proto = 7;
    facts.env = "dev";
    start();
    // The event's own properties are merged with the common ones. `level` may be overridden by the
    // event, but a passed `distinct_id` is replaced with the real one.
    a->track("shop_open", {{"kind", "bag"}, {"distinct_id", "forged"}, {"level", "tutorial"}});
    const Json& p = props(last());
    EXPECT_EQ(p["kind"], "bag");
    EXPECT_EQ(p["distinct_id"], a->install_id());
    EXPECT_EQ(p["level"], "tutorial");  // the event's own level wins
    EXPECT_EQ(p["$session_id"], a->session_id());
    EXPECT_EQ(p["platform"], "linux");
    EXPECT_EQ(p["app_version"], "0.1.1");
    EXPECT_EQ(p["proto"], 7);
    EXPECT_EQ(p["env"], "dev");
    EXPECT_EQ(p["dev"], true);
    EXPECT_EQ(p["$lib"], Analytics::LIB_TAG);
    // A tier is named after the highest limit the amount has reached: 12345 is past 10000 but
    // below 100000.
    EXPECT_EQ(p["money_tier"], "10K");
    EXPECT_EQ(p["money_now"], 12345.0);
    EXPECT_EQ(p["total_now"], 99999.0);
    EXPECT_EQ(p["rebirths_now"], 2);
    EXPECT_EQ(p["biomes_now"], 3);
    EXPECT_EQ(p["magnet_now"], 4);
    EXPECT_EQ(p["pets_now"], 5);
    a->track("x");
    EXPECT_EQ(props(last())["level"], "main");

    // Limits are inclusive, so 999 is still "100" and 1000 is already "1K". Negative amounts and
    // NaN fall into the lowest tier.
    const std::vector<std::pair<double, const char*>> tiers = {
        {0, "0"},       {99.9, "0"},   {100, "100"}, {999, "100"},       {1000, "1K"},
        {10000, "10K"}, {1e5, "100K"}, {1e6, "1M"},  {1e7, "10M"},       {1e8, "100M"},
        {1e9, "1B+"},   {1e30, "1B+"}, {-5, "0"},    {std::nan(""), "0"}};
    for (auto [m, w] : tiers) EXPECT_EQ(Analytics::money_tier(m), w) << m;
}

TEST_F(AnalyticsRig, UnsetVersionIsTheDefaultEverywhere) {
    Analytics::Config c = config();
    // An empty version must not reach the events: both the common property and the one sent with
    // the identify event use the default instead.
    c.app_version = "";
    start(c);
    EXPECT_EQ(props(last())["app_version"], Analytics::DEFAULT_VERSION);
    a->on_account_changed({{"id", "7"}});
    EXPECT_EQ(props(last())["$set_once"]["first_version"], Analytics::DEFAULT_VERSION);
}

TEST_F(AnalyticsRig, ProjectKeyMustBeWellFormed) {
    // The last entry contains a well-formed key, but not at the beginning; the prefix has to open
    // the string.
    const std::vector<std::pair<std::string, bool>> keys = {{KEY, true},
                                                            {Analytics::PLACEHOLDER_KEY, false},
                                                            {"", false},
                                                            {"phc_", false},
                                                            {"abc_" + KEY, false}};
    for (auto& [k, ok] : keys) EXPECT_EQ(Analytics::key_well_formed(k), ok) << k;
    Analytics::Config c = config();
    c.project_key = Analytics::PLACEHOLDER_KEY;
    start(c);
    EXPECT_FALSE(a->active());
    EXPECT_TRUE(a->queue().empty());
    a->flush();
    EXPECT_TRUE(http->history.empty());
}

TEST(AnalyticsBuild, WithoutAKeyTheBuildNeverUploadsAndSwitchesOverride) {
    // This test runs without the fixture, so it clears both variables itself, first to keep the
    // surrounding environment out of the defaults and at the end to leave nothing set for later
    // tests.
    engine::set_env("QUILLORY_ANALYTICS_KEY", std::nullopt);
    engine::set_env("QUILLORY_ANALYTICS_URL", std::nullopt);
    // The tests are built without a key: the placeholder stays, which keeps uploads off.
    Analytics::Config c = Analytics::Config::from_build();
    EXPECT_EQ(c.project_key, Analytics::PLACEHOLDER_KEY);
    EXPECT_FALSE(Analytics::key_well_formed(c.project_key));
    EXPECT_EQ(c.ingestion_base, Analytics::INGESTION_BASE);
    const std::string key = "phc_" + std::string(44, 'a');
    engine::set_env("QUILLORY_ANALYTICS_KEY", key);
    engine::set_env("QUILLORY_ANALYTICS_URL", "http://127.0.0.1:9");
    c = Analytics::Config::from_build();
    EXPECT_EQ(c.project_key, key);
    EXPECT_EQ(c.ingestion_base, "http://127.0.0.1:9");
    engine::set_env("QUILLORY_ANALYTICS_KEY", std::nullopt);
    engine::set_env("QUILLORY_ANALYTICS_URL", std::nullopt);
}

TEST_F(AnalyticsRig, NotificationsItFollows) {
    start();
    // Names come from these lookups, and nullopt stands for an unknown number. The handlers treat
    // that differently: an unknown chest is reported with an empty name, an unknown pet suppresses
    // the event, and an unknown biome is reported as its number.
    a->set_lookups(
        [](int c) { return c == 0 ? std::optional<std::string>("Basic") : std::nullopt; },
        [](int p) {
            return p == 1 ? std::optional<Analytics::PetInfo>({"Cat", 2}) : std::nullopt;
        },
        [](int b) { return b < 3 ? std::optional<std::string>("b" + std::to_string(b)) : std::nullopt; });
    http->refuse_all = true;
    a->on_chest_opened(0, 1, 5);
    EXPECT_EQ(props(last())["chest"], "Basic");
    EXPECT_EQ(props(last())["pet"], "Cat");
    EXPECT_EQ(props(last())["rarity"], 2);
    a->on_chest_opened(9, 1, 5);
    EXPECT_EQ(props(last())["chest"], "");
    size_t n = a->queue().size();
    a->on_chest_opened(0, -1, 5);
    a->on_chest_opened(0, 7, 5);
    EXPECT_EQ(a->queue().size(), n);

    a->on_biomes_changed({0});  // the first notification only records the count
    // Repeating the same list adds nothing; an event needs the list to have grown. With {0, 2} the
    // new entry is 2, which the lookup names "b2".
    a->on_biomes_changed({0});
    EXPECT_EQ(a->queue().size(), n);
    a->on_biomes_changed({0, 2});
    EXPECT_EQ(last()["event"], "biome_unlock");
    EXPECT_EQ(props(last())["biome"], "b2");
    EXPECT_EQ(props(last())["biomes"], 2);
    a->on_biomes_changed({0, 2, 7});
    EXPECT_EQ(props(last())["biome"], "7");

    a->on_status_changed(4);
    EXPECT_EQ(last()["event"], "net_replaced");
    a->on_status_changed(6);
    EXPECT_EQ(last()["event"], "net_outdated");
    n = a->queue().size();
    // Of the three status values tried, 4 and 6 record an event and 3 does not.
    a->on_status_changed(3);
    a->on_level_switch("main", false);
    a->on_level_switch("tutorial", true);
    EXPECT_EQ(a->queue().size(), n);
    // The clock moves between entering the tutorial and switching to "main", and these 42 s become
    // the event's duration.
    clock.advance(42);
    a->on_level_switch("main", true);
    EXPECT_EQ(last()["event"], "tutorial_complete");
    EXPECT_EQ(props(last())["duration_s"], 42.0);
    a->on_rebirthed(3);
    EXPECT_EQ(props(last())["rebirths"], 3);
}

TEST_F(AnalyticsRig, OfflineAndAutomatedRunsTouchNoFiles) {
    // The empty string stands for the `offline` field of the config; the other three are
    // environment switches.
    for (const char* sw : {"", "QUILLORY_OFFLINE", "QUILLORY_NO_ANALYTICS", "QUILLORY_SHOT"}) {
        Analytics::Config c = config();
        if (*sw)
            engine::set_env(sw, "1");
        else
            c.offline = true;
        start(c);
        a->track("x");
        a->sold(1, 1);
        a->on_account_changed({{"id", "9"}});
        a->app_paused();
        a->app_resumed();
        a->set_enabled(false);
        a->flush();
        a->process(100);
        // Cleared before the checks, so that a failure cannot leave the switch set for the next
        // pass. That allowed() still gives false shows that the switch was taken in earlier.
        if (*sw) engine::set_env(sw, std::nullopt);
        EXPECT_FALSE(a->allowed()) << sw;
        EXPECT_TRUE(a->queue().empty()) << sw;
        EXPECT_EQ(a->http(), nullptr) << sw;  // the transport was never kept, so nothing was sent
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << sw;
    }
}

TEST_F(AnalyticsRig, SettingOffFromTheFirstEventLeavesNoTrace) {
    setting = false;
    start();
    EXPECT_TRUE(a->queue().empty());
    a->app_paused();
    a->app_resumed();
    a->track("x");
    // Not even the install id is stored while the setting is off. The file appears with the first
    // event that is really recorded, and no app_open is added afterwards for the time before.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_TRUE(http->history.empty());
    setting = true;
    a->track("y");
    EXPECT_EQ(names(), (std::vector<std::string>{"y"}));
    EXPECT_EQ(engine::Cfg::load(dir + "/" + Analytics::ID_PATH).cfg.get_str("a", "install_id", ""),
              a->install_id());
}

TEST_F(AnalyticsRig, UntrustedQueueFile) {
    const std::string path = dir + "/" + Analytics::QUEUE_PATH;
    struct Case {
        std::string text;
        size_t kept;
    };
    Json many = Json::array();
    for (int i = 0; i < 700; ++i)
        many.push_back({{"event", "old" + std::to_string(i)}, {"properties", Json::object()}});
    // In the third text only the last entry has a non-empty string as its event name, so one of
    // six is kept. Of the 700 valid events the newest 500 stay, which makes old200 the first.
    const std::vector<Case> cases = {
        {"not json", 0},
        {"{\"event\":\"x\"}", 0},
        {"[1, \"a\", null, {\"event\": 5}, {\"event\": \"\"}, {\"event\": \"ok\", \"properties\": 3}]", 1},
        {many.dump(), 500},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine::write_atomic(path, c.text));
        setting = false;  // only what the file held
        start();
        EXPECT_EQ(a->queue().size(), c.kept) << c.text.substr(0, 30);
    }
    EXPECT_EQ(engine::jstr(a->queue().front(), "event", ""), "old200");
    EXPECT_TRUE(props(a->queue().front()).is_object());
}

TEST_F(AnalyticsRig, ABadQueueFileIsKeptAsideSaidAndItsReadableEventsKept) {
    namespace fs = std::filesystem;
    const std::string path = dir + "/" + Analytics::QUEUE_PATH;
    // Ends right after a comma, so that each case can continue it with a different kind of damage
    // while a and b stay readable.
    const std::string two = R"([{"event":"a","properties":{"n":1}}, {"event":"b","properties":{}},)";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::vector<std::string> kept;
        const char* why;
    };
    // The huge file is valid JSON, 9 MiB of spaces in brackets, so its size alone makes it
    // unreadable. A plain blocking open of a FIFO for reading waits for a writer, so that case
    // would hang if the loader opened it that way.
    std::vector<Case> cases = {
        {"cut short",
         [&] { ASSERT_TRUE(engine::write_atomic(path, two + R"({"event":"c","prop)")); },
         {"a", "b"},
         "damaged"},
        {"damaged",
         [&] { ASSERT_TRUE(engine::write_atomic(path, two + "\x01\xff]]}")); },
         {"a", "b"},
         "damaged"},
        {"a stray entry",
         [&] { ASSERT_TRUE(engine::write_atomic(path, two + "7]")); },
         {"a", "b"},
         "damaged"},
        {"huge",
         [&] { ASSERT_TRUE(engine::write_atomic(path, "[" + std::string(9 << 20, ' ') + "]")); },
         {},
         "not a readable file"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, {}, "not a readable file"},
        {"a directory", [&] { fs::create_directory(path); }, {}, "not a readable file"},
    };
    std::string log;
    engine::set_log_sink([&](bool, const std::string& line) { log += line + "\n"; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the queue entry and the copies set aside by earlier rows, so that exactly one
        // copy can be expected below. remove_all() is needed because one case leaves a directory.
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().starts_with(Analytics::QUEUE_PATH)) fs::remove_all(e.path());
        c.make();
        log.clear();
        setting = false;  // only what the file held
        start();
        EXPECT_EQ(names(), c.kept);
        std::vector<std::string> aside;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().starts_with(std::string(Analytics::QUEUE_PATH) + ".corrupt-"))
                aside.push_back(e.path().string());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(log.find(std::string("queue file ") + c.why), std::string::npos) << log;
        EXPECT_NE(log.find("kept aside as " + aside[0]), std::string::npos) << log;
        // The next write puts a plain queue file back, with what was read.
        setting = true;
        a->app_paused();
        auto q = queue_file();
        ASSERT_TRUE(q && q->is_array());
        // At least that many, since the pause may append an event of its own after those read
        // back.
        ASSERT_GE(q->size(), c.kept.size());
        for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(engine::jstr((*q)[i], "event", ""), c.kept[i]);
    }
    // The sink holds a reference to the local `log`, so it has to be removed before the test
    // returns.
    engine::set_log_sink({});
    // A queue file that is read whole stays where it is.
    ASSERT_TRUE(fs::is_regular_file(path));
    a.reset();
    start();
    size_t aside = 0;
    for (auto& e : fs::directory_iterator(dir))
        aside += e.path().filename().string().find(".corrupt-") != std::string::npos;
    // The one copy is left from the last row of the table; this start added none.
    EXPECT_EQ(aside, 1u);
}

TEST_F(AnalyticsRig, TimestampFormat) {
    // Fractions of a second are cut off, not rounded: .9 stays in the same second. The next check
    // ends a leap day, 951782400 being its midnight and 86399 its last second.
    EXPECT_EQ(Analytics::timestamp(1767225600.9), "2026-01-01T00:00:00Z");
    EXPECT_EQ(Analytics::timestamp(951782400 + 86399), "2000-02-29T23:59:59Z");
    EXPECT_EQ(Analytics::timestamp(0), "1970-01-01T00:00:00Z");
}

// A one-request HTTP endpoint on loopback that records what it was sent and answers 200.
class CaptureEndpoint {
public:
    // Port 0 lets the system pick a free one, which getsockname() then reads back. If a step
    // fails, `_port` stays 0 and no thread starts, which the test notices by checking the port.
    CaptureEndpoint() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(_fd, 1) != 0)
            return;
        socklen_t len = sizeof addr;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        // Started in the constructor body, when all members are initialised, including those
        // declared after the thread.
        _thread = std::thread([this] { _serve(); });
    }
    // The order matters: shutdown() wakes a thread still waiting in accept(), join() waits for it
    // to end, and only then is the descriptor closed, so the thread never works on a closed or
    // reused number.
    ~CaptureEndpoint() {
        if (_fd >= 0) ::shutdown(_fd, SHUT_RDWR);
        if (_thread.joinable()) _thread.join();
        if (_fd >= 0) ::close(_fd);
    }
    int port() const { return _port; }
    bool done() const { return _done.load(); }
    // Valid once done().
    const std::string& request() const { return _request; }

private:
    void _serve() {
        int c = ::accept(_fd, nullptr, nullptr);
        if (c < 0) return;
        // Limits each recv() to 10 s, so a client that connects and goes silent cannot block the
        // join in the destructor for good.
        timeval tv{10, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string in;
        char buf[4096];
        // npos means that the end of the headers has not been seen yet, so the total length is
        // unknown.
        size_t need = std::string::npos;
        while (need == std::string::npos || in.size() < need) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            // A closed connection, an error or the timeout ends the reading; what has arrived so
            // far is still recorded.
            if (n <= 0) break;
            in.append(buf, size_t(n));
            size_t head = in.find("\r\n\r\n");
            if (need == std::string::npos && head != std::string::npos) {
                std::smatch m;
                std::string h = in.substr(0, head);
                size_t body_len = 0;
                if (std::regex_search(h, m, std::regex("[Cc]ontent-[Ll]ength: *([0-9]+)")))
                    body_len = std::stoul(m[1]);
                // Total size of the request: with the blank line found at 100 and a content length
                // of 50, reading stops at 100 + 4 + 50 = 154 bytes. Without a length header the
                // body counts as empty.
                need = head + 4 + body_len;
            }
        }
        _request = in;
        // The body is 12 bytes long, matching the length header; change both together. The array's
        // closing null byte is left out when sending.
        const char reply[] =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n"
            "Connection: close\r\n\r\n{\"status\":1}";
        ::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
        ::close(c);
        // Set last: a thread that sees true through done() also sees the finished `_request`,
        // which has no lock of its own.
        _done = true;
    }

    int _fd = -1;
    int _port = 0;
    std::thread _thread;
    std::string _request;
    std::atomic<bool> _done{false};
};

TEST_F(AnalyticsRig, RealUploadReachesALocalCaptureEndpoint) {
    CaptureEndpoint endpoint;
    ASSERT_GT(endpoint.port(), 0);
    Analytics::Config c = config();
    c.ingestion_base = "http://127.0.0.1:" + std::to_string(endpoint.port());
    a = std::make_unique<Analytics>();
    a->set_setting([] { return true; });
    a->start(c);  // the real HTTP client
    // Only app_open and app_ready are queued, so the upload needs an explicit start.
    a->flush();
    ASSERT_EQ(a->sending(), 2);
    // Poll the transfer as frames would; bounded by wall time, not paced by it.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Both sides have to finish, because the server can be done before the client has handled the
    // reply. process(0.0) moves the transfer on without advancing the upload timer.
    while ((a->sending() > 0 || !endpoint.done()) && std::chrono::steady_clock::now() < give_up) {
        a->process(0.0);
        std::this_thread::yield();
    }
    ASSERT_TRUE(endpoint.done());
    EXPECT_EQ(a->sending(), 0);
    EXPECT_TRUE(a->queue().empty());
    const std::string& req = endpoint.request();
    // rfind() with position 0 only looks at the start, so this checks how the request begins.
    EXPECT_EQ(req.rfind("POST /batch/ HTTP/1.1\r\n", 0), 0u) << req.substr(0, 80);
    EXPECT_NE(req.find("Content-Type: application/json\r\n"), std::string::npos);
    auto body = engine::json_parse(req.substr(req.find("\r\n\r\n") + 4));
    ASSERT_TRUE(body);
    EXPECT_EQ(engine::jstr(*body, "api_key", ""), KEY);
    ASSERT_EQ(engine::jlen(engine::jarr(*body, "batch")), 2u);
    EXPECT_EQ(engine::jstr(engine::jat(engine::jarr(*body, "batch"), 0), "event", ""), "app_open");
    auto file = queue_file();
    ASSERT_TRUE(file && file->is_array());
    // After the confirmed upload the file exists and holds an empty array, so a restart would not
    // send these events again.
    EXPECT_TRUE(file->empty());
}

}  // namespace
