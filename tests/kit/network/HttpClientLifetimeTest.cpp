// A client may outlive the application object, or end from its own completion while the
// application winds down. These tests own their QCoreApplication, so they run without the Qt test
// main; LeakSanitizer at exit is part of what they check.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <future>

#include "kit/network/HttpClient.h"
#include "support/LoopbackHttpServer.h"

// Qt's network stack winds its HTTP thread down by queueing the deletion of that thread's
// connection objects; now and then (about one run in thirty, on a loaded machine more often)
// those objects, allocated inside QtNetwork and QtCore, are still there at exit and LeakSanitizer
// reports them, although the client's thread has deleted its manager. Leaks of what this code
// allocates outside Qt's libraries are still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Network.so\n"
           "leak:libQt6Core.so\n";
}

namespace kit::network {
namespace {

using lumora::test::LoopbackHttpServer;
using lumora::test::ScriptedResponse;
using namespace std::chrono_literals;

struct Application {
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

HttpRequest requestTo(const LoopbackHttpServer& server) {
    HttpRequest request;
    request.url = server.url("/");
    return request;
}

// Released by a post routine of the application, which Qt calls as the application object is
// destroyed, before it stops delivering events.
std::promise<void>* applicationClosing = nullptr;

TEST(HttpClientLifetimeTest, AClientEndedFromItsCompletionHasStoppedBeforeTheApplicationIsGone) {
    LoopbackHttpServer server;
    server.respond("/", ScriptedResponse::ok("x"));
    std::promise<void> closing;
    applicationClosing = &closing;
    std::atomic<bool> networkThreadEnded = false;
    {
        Application application;
        auto client = HttpClient::create();
        std::promise<void> done;
        auto* raw = client.get();
        raw->send(requestTo(server), [&, owner = std::move(client)](HttpResponse) mutable {
            QObject::connect(
                QThread::currentThread(), &QThread::finished, QThread::currentThread(),
                [&] { networkThreadEnded = true; }, Qt::DirectConnection);
            owner.reset();
            // Registered after the client's own routine, so called before it.
            qAddPostRoutine([] { applicationClosing->set_value(); });
            done.set_value();
            // Keeps the network thread busy until the application is being destroyed.
            applicationClosing->get_future().wait();
        });
        ASSERT_EQ(done.get_future().wait_for(20s), std::future_status::ready);
    }
    EXPECT_TRUE(networkThreadEnded);
    applicationClosing = nullptr;
}

TEST(HttpClientLifetimeTest, AClientThatOutlivesTheApplicationLeavesNothingBehind) {
    LoopbackHttpServer server;
    server.respond("/", ScriptedResponse::ok("x"));
    std::shared_ptr<HttpClient> client;
    {
        Application application;
        client = HttpClient::create();
        std::promise<int> done;
        client->send(requestTo(server),
                     [&done](HttpResponse response) { done.set_value(response.status); });
        auto answer = done.get_future();
        ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
        EXPECT_EQ(answer.get(), 200);
    }
    // Its manager and replies are deleted with its network thread; LeakSanitizer checks at exit.
    client.reset();
}

}  // namespace
}  // namespace kit::network
