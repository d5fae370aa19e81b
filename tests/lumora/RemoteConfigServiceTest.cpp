#include <gtest/gtest.h>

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
    std::shared_ptr<kit::services::RemoteConfigClient> client(const std::string& url) {
        return std::make_shared<kit::services::RemoteConfigClient>(
            url, home.root() / "remote-config.json", kit::network::HttpClient::create());
    }

    TemporaryHome home;
    LoopbackHttpServer server;
    LogCapture log;
};

TEST_F(RemoteConfigServiceTest, ConfiguresTwelveHourMinimumInterval) {
    RemoteConfigService service(client(server.url("/config")));
    EXPECT_EQ(service.remoteConfig()->configSettings().minimumFetchInterval,
              std::chrono::seconds(43'200));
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
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("!\n"), std::string::npos);
}

}  // namespace
