/*
 * Tests RemoteConfigService against a real RemoteConfigClient. The client fetches from a loopback
 * HTTP server, caches into a temporary home and reads time from an adjustable clock. The service
 * must raise the minimum fetch interval to twelve hours and log a fetch's status or error. It must
 * also log a missing server address only at debug level, with no error. fetch blocks until the
 * client's completion runs, with a time limit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "kit/network/HttpClient.h"
#include "kit/services/RemoteConfigClient.h"
#include "lumora/Platform/RemoteConfig/RemoteConfigService.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TemporaryHome.h"

namespace {

using lumora::test::LoopbackHttpServer;
using lumora::test::ScriptedResponse;

class RemoteConfigServiceTest : public ::testing::Test {
protected:
    // The client's clock reads clockSeconds, so a test moves time by adding seconds to it.
    std::shared_ptr<kit::services::RemoteConfigClient> client(const std::string& url) {
        return std::make_shared<kit::services::RemoteConfigClient>(
            url, home.root() / "remote-config.json", kit::network::HttpClient::create(), [this] {
                return std::chrono::system_clock::time_point(
                    std::chrono::seconds(clockSeconds.load()));
            });
    }

    // Turns the client's callback into a return value. Waiting at most 20 seconds makes a missing
    // completion a test failure rather than a hang, and the status returned then is error.
    static kit::services::RemoteConfigFetchAndActivateStatus fetch(
        kit::services::RemoteConfigClient& client) {
        std::promise<kit::services::RemoteConfigFetchAndActivateStatus> promise;
        auto answer = promise.get_future();
        client.fetchAndActivate([&promise](kit::services::RemoteConfigFetchAndActivateStatus status,
                                           std::optional<kit::services::RemoteConfigError>) {
            promise.set_value(status);
        });
        if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "no completion";
            return kit::services::RemoteConfigFetchAndActivateStatus::error;
        }
        return answer.get();
    }

    TemporaryHome home;
    LoopbackHttpServer server;
    LogCapture log;
    // Seconds since the epoch to start from. Only the differences between readings matter.
    std::atomic<std::int64_t> clockSeconds{1'700'000'000};
};

// The client starts with a one-minute interval, so only the service can make it twelve hours.
TEST_F(RemoteConfigServiceTest, ConfiguresTwelveHourMinimumInterval) {
    server.respondInTurn("/config", {ScriptedResponse::json(R"({"v":"first"})"),
                                     ScriptedResponse::json(R"({"v":"second"})")});
    auto remoteConfig = client(server.url("/config"));
    // Set to 60 seconds before the service is made, so the check below shows the service's
    // constructor replaced it.
    remoteConfig->setConfigSettings({std::chrono::seconds(60), std::chrono::seconds(60)});
    RemoteConfigService service(remoteConfig);
    // 43,200 seconds is twelve hours.
    EXPECT_EQ(remoteConfig->configSettings().minimumFetchInterval, std::chrono::seconds(43'200));

    using Status = kit::services::RemoteConfigFetchAndActivateStatus;
    EXPECT_EQ(fetch(*remoteConfig), Status::successFetchedFromRemote);
    // One second short of twelve hours: the cached value is used and the server sees no second
    // request. One more second reaches the interval exactly, so the next fetch goes out and gets
    // the second scripted reply.
    clockSeconds += 43'199;
    EXPECT_EQ(fetch(*remoteConfig), Status::successUsingPreFetchedData);
    EXPECT_EQ(server.requestCount(), 1u);
    clockSeconds += 1;
    EXPECT_EQ(fetch(*remoteConfig), Status::successFetchedFromRemote);
    EXPECT_EQ(remoteConfig->stringValue("v"), "second");
}

TEST_F(RemoteConfigServiceTest, SuccessfulFetchLogsTheStatus) {
    server.respond("/config", ScriptedResponse::json(R"({"welcome":"hi"})"));
    RemoteConfigService service(client(server.url("/config")));
    service.fetchAndActivate();

    EXPECT_TRUE(
        log.waitFor("\u2705 Info: RemoteConfig fetched with status: successFetchedFromRemote.\n"));
    EXPECT_EQ(service.remoteConfig()->stringValue("welcome"), "hi");
}

TEST_F(RemoteConfigServiceTest, FailedFetchLogsTheErrorOnly) {
    server.respond("/config", ScriptedResponse::withStatus(500));
    RemoteConfigService service(client(server.url("/config")));
    service.fetchAndActivate();

    EXPECT_TRUE(log.waitFor("\u26D4\uFE0F Error: \u203C\uFE0F Cannot get remote config due to: "));
    const auto lines = log.lines();
    // A failed fetch writes exactly one line, which ends with "!" before the newline.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("!\n"), std::string::npos);
}

// An installation without a configuration server says so only when asked for debug lines.
TEST_F(RemoteConfigServiceTest, NoAddressIsNoErrorAndLoggedForDebuggingOnly) {
    // The global level is saved and restored, because each pass of the loop changes it.
    const LogLevel before = SLogger::minimumLevel();
    for (const LogLevel level : {LogLevel::info, LogLevel::debug}) {
        SCOPED_TRACE(static_cast<int>(level));
        SLogger::setMinimumLevel(level);
        // An empty URL means there is no server to fetch from.
        auto remoteConfig = client("");
        RemoteConfigService service(remoteConfig);
        service.fetchAndActivate();
        // Completions run in turn: once this one has, the service's has too.
        fetch(*remoteConfig);
        EXPECT_EQ(log.count("Error"), 0u);
        // At info the debug line is filtered out. At debug it appears once per service.
        EXPECT_EQ(log.count("RemoteConfig not fetched: No remote configuration address is set."),
                  level == LogLevel::debug ? 1u : 0u);
    }
    SLogger::setMinimumLevel(before);
}

}  // namespace
