/*
 * Tests an AnalyticsClient that takes events through logEvent, keeps them as JSON lines in an
 * outbox file, and uploads them in batches to a loopback HTTP server. The fixture's config feeds
 * the client a clock the test moves by hand. Its callbacks record each upload report and outbox
 * write under one mutex, and report() waits on a condition variable because uploads finish on a
 * network thread. Background work runs only when a test advances the VirtualTimeScheduler, so
 * outbox writes, flush timers and retry backoffs happen at chosen points. Until initialize
 * supplies the key, events are stored but not uploaded.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "TempDir.h"
#include "kit/network/HttpClient.h"
#include "kit/services/AnalyticsClient.h"
#include "rx/VirtualTimeScheduler.h"
#include "support/LoopbackHttpServer.h"

// Qt's network stack winds its HTTP thread down by queueing the deletion of that thread's
// connection objects; now and then (about one run in thirty, on a loaded machine more often)
// those objects, allocated inside QtNetwork and QtCore, are still there at exit and LeakSanitizer
// reports them, although the client's thread has deleted its manager. Leaks of what this code
// allocates outside Qt's libraries are still reported.
extern "C" const char* __lsan_default_suppressions() {
    // Each line is one LeakSanitizer suppression, matched against the library names in a leak's
    // stack.
    return "leak:libQt6Network.so\n"
           "leak:libQt6Core.so\n";
}

namespace kit::services {
namespace {

using namespace std::chrono_literals;
using lumora::test::LoopbackHttpServer;
using lumora::test::ScriptedResponse;
using Json = nlohmann::json;
using Outcome = AnalyticsUploadReport::Outcome;

// Checked to appear in every upload body but never in the outbox.
constexpr const char* kApiKey = "0123456789abcdef0123456789abcdef";
// The fixed start of the test clock; session ids and event times derive from it, so the first
// session_id equals this value.
constexpr std::int64_t kStartMs = 1'700'000'000'000;

class AnalyticsClientTest : public ::testing::Test {
protected:
    // Without an endpoint the client only writes the outbox, which lets tests inspect stored
    // events with no uploads at all.
    AnalyticsClientConfig config(bool withEndpoint = true) {
        AnalyticsClientConfig config;
        config.outboxPath = outbox;
        if (withEndpoint) config.endpoint = server.url("/2/httpapi");
        // Reads the atomic on each call, so a test moves time by adding to clockMs, even while
        // background threads read it.
        config.clock = [this] {
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(clockMs.load()));
        };
        config.onUpload = [this](const AnalyticsUploadReport& report) {
            std::lock_guard lock(mutex);
            reports.push_back(report);
            // Wakes report() and the wait in the threading test whenever a report arrives.
            reported.notify_all();
        };
        config.onOutboxWrite = [this](const AnalyticsOutboxWrite& write) {
            std::lock_guard lock(mutex);
            writes.push_back(write);
        };
        return config;
    }

    // Runs the background work due now: the outbox writes and the uploads they start.
    void runBackground() { background->advanceBy(0ms); }

    std::vector<AnalyticsOutboxWrite> outboxWrites() {
        std::lock_guard lock(mutex);
        return writes;
    }

    std::unique_ptr<AnalyticsClient> makeClient(AnalyticsClientConfig configuration) {
        return std::make_unique<AnalyticsClient>(std::move(configuration), http, background);
    }

    // The report at `index`, waiting for the network thread to send it.
    AnalyticsUploadReport report(std::size_t index) {
        std::unique_lock lock(mutex);
        if (!reported.wait_for(lock, 20s, [&] { return reports.size() > index; })) {
            ADD_FAILURE() << "no upload report #" << index;
            return {};
        }
        return reports[index];
    }

    std::size_t reportCount() {
        std::lock_guard lock(mutex);
        return reports.size();
    }

    // Json::parse throws on an incomplete line, so a cut line still in the file would fail the
    // calling test.
    std::vector<Json> outboxLines() const {
        std::vector<Json> lines;
        std::istringstream text(test_support::readText(outbox));
        std::string line;
        while (std::getline(text, line)) lines.push_back(Json::parse(line));
        return lines;
    }

    // Works both on outbox lines and on the events array of an upload body.
    static std::vector<std::string> eventTypes(const Json& events) {
        std::vector<std::string> types;
        for (const auto& event : events) types.push_back(event.at("event_type"));
        return types;
    }

    test_support::TempDir dir;
    // The outbox sits in a subfolder of the temporary directory.
    std::filesystem::path outbox = dir / "lumora/analytics-outbox.jsonl";
    LoopbackHttpServer server;
    std::shared_ptr<kit::network::HttpClient> http = kit::network::HttpClient::create("LumoraTest");
    std::shared_ptr<rx::VirtualTimeScheduler> background =
        std::make_shared<rx::VirtualTimeScheduler>();
    std::atomic<std::int64_t> clockMs{kStartMs};

    std::mutex mutex;
    std::condition_variable reported;
    std::vector<AnalyticsUploadReport> reports;
    std::vector<AnalyticsOutboxWrite> writes;
};

TEST_F(AnalyticsClientTest, WithoutAnEndpointEventsOnlyGoToTheOutbox) {
    auto client = makeClient(config(false));
    client->setTrackingSessionEvents(true);
    client->initialize(kApiKey);
    client->logEvent("first_launch", Properties{{"first_event", true}});
    client->logEvent("editor_screen_shown", std::nullopt);
    client->flush();
    // A whole day of timers passes without a single upload when no endpoint is set.
    background->advanceBy(24h);

    EXPECT_EQ(reportCount(), 0u);
    // Three, not two: tracking session events adds a session_start ahead of the logged events.
    EXPECT_EQ(client->pendingEventCount(), 3u);
    EXPECT_EQ(eventTypes(outboxLines()),
              (std::vector<std::string>{"session_start", "first_launch", "editor_screen_shown"}));
    EXPECT_EQ(test_support::readText(outbox).find(kApiKey), std::string::npos);
    // The outbox is readable and writable only by its owner.
    EXPECT_EQ(test_support::permissions(outbox), 0600u);
}

TEST_F(AnalyticsClientTest, OutboxLinesDescribeEachEvent) {
    auto client = makeClient(config(false));
    client->setTrackingSessionEvents(true);
    client->initialize(kApiKey);
    client->setUserId("user-1");
    client->logEvent("editor_screen_action_clicked", Properties{{"images", std::int64_t{3}},
                                                                {"source", std::string("share")},
                                                                {"first_event", true},
                                                                {"ratio", 0.5}});
    client->logEvent("plain", std::nullopt);
    // Setting a property to nullopt puts it under $unset, not $set.
    client->identify(AnalyticsIdentify().set("plan", std::string("pro")).set("old", std::nullopt));
    clockMs += 1000;
    // The true flag starts a new session: the session_end keeps the old user and session id, and
    // the new session_start uses user-2 and the clock, kStartMs + 1000.
    client->setUserId("user-2", true);
    // Lines reach the file only when background work runs.
    runBackground();

    const auto lines = outboxLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(eventTypes(lines),
              (std::vector<std::string>{"session_start", "editor_screen_action_clicked", "plain",
                                        "$identify", "session_end", "session_start"}));

    EXPECT_FALSE(lines[0].contains("user_id"));
    EXPECT_FALSE(lines[0].contains("event_properties"));
    EXPECT_EQ(lines[0]["session_id"], kStartMs);
    EXPECT_EQ(lines[0]["time"], kStartMs);

    EXPECT_EQ(lines[1]["event_properties"],
              Json::parse(R"({"images":3,"source":"share","first_event":true,"ratio":0.5})"));
    EXPECT_EQ(lines[1]["user_id"], "user-1");
    EXPECT_EQ(lines[1]["session_id"], kStartMs);
    EXPECT_FALSE(lines[2].contains("event_properties"));
    EXPECT_EQ(lines[3]["user_properties"],
              Json::parse(R"({"$set":{"plan":"pro"},"$unset":{"old":"-"}})"));

    EXPECT_EQ(lines[4]["session_id"], kStartMs);
    EXPECT_EQ(lines[4]["user_id"], "user-1");
    EXPECT_EQ(lines[5]["session_id"], kStartMs + 1000);
    EXPECT_EQ(lines[5]["user_id"], "user-2");
    EXPECT_EQ(lines[5]["time"], kStartMs + 1000);

    // Lowercase version-4 UUIDs; the set then shows that no two lines share an id.
    const std::regex lowerUuid(
        "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> insertIds;
    for (const auto& line : lines) {
        const std::string id = line.at("insert_id");
        EXPECT_TRUE(std::regex_match(id, lowerUuid)) << id;
        insertIds.insert(id);
    }
    EXPECT_EQ(insertIds.size(), lines.size());
}

TEST_F(AnalyticsClientTest, EventsBeforeInitializeHaveNoSession) {
    auto client = makeClient(config(false));
    client->logEvent("early", std::nullopt);
    runBackground();
    // Before initialize an event carries the session id -1.
    EXPECT_EQ(outboxLines().at(0)["session_id"], -1);
}

TEST_F(AnalyticsClientTest, UploadsInBatchesAndEmptiesTheOutbox) {
    server.respond("/2/httpapi", ScriptedResponse::json(R"({"code":200})"));
    auto configuration = config();
    // Seven events in batches of three should go as three requests of 3, 3 and 1.
    configuration.batchSize = 3;
    auto client = makeClient(configuration);
    for (int i = 0; i < 7; ++i) client->logEvent("e" + std::to_string(i), std::nullopt);
    runBackground();
    // Events logged before initialize stay queued.
    EXPECT_EQ(reportCount(), 0u) << "uploaded before the key was known";

    client->initialize(kApiKey);
    runBackground();
    // Each upload attempt reports twice, once when it starts and once when it ends, so three
    // batches end with report index 5.
    EXPECT_EQ(report(5).outcome, Outcome::delivered);
    // Runs the background work the deliveries queued before the outbox is checked.
    runBackground();

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    std::vector<std::string> sent;
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/2/httpapi");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        const auto body = Json::parse(request.body);
        EXPECT_EQ(body["api_key"], kApiKey);
        EXPECT_LE(body["events"].size(), 3u);
        for (const auto& type : eventTypes(body["events"])) sent.push_back(type);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4", "e5", "e6"}));
    EXPECT_EQ(client->pendingEventCount(), 0u);
    EXPECT_TRUE(outboxLines().empty());
}

TEST_F(AnalyticsClientTest, EventsLoggedFromManyThreadsAreEachDeliveredOnce) {
    server.respond("/2/httpapi", ScriptedResponse::json("{}"));
    auto configuration = config();
    configuration.batchSize = 10;
    auto client = makeClient(configuration);
    client->initialize(kApiKey);

    constexpr int kThreads = 4;
    constexpr int kEventsPerThread = 25;
    std::vector<std::thread> threads;
    // Four threads log 25 events each, with distinct names, at the same time.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&client, t] {
            for (int i = 0; i < kEventsPerThread; ++i)
                client->logEvent("t" + std::to_string(t) + "-" + std::to_string(i), std::nullopt);
        });
    }
    for (auto& thread : threads) thread.join();
    client->flush();
    runBackground();

    std::unique_lock lock(mutex);
    // Waits until delivered reports account for all 100 events, summing each report's event count;
    // the lock is released before the server is queried.
    ASSERT_TRUE(reported.wait_for(lock, 20s, [&] {
        std::size_t delivered = 0;
        for (const auto& r : reports)
            if (r.outcome == Outcome::delivered) delivered += r.events;
        return delivered == kThreads * kEventsPerThread;
    }));
    lock.unlock();

    std::set<std::string> insertIds;
    std::size_t sent = 0;
    for (const auto& request : server.requests()) {
        const auto body = Json::parse(request.body);
        for (const auto& event : body["events"]) {
            insertIds.insert(event["insert_id"].get<std::string>());
            ++sent;
        }
    }
    EXPECT_EQ(sent, std::size_t{kThreads * kEventsPerThread});
    // One unique insert_id per sent event means no event went out twice.
    EXPECT_EQ(insertIds.size(), sent);
    EXPECT_EQ(client->pendingEventCount(), 0u);
}

TEST_F(AnalyticsClientTest, FailedUploadIsRetriedAfterBackoffOnTheTimerScheduler) {
    server.respondInTurn("/2/httpapi",
                         {ScriptedResponse::withStatus(500), ScriptedResponse::withStatus(500),
                          ScriptedResponse::json("{}")});
    auto client = makeClient(config());
    client->logEvent("e", std::nullopt);
    client->initialize(kApiKey);
    runBackground();

    EXPECT_EQ(report(0).outcome, Outcome::started);
    auto failed = report(1);
    EXPECT_EQ(failed.outcome, Outcome::willRetry);
    EXPECT_EQ(failed.status, 500);
    // The first backoff is one second.
    EXPECT_EQ(failed.retryIn, 1s);

    // One millisecond short of the backoff, no new attempt may start; the next millisecond starts
    // attempt 2.
    background->advanceBy(999ms);
    EXPECT_EQ(reportCount(), 2u) << "retried before the backoff passed";
    background->advanceBy(1ms);
    ASSERT_GE(reportCount(), 3u);
    EXPECT_EQ(report(2).outcome, Outcome::started);
    EXPECT_EQ(report(2).attempt, 2);

    failed = report(3);
    EXPECT_EQ(failed.outcome, Outcome::willRetry);
    // The second backoff doubles to two seconds.
    EXPECT_EQ(failed.retryIn, 2s);
    background->advanceBy(1999ms);
    EXPECT_EQ(reportCount(), 4u);
    background->advanceBy(1ms);
    EXPECT_EQ(report(5).outcome, Outcome::delivered);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // Every retry resends the same event with the same insert_id.
    const auto firstId = Json::parse(requests[0].body)["events"][0]["insert_id"];
    for (const auto& request : requests)
        EXPECT_EQ(Json::parse(request.body)["events"][0]["insert_id"], firstId);
    EXPECT_EQ(client->pendingEventCount(), 0u);
}

TEST_F(AnalyticsClientTest, AttemptsAreCappedAndBackoffStopsGrowing) {
    server.respond("/2/httpapi", ScriptedResponse::withStatus(503));
    auto configuration = config();
    configuration.maxAttemptsPerBatch = 4;
    configuration.initialBackoff = 1s;
    configuration.maxBackoff = 3s;
    auto client = makeClient(configuration);
    client->logEvent("e", std::nullopt);
    client->initialize(kApiKey);
    runBackground();

    std::vector<std::chrono::milliseconds> delays;
    // Finished reports sit at odd indices; each willRetry advances time by its own retryIn to
    // start the next attempt, and the index bound stops a loop that never gives up.
    for (std::size_t index = 1;; index += 2) {
        const auto finished = report(index);
        if (finished.outcome != Outcome::willRetry) {
            EXPECT_EQ(finished.outcome, Outcome::gaveUp);
            EXPECT_EQ(finished.attempt, 4);
            break;
        }
        ASSERT_LT(index, 20u);
        delays.push_back(finished.retryIn);
        background->advanceBy(finished.retryIn);
    }
    // The backoff doubles from 1s to 2s, then stops at the 3s cap instead of reaching 4s.
    EXPECT_EQ(delays, (std::vector<std::chrono::milliseconds>{1s, 2s, 3s}));

    background->advanceBy(24h);
    // Four attempts make eight reports and four requests; no later timer adds more.
    EXPECT_EQ(reportCount(), 8u);
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_EQ(client->pendingEventCount(), 1u) << "events were lost after giving up";

    client->flush();
    runBackground();
    // Index 8 is the started report of the new flush, counting attempts from 1 again.
    EXPECT_EQ(report(8).attempt, 1) << "a later flush starts afresh";
}

TEST_F(AnalyticsClientTest, TheAnswerDecidesBetweenDeliveredDroppedAndRetry) {
    struct Case {
        const char* name;
        std::optional<int> status;  // none: nothing listens at the endpoint
        Outcome outcome;
        std::size_t pendingAfter;
    };
    // Per these cases, 2xx delivers, 400, 401 and 413 drop the event, and 429, 5xx and a refused
    // connection keep it for a retry.
    const Case cases[] = {
        {"200", 200, Outcome::delivered, 0},
        {"202", 202, Outcome::delivered, 0},
        {"400", 400, Outcome::dropped, 0},
        {"401", 401, Outcome::dropped, 0},
        {"413", 413, Outcome::dropped, 0},
        {"429", 429, Outcome::willRetry, 1},
        {"500", 500, Outcome::willRetry, 1},
        {"502", 502, Outcome::willRetry, 1},
        {"refused", std::nullopt, Outcome::willRetry, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            reports.clear();
        }
        std::filesystem::remove(outbox);
        auto configuration = config();
        if (c.status) {
            server.respond("/2/httpapi", ScriptedResponse::withStatus(*c.status));
        } else {
            // Aims at a port where nothing listens, so the upload fails with no HTTP status.
            configuration.endpoint =
                "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::closedPort()) +
                "/2/httpapi";
        }
        auto client = makeClient(configuration);
        client->logEvent("e", std::nullopt);
        client->initialize(kApiKey);
        runBackground();
        // Index 1 is the finished report of the first attempt.
        const auto finished = report(1);
        runBackground();
        EXPECT_EQ(finished.outcome, c.outcome);
        // An error is attached only when no HTTP answer came back.
        EXPECT_EQ(finished.error.has_value(), !c.status.has_value());
        EXPECT_EQ(client->pendingEventCount(), c.pendingAfter);
        EXPECT_EQ(outboxLines().size(), c.pendingAfter);
    }
}

TEST_F(AnalyticsClientTest, OutboxSurvivesARestartAndIsUploadedThen) {
    std::vector<std::string> ids;
    {
        auto offline = makeClient(config(false));
        offline->logEvent("a", std::nullopt);
        offline->logEvent("b", Properties{{"n", std::int64_t{1}}});
        runBackground();
        // The insert ids stored in the outbox are kept to compare with the ids the upload sends
        // later.
        for (const auto& line : outboxLines()) ids.push_back(line["insert_id"]);
    }
    // A crash in the middle of a write leaves half a line behind.
    {
        std::ofstream append(outbox, std::ios::app);
        append << R"({"event_type":"cut sh)";
    }

    server.respond("/2/httpapi", ScriptedResponse::json("{}"));
    auto client = makeClient(config());
    runBackground();
    // The cut line is not counted, only the two complete events.
    EXPECT_EQ(client->pendingEventCount(), 2u);
    // The cut line goes before anything is appended, or it would swallow the next event.
    client->logEvent("c", std::nullopt);
    runBackground();
    EXPECT_EQ(eventTypes(outboxLines()), (std::vector<std::string>{"a", "b", "c"}));

    client->initialize(kApiKey);
    runBackground();
    EXPECT_EQ(report(1).outcome, Outcome::delivered);
    runBackground();

    ASSERT_EQ(server.requestCount(), 1u);
    const auto events = Json::parse(server.requests()[0].body)["events"];
    EXPECT_EQ(eventTypes(events), (std::vector<std::string>{"a", "b", "c"}));
    // Events read back from the outbox keep the insert ids they were written with.
    EXPECT_EQ(events[0]["insert_id"], ids[0]);
    EXPECT_EQ(events[1]["insert_id"], ids[1]);
    EXPECT_TRUE(outboxLines().empty());
}

TEST_F(AnalyticsClientTest, DestroyingTheClientCancelsItsTimers) {
    server.respond("/2/httpapi", ScriptedResponse::withStatus(500));
    {
        auto client = makeClient(config());
        client->initialize(kApiKey);
        client->logEvent("e", std::nullopt);
        runBackground();  // armed the flush timer
        client->flush();
        runBackground();
        EXPECT_EQ(report(1).outcome, Outcome::willRetry);
        // The pending retry leaves a timer on the scheduler.
        EXPECT_TRUE(background->hasPendingWork());
    }
    // Destroying the client removed its timers from the shared scheduler.
    EXPECT_FALSE(background->hasPendingWork());
}

TEST_F(AnalyticsClientTest, StoppingMidUploadKeepsTheEventsForNextTime) {
    // The request never gets an answer, so the client is destroyed while it is in flight.
    server.respond("/2/httpapi", ScriptedResponse::hang());
    {
        auto client = makeClient(config());
        client->logEvent("e", std::nullopt);
        client->initialize(kApiKey);
        runBackground();
        ASSERT_TRUE(server.waitForRequests(1));
    }
    auto next = makeClient(config(false));
    runBackground();
    // A client with no endpoint still reads the unsent event from the outbox.
    EXPECT_EQ(next->pendingEventCount(), 1u);
}

TEST_F(AnalyticsClientTest, PendingEventsWaitForAFullBatchOrTheFlushInterval) {
    server.respond("/2/httpapi", ScriptedResponse::json("{}"));
    auto configuration = config();
    configuration.batchSize = 3;
    configuration.flushInterval = 30s;
    auto client = makeClient(configuration);
    client->initialize(kApiKey);

    client->logEvent("e1", std::nullopt);
    background->advanceBy(29s);
    // One event is below the batch size, so nothing is sent before the 30s interval.
    EXPECT_EQ(reportCount(), 0u);
    background->advanceBy(1s);
    ASSERT_GE(reportCount(), 1u);
    EXPECT_EQ(report(1).outcome, Outcome::delivered);

    client->logEvent("e2", std::nullopt);
    client->logEvent("e3", std::nullopt);
    runBackground();
    // Two events are still below a batch of three; only the earlier upload's two reports exist.
    EXPECT_EQ(reportCount(), 2u);
    client->logEvent("e4", std::nullopt);
    runBackground();
    ASSERT_GE(reportCount(), 3u) << "a full batch goes at once";
    // The fourth event fills a batch of three, which goes without waiting for the interval.
    EXPECT_EQ(report(2).events, 3u);
    EXPECT_EQ(report(3).outcome, Outcome::delivered);
}

TEST_F(AnalyticsClientTest, OutboxKeepsOnlyTheNewestEventsBeyondItsLimit) {
    auto configuration = config(false);
    configuration.maxOutboxEvents = 3;
    {
        auto client = makeClient(configuration);
        for (int i = 0; i < 6; ++i) client->logEvent("e" + std::to_string(i), std::nullopt);
        // With a limit of three, each event past it pushes out the oldest, so e3, e4 and e5
        // remain.
        EXPECT_EQ(client->pendingEventCount(), 3u);
    }
    // No background write ran: the client wrote them as it went.
    EXPECT_EQ(eventTypes(outboxLines()), (std::vector<std::string>{"e3", "e4", "e5"}));
}

// Reading an older outbox is background work, and its events go ahead of ones logged before that
// read.
TEST_F(AnalyticsClientTest, WhatEarlierRunsLeftIsReadInTheBackgroundAndStaysInFront) {
    {
        auto earlier = makeClient(config(false));
        earlier->logEvent("old1", std::nullopt);
        earlier->logEvent("old2", std::nullopt);
    }
    {
        auto client = makeClient(config(false));
        client->logEvent("new", std::nullopt);
        // Only the new event counts until the background reads the older lines.
        EXPECT_EQ(client->pendingEventCount(), 1u) << "the outbox was read on the calling thread";
        runBackground();
        EXPECT_EQ(client->pendingEventCount(), 3u);
        EXPECT_EQ(eventTypes(outboxLines()), (std::vector<std::string>{"old1", "old2", "new"}));
    }
    {
        // Gone before the background ran: the last write still keeps what was there.
        auto client = makeClient(config(false));
        client->logEvent("newer", std::nullopt);
    }
    EXPECT_EQ(eventTypes(outboxLines()),
              (std::vector<std::string>{"old1", "old2", "new", "newer"}));
}

TEST_F(AnalyticsClientTest, LoggingOnlyQueuesAndOneWriteCarriesEverythingQueued) {
    auto client = makeClient(config(false));
    for (int i = 0; i < 500; ++i) client->logEvent("e" + std::to_string(i), std::nullopt);
    // Logging only queues; nothing touches the file until background work runs.
    EXPECT_FALSE(std::filesystem::exists(outbox)) << "the logging thread wrote the outbox";
    EXPECT_TRUE(outboxWrites().empty());

    runBackground();
    auto written = outboxWrites();
    ASSERT_EQ(written.size(), 1u) << "more than one flush to disk for one burst";
    // One append of all 500 lines, not a rewrite of the file.
    EXPECT_FALSE(written[0].rewritten);
    EXPECT_EQ(written[0].lines, 500u);
    EXPECT_TRUE(written[0].ok);
    const auto lines = outboxLines();
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front()["event_type"], "e0");
    EXPECT_EQ(lines.back()["event_type"], "e499");

    client->logEvent("late", std::nullopt);
    runBackground();
    written = outboxWrites();
    ASSERT_EQ(written.size(), 2u);
    // A single new event is appended as one line.
    EXPECT_FALSE(written[1].rewritten) << "the file was rewritten to add one event";
    EXPECT_EQ(written[1].lines, 1u);
    EXPECT_EQ(outboxLines().size(), 501u);
}

TEST_F(AnalyticsClientTest, TrimmedEventsLeaveTheFileInChunks) {
    auto configuration = config(false);
    // Per the expected counts, stale lines leave only once ten have built up: after e109 the file
    // is cut back to e10 through e109, and by e134 three such cuts leave e30 in front.
    configuration.maxOutboxEvents = 100;  // stale lines go ten at a time
    {
        auto client = makeClient(configuration);
        for (int i = 0; i < 100; ++i) client->logEvent("e" + std::to_string(i), std::nullopt);
        runBackground();
        for (int i = 100; i < 135; ++i) {
            client->logEvent("e" + std::to_string(i), std::nullopt);
            runBackground();
            EXPECT_EQ(client->pendingEventCount(), 100u);
            // The file may run ahead of the 100 pending events by up to ten stale lines.
            EXPECT_LE(outboxLines().size(), 110u) << "after e" << i;
        }
        std::size_t rewrites = 0;
        for (const auto& write : outboxWrites()) rewrites += write.rewritten;
        EXPECT_EQ(rewrites, 3u);
        EXPECT_EQ(outboxLines().front()["event_type"], "e30");
    }
    const auto lines = outboxLines();
    // On destruction the remaining stale lines go too, leaving exactly the 100 newest.
    ASSERT_EQ(lines.size(), 100u) << "stale lines outlived the client";
    EXPECT_EQ(lines.front()["event_type"], "e35");
    EXPECT_EQ(lines.back()["event_type"], "e134");
}

TEST_F(AnalyticsClientTest, DeliveredEventsLeaveTheFileInChunksToo) {
    server.respondInTurn("/2/httpapi",
                         {ScriptedResponse::json("{}"), ScriptedResponse::withStatus(500)});
    auto configuration = config();
    // Seven events in batches of five: e0 to e4 are delivered, and e5 and e6 get a 500 and wait
    // for a retry.
    configuration.batchSize = 5;
    configuration.maxOutboxEvents = 100;
    {
        auto client = makeClient(configuration);
        for (int i = 0; i < 7; ++i) client->logEvent("e" + std::to_string(i), std::nullopt);
        runBackground();
        client->initialize(kApiKey);
        runBackground();
        EXPECT_EQ(report(1).outcome, Outcome::delivered);
        EXPECT_EQ(report(3).outcome, Outcome::willRetry);
        runBackground();
        EXPECT_EQ(client->pendingEventCount(), 2u);
        // Five delivered lines are fewer than a chunk: no rewrite yet.
        EXPECT_EQ(outboxLines().size(), 7u);
        for (const auto& write : outboxWrites()) EXPECT_FALSE(write.rewritten);
    }
    // Once the client is gone, only the two undelivered events remain in the file.
    EXPECT_EQ(eventTypes(outboxLines()), (std::vector<std::string>{"e5", "e6"}));
}

}  // namespace
}  // namespace kit::services
