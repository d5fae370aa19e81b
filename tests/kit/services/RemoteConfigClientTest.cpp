/*
 * Tests RemoteConfigClient, which fetches a JSON object from a URL, activates its values, caches
 * them with their fetch time in a file, and answers typed reads. Every client built by the fixture
 * shares one cache path, one HttpClient and a clock read from clockSeconds, so tests move time by
 * changing that counter and simulate a restart by building a new client on the same cache. fetch
 * waits on the asynchronous completion through a promise and records the queue label the callback
 * ran on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "kit/network/HttpClient.h"
#include "kit/services/RemoteConfigClient.h"
#include "rx/QueueLabel.h"
#include "support/CommaDecimalLocale.h"
#include "support/LoopbackHttpServer.h"

namespace kit::services {
namespace {

using namespace std::chrono_literals;
using lumora::test::LoopbackHttpServer;
using lumora::test::ScriptedResponse;
using Status = RemoteConfigFetchAndActivateStatus;

// Defaults to error with no message, so a fetch that times out yields a result that fails the
// status checks.
struct FetchResult {
    Status status = Status::error;
    std::optional<RemoteConfigError> error;
    std::string queue;
};

class RemoteConfigClientTest : public ::testing::Test {
protected:
    std::unique_ptr<RemoteConfigClient> makeClient(std::string url) {
        // The clock reads clockSeconds on every call, so changes a test makes after building the
        // client still reach it; the atomic allows that read from another thread.
        return std::make_unique<RemoteConfigClient>(std::move(url), cache, http, [this] {
            return std::chrono::system_clock::time_point(std::chrono::seconds(clockSeconds.load()));
        });
    }

    static FetchResult fetch(RemoteConfigClient& client) {
        std::promise<FetchResult> promise;
        auto future = promise.get_future();
        // The promise is captured by reference and the function waits below for the callback to
        // fill it.
        client.fetchAndActivate([&promise](Status status, std::optional<RemoteConfigError> error) {
            // The label is read inside the callback so tests can check which queue delivered the
            // completion.
            promise.set_value({status, std::move(error), rx::currentQueueLabel()});
        });
        // A bounded wait turns a lost completion into a failure instead of a hung test.
        if (future.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "no completion";
            return {};
        }
        return future.get();
    }

    test_support::TempDir dir;
    std::filesystem::path cache = dir / "cache/lumora/remote-config.json";
    LoopbackHttpServer server;
    std::shared_ptr<kit::network::HttpClient> http = kit::network::HttpClient::create("LumoraTest");
    // Tests move the clock by adding or subtracting seconds from this start.
    std::atomic<std::int64_t> clockSeconds{1'700'000'000};
};

TEST_F(RemoteConfigClientTest, StatusNames) {
    EXPECT_EQ(toString(Status::successFetchedFromRemote), "successFetchedFromRemote");
    EXPECT_EQ(toString(Status::successUsingPreFetchedData), "successUsingPreFetchedData");
    EXPECT_EQ(toString(Status::error), "error");
}

TEST_F(RemoteConfigClientTest, FetchActivatesValuesAndCachesThem) {
    server.respond("/config.json", ScriptedResponse::json(R"({"welcome":"Hallo","limit":25})"));
    auto client = makeClient(server.url("/config.json"));
    // Before any fetch, with no cache file yet, no value is active.
    EXPECT_FALSE(client->stringValue("welcome"));

    const auto result = fetch(*client);
    EXPECT_EQ(result.status, Status::successFetchedFromRemote);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.queue, "RemoteConfig");
    EXPECT_EQ(client->stringValue("welcome"), "Hallo");
    EXPECT_EQ(client->numberValue("limit"), 25.0);

    const auto cached = nlohmann::json::parse(test_support::readText(cache));
    EXPECT_EQ(cached["values"]["welcome"], "Hallo");
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
}

TEST_F(RemoteConfigClientTest, MinimumFetchIntervalIsHonoured) {
    server.respondInTurn("/c", {ScriptedResponse::json(R"({"v":"first"})"),
                                ScriptedResponse::json(R"({"v":"second"})"),
                                ScriptedResponse::json(R"({"v":"third"})")});
    auto client = makeClient(server.url("/c"));
    // The first field is the minimum fetch interval, as configSettings shows below.
    client->setConfigSettings({std::chrono::seconds(3600), std::chrono::seconds(60)});
    EXPECT_EQ(client->configSettings().minimumFetchInterval, 3600s);

    EXPECT_EQ(fetch(*client).status, Status::successFetchedFromRemote);
    // 3599 s after the first fetch is still inside the 3600 s interval, so no request is sent and
    // the old value stays.
    clockSeconds += 3599;
    EXPECT_EQ(fetch(*client).status, Status::successUsingPreFetchedData);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(client->stringValue("v"), "first");

    // At exactly 3600 s the interval has passed, so the boundary itself counts as due.
    clockSeconds += 1;
    EXPECT_EQ(fetch(*client).status, Status::successFetchedFromRemote);
    EXPECT_EQ(client->stringValue("v"), "second");

    // The last fetch now lies a day ahead of the clock, and such a future fetch time must make a
    // fetch due rather than look fresh.
    clockSeconds -= 86400;  // the clock was set back a day
    EXPECT_EQ(fetch(*client).status, Status::successFetchedFromRemote);
    EXPECT_EQ(client->stringValue("v"), "third");
}

TEST_F(RemoteConfigClientTest, FailuresReportAReadableErrorAndKeepTheValues) {
    struct Case {
        const char* name;
        std::function<std::string(LoopbackHttpServer&)> url;  // sets up the server, gives the URL
        std::string description;                              // expected, or a part of it
        bool exact;
    };
    const Case cases[] = {
        {"not configured", [](LoopbackHttpServer&) { return std::string(); },
         "No remote configuration address is set", true},
        {"server error",
         [](LoopbackHttpServer& s) {
             s.respond("/bad", ScriptedResponse::withStatus(500, "oops"));
             return s.url("/bad");
         },
         "500", false},
        {"not JSON",
         [](LoopbackHttpServer& s) {
             s.respond("/bad", ScriptedResponse::ok("<html>"));
             return s.url("/bad");
         },
         "not a JSON object", false},
        {"JSON but not an object",
         [](LoopbackHttpServer& s) {
             s.respond("/bad", ScriptedResponse::json("[1,2]"));
             return s.url("/bad");
         },
         "not a JSON object", false},
        {"nobody listening",
         [](LoopbackHttpServer&) {
             // closedPort gives a port with no listener, so the client fails to connect instead of
             // getting an HTTP status.
             return "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::closedPort()) + "/";
         },
         "Could not connect to the server.", true},
    };
    server.respond("/good", ScriptedResponse::json(R"({"v":"kept"})"));
    // This fills the shared cache with v = kept, which every failing client below loads at
    // construction.
    ASSERT_EQ(fetch(*makeClient(server.url("/good"))).status, Status::successFetchedFromRemote);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = makeClient(c.url(server));
        // An interval of 0 makes every fetch due, so each case actually attempts the fetch.
        client->setConfigSettings({std::chrono::seconds(0), std::chrono::seconds(60)});
        ASSERT_EQ(client->stringValue("v"), "kept");
        const auto result = fetch(*client);
        EXPECT_EQ(result.status, Status::error);
        ASSERT_TRUE(result.error);
        if (c.exact) {
            EXPECT_EQ(result.error->localizedDescription, c.description);
        } else {
            EXPECT_NE(result.error->localizedDescription.find(c.description), std::string::npos)
                << result.error->localizedDescription;
        }
        EXPECT_EQ(result.queue, "RemoteConfig");
        EXPECT_EQ(client->stringValue("v"), "kept");
        // A client with no URL only loads the cache, showing the failed fetch left the cached file
        // readable and unchanged.
        EXPECT_EQ(makeClient("")->stringValue("v"), "kept") << "the cache was damaged";
    }
}

TEST_F(RemoteConfigClientTest, ARestartStartsWithTheCachedValuesAndTheirFetchTime) {
    server.respondInTurn("/c", {ScriptedResponse::json(R"({"v":"cached"})"),
                                ScriptedResponse::json(R"({"v":"fresh"})")});
    EXPECT_EQ(fetch(*makeClient(server.url("/c"))).status, Status::successFetchedFromRemote);

    auto restarted = makeClient(server.url("/c"));
    EXPECT_EQ(restarted->stringValue("v"), "cached");
    // 60 s after the cached fetch is within the default interval, so the restored fetch time, not
    // a zero one, decides this fetch.
    clockSeconds += 60;
    EXPECT_EQ(fetch(*restarted).status, Status::successUsingPreFetchedData);
    EXPECT_EQ(server.requestCount(), 1u);

    // Now 43 260 s after the cached fetch, the default interval has elapsed and a second request
    // is sent.
    clockSeconds += 43200;
    EXPECT_EQ(fetch(*restarted).status, Status::successFetchedFromRemote);
    EXPECT_EQ(restarted->stringValue("v"), "fresh");
}

TEST_F(RemoteConfigClientTest, ACachedFetchTimeTheClockCannotHoldMakesAFetchDue) {
    server.respond("/c", ScriptedResponse::json(R"({"v":"fresh"})"));
    // Milliseconds as a damaged or edited cache may hold them; the clock reads 1'700'000'000 s.
    struct Case {
        const char* fetchedAt;
        Status status;
    };
    // 1699999000000 ms is 1 699 999 000 s, 1000 s before the clock and within the interval;
    // 1700000001000 ms is one second ahead, so a fetch is due.
    const Case cases[] = {
        {"1699999000000", Status::successUsingPreFetchedData},
        {"1700000001000", Status::successFetchedFromRemote},  // a second ahead of the clock
        // Beyond the nanosecond clock either way, and an unsigned count past any int64.
        {"9000000000000000000", Status::successFetchedFromRemote},
        {"-9223372036854775808", Status::successFetchedFromRemote},
        {"18446744073709551615", Status::successFetchedFromRemote},
        // On the clock: so long ago that the age does not fit on it, and its last millisecond.
        {"-9000000000000", Status::successFetchedFromRemote},
        {"9223372036854", Status::successFetchedFromRemote},
    };
    // writeText needs the folder; each case then overwrites the same file and a new client loads
    // it.
    std::filesystem::create_directories(cache.parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fetchedAt);
        test_support::writeText(
            cache, std::string(R"({"values":{"v":"cached"},"fetchedAt":)") + c.fetchedAt + "}");
        auto client = makeClient(server.url("/c"));
        EXPECT_EQ(client->stringValue("v"), "cached");
        EXPECT_EQ(fetch(*client).status, c.status);
    }
}

TEST_F(RemoteConfigClientTest, TypedReadsOfValues) {
    server.respond("/c", ScriptedResponse::json(R"({
        "text": "hello", "number": 2.5, "integer": -3, "yes": true, "no": false,
        "numeric text": "4.5", "yes text": "yes", "zero text": "0", "nothing": null,
        "half number": "4.5kg"})"));
    auto client = makeClient(server.url("/c"));
    fetch(*client);

    struct Case {
        const char* key;
        std::optional<std::string> text;
        std::optional<double> number;
        std::optional<bool> boolean;
    };
    // Rows show JSON numbers and booleans also read as text, a non-zero number reads as true, text
    // becomes a number only when the whole string parses ("4.5kg" does not), and null reads like a
    // missing key.
    const Case cases[] = {
        {"text", "hello", std::nullopt, std::nullopt},
        {"number", "2.5", 2.5, true},
        {"integer", "-3", -3.0, true},
        {"yes", "true", std::nullopt, true},
        {"no", "false", std::nullopt, false},
        {"numeric text", "4.5", 4.5, std::nullopt},
        {"yes text", "yes", std::nullopt, true},
        {"zero text", "0", 0.0, false},
        {"half number", "4.5kg", std::nullopt, std::nullopt},
        {"nothing", std::nullopt, std::nullopt, std::nullopt},
        {"missing", std::nullopt, std::nullopt, std::nullopt},
    };
    // The second pass repeats every read under a locale with a decimal comma, so "4.5" must still
    // parse as 4.5 and 2.5 must still read as "2.5".
    for (const bool decimalComma : {false, true}) {
        std::optional<CommaDecimalLocale> locale;
        if (decimalComma) {
            locale.emplace();
            // ASSERT stops the test if the locale could not be switched, rather than letting the
            // second pass silently repeat the first.
            ASSERT_TRUE(locale->active());
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.key) + (decimalComma ? " under a decimal comma" : ""));
            EXPECT_EQ(client->stringValue(c.key), c.text);
            EXPECT_EQ(client->numberValue(c.key), c.number);
            EXPECT_EQ(client->boolValue(c.key), c.boolean);
        }
    }
}

}  // namespace
}  // namespace kit::services
