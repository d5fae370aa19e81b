/*
 * Exercises the HTTP client against a loopback server that records every request it receives. The
 * tests cover methods, headers, bodies, the user agent, redirects, status codes, timeouts,
 * transport failure codes, cancellation and destroying the client. Each request goes through
 * fetch, which blocks the test thread on a promise until the completion runs on the client's
 * network thread. fetch also records that thread's id, so delivery off the caller's thread can be
 * checked. A fixed path source lets one test pretend the network is down.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "kit/network/HttpClient.h"
#include "kit/network/Path.h"
#include "support/LoopbackHttpServer.h"

namespace kit::network {
namespace {

using lumora::test::LoopbackHttpServer;
using lumora::test::ScriptedResponse;
using namespace std::chrono_literals;

// A path source whose status never changes and which never reports a change, so start and stop do
// nothing.
class FixedPathSource : public PathSource {
public:
    explicit FixedPathSource(PathStatus status) : status_(status) {}
    PathStatus current() override { return status_; }
    void start(std::function<void()>) override {}
    void stop() override {}

private:
    PathStatus status_;
};

// What a completion hands back: the response and the id of the thread it ran on.
struct Delivered {
    HttpResponse response;
    std::thread::id thread;
};

class HttpClientTest : public ::testing::Test {
protected:
    // The completion captures the local promise by reference. If it does not run within 20
    // seconds, a failure is recorded and a default-built result is returned.
    Delivered fetch(HttpRequest request) {
        std::promise<Delivered> promise;
        auto future = promise.get_future();
        client->send(std::move(request), [&promise](HttpResponse response) {
            promise.set_value({std::move(response), std::this_thread::get_id()});
        });
        if (future.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "no completion";
            return {};
        }
        return future.get();
    }

    HttpRequest requestTo(std::string path, std::string method = "GET") {
        HttpRequest request;
        request.method = std::move(method);
        request.url = server.url(path);
        return request;
    }

    LoopbackHttpServer server;
    // Every client made by the fixture sends this user agent unless a request sets its own.
    std::shared_ptr<HttpClient> client = HttpClient::create("LumoraTest/2.0");
};

TEST_F(HttpClientTest, GetDeliversStatusHeadersAndBodyOnTheNetworkThread) {
    auto answer = ScriptedResponse::ok("hello there");
    answer.headers.emplace_back("X-Answer", "42");
    server.respond("/greeting", answer);

    auto request = requestTo("/greeting?lang=en");
    request.headers.emplace_back("X-Trace", "abc");
    const auto [response, thread] = fetch(request);

    EXPECT_TRUE(response.ok());
    EXPECT_FALSE(response.error);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "hello there");
    // Header lookup ignores case: the server sent X-Answer, and it is found as x-answer.
    EXPECT_EQ(response.header("x-answer"), "42");
    EXPECT_EQ(response.header("content-type"), "text/plain");
    // The completion ran on a thread other than the test's own.
    EXPECT_NE(thread, std::this_thread::get_id());

    ASSERT_EQ(server.requestCount(), 1u);
    const auto recorded = server.requests().front();
    EXPECT_EQ(recorded.method, "GET");
    EXPECT_EQ(recorded.path, "/greeting");
    // The server records the query string apart from the path.
    EXPECT_EQ(recorded.query, "lang=en");
    EXPECT_EQ(recorded.header("User-Agent"), "LumoraTest/2.0");
    EXPECT_EQ(recorded.header("X-Trace"), "abc");
}

TEST_F(HttpClientTest, CallerUserAgentWinsOverTheClients) {
    server.respond("/", ScriptedResponse::ok("x"));
    auto request = requestTo("/");
    // A lower-case user-agent header still replaces the client's value, so header names are
    // matched without regard to case.
    request.headers.emplace_back("user-agent", "Custom/1");
    fetch(request);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests().front().header("User-Agent"), "Custom/1");
}

TEST_F(HttpClientTest, MethodsWithBodiesArriveIntact) {
    server.respond("/items", ScriptedResponse::json(R"({"stored":true})", 201));
    // The body holds a non-ASCII character and a JSON escape. It is sent with each of four
    // methods, DELETE included, to check that it arrives unchanged.
    const std::string body = R"({"name":"Zürich","bytes":"\u0000"})";
    for (const std::string method : {"POST", "PUT", "PATCH", "DELETE"}) {
        SCOPED_TRACE(method);
        server.clearRequests();
        auto request = requestTo("/items", method);
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = body;
        const auto response = fetch(request).response;
        EXPECT_EQ(response.status, 201);
        EXPECT_EQ(response.body, R"({"stored":true})");
        ASSERT_EQ(server.requestCount(), 1u);
        const auto recorded = server.requests().front();
        EXPECT_EQ(recorded.method, method);
        EXPECT_EQ(recorded.body, body);
        EXPECT_EQ(recorded.header("Content-Type"), "application/json");
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowed) {
    // A 302 with a Location header is followed, and the caller only sees the final answer.
    auto moved = ScriptedResponse::withStatus(302);
    moved.headers.emplace_back("Location", "/new");
    server.respond("/old", moved);
    server.respond("/new", ScriptedResponse::ok("arrived"));
    const auto response = fetch(requestTo("/old")).response;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "arrived");
    // Qt may resend a request once on a fresh connection when the server closes a kept-alive one,
    // so only the order of what was asked is certain.
    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.front().path, "/old");
    EXPECT_EQ(requests.back().path, "/new");
}

TEST_F(HttpClientTest, HttpErrorStatusesAreAnswersNotFailures) {
    struct Case {
        int status;
        std::string body;
        bool ok;
    };
    // Statuses of 400 and above are still answers with no error; only ok() turns false for them.
    const Case cases[] = {
        {200, "fine", true},     {204, "", true},           {400, "bad", false},
        {404, "missing", false}, {429, "slow down", false}, {500, "broken", false},
        {503, "later", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.respond("/status", ScriptedResponse::withStatus(c.status, c.body));
        const auto response = fetch(requestTo("/status")).response;
        EXPECT_FALSE(response.error);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.body, c.body);
        EXPECT_EQ(response.ok(), c.ok);
    }
}

TEST_F(HttpClientTest, ServerThatNeverAnswersTimesOut) {
    server.respond("/slow", ScriptedResponse::hang());
    auto request = requestTo("/slow");
    // A 300 ms timeout against a server that never replies yields -1001 and a status of 0.
    request.timeout = 300ms;
    const auto response = fetch(request).response;
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->domain, "NSURLErrorDomain");
    EXPECT_EQ(response.error->code, -1001);
    EXPECT_FALSE(response.error->localizedDescription.empty());
    EXPECT_EQ(response.status, 0);
    EXPECT_FALSE(response.ok());
}

TEST_F(HttpClientTest, TransportFailuresCarryTheirCodes) {
    server.respond("/drop", ScriptedResponse::dropConnection());
    struct Case {
        const char* name;
        std::string url;
        int code;
    };
    const Case cases[] = {
        {"closed port",
         "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::closedPort()) + "/", -1004},
        {"connection dropped", server.url("/drop"), -1005},
        {"unsupported scheme", "gopher://127.0.0.1/", -1002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        request.url = c.url;
        const auto response = fetch(request).response;
        ASSERT_TRUE(response.error);
        EXPECT_EQ(response.error->domain, "NSURLErrorDomain");
        EXPECT_EQ(response.error->code, c.code);
    }
}

TEST_F(HttpClientTest, LoopbackFailuresKeepTheirCodeWhileOffline) {
    HttpClient::Options options;
    options.pathSource = std::make_shared<FixedPathSource>(PathStatus::unsatisfied);
    client = HttpClient::create(options);
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::closedPort()) + "/";
    const auto response = fetch(request).response;
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->code, -1004);
}

TEST_F(HttpClientTest, DisposingAbortsTheRequestAndSuppressesTheCompletion) {
    server.respond("/slow", ScriptedResponse::hang());
    server.respond("/fast", ScriptedResponse::ok("done"));
    std::atomic<bool> called = false;
    auto disposable = client->send(requestTo("/slow"), [&called](HttpResponse) { called = true; });
    // Waiting until the server holds the request means dispose acts on a request that was already
    // sent.
    ASSERT_TRUE(server.waitForRequests(1));

    disposable.dispose();
    EXPECT_TRUE(server.waitForClientDisconnects(1)) << "the connection was not closed";

    // Requests are handled in order on one thread: once a later one completes, an abort of the
    // first would have been delivered already.
    EXPECT_EQ(fetch(requestTo("/fast")).response.body, "done");
    // called is atomic because a completion would run on the network thread; after dispose it must
    // stay false.
    EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, DestroyingTheClientDropsRequestsInFlight) {
    server.respond("/slow", ScriptedResponse::hang());
    std::atomic<bool> called = false;
    client->send(requestTo("/slow"), [&called](HttpResponse) { called = true; });
    ASSERT_TRUE(server.waitForRequests(1));
    client.reset();  // joins the network thread
    EXPECT_FALSE(called);
    // With the last reference gone, the hanging connection is closed and its completion is never
    // called.
    EXPECT_TRUE(server.waitForClientDisconnects(1));
}

TEST_F(HttpClientTest, CompletionMayReleaseTheLastReferenceToTheClient) {
    server.respond("/", ScriptedResponse::ok("x"));
    std::promise<int> done;
    auto future = done.get_future();
    // raw is taken before client is moved into the capture, which leaves client empty. The
    // completion then holds the only owning reference and releases it from inside itself, yet the
    // status still arrives.
    auto* raw = client.get();
    raw->send(requestTo("/"), [&done, owner = std::move(client)](HttpResponse response) mutable {
        const int status = response.status;
        owner.reset();
        done.set_value(status);
    });
    ASSERT_EQ(future.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(future.get(), 200);
}

}  // namespace
}  // namespace kit::network
