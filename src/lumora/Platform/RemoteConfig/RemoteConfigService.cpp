/*
 * Sets the client's minimum fetch interval once at construction; fetchAndActivate() then asks the
 * client to fetch and activate and only logs the outcome in the completion: a missing
 * configuration at debug level, any other error at error level, success at info level with the
 * status.
 */
#include "lumora/Platform/RemoteConfig/RemoteConfigService.h"

#include "kit/services/RemoteConfigClient.h"
#include "lumora/Logger/SLogger.h"

RemoteConfigService::RemoteConfigService(
    std::shared_ptr<kit::services::RemoteConfigClient> remoteConfig)
    : remoteConfig_(std::move(remoteConfig)) {
    // Reads the current settings and writes them back with only the interval changed, keeping the
    // client's other settings.
    auto settings = remoteConfig_->configSettings();
    settings.minimumFetchInterval = std::chrono::seconds(minimumFetchIntervalSeconds);
    remoteConfig_->setConfigSettings(settings);
}

void RemoteConfigService::fetchAndActivate() {
    remoteConfig_->fetchAndActivate([](kit::services::RemoteConfigFetchAndActivateStatus status,
                                       std::optional<kit::services::RemoteConfigError> error) {
        // Checked before the general error case, so a missing configuration never reaches the
        // error log.
        if (error && error->notConfigured) {
            // Most installations have no configuration server; that is not worth a complaint.
            SLogger::debug("RemoteConfig not fetched: " + error->localizedDescription + ".");
            return;
        }
        if (error) {
            SLogger::error([&] {
                return "\u203C\uFE0F Cannot get remote config due to: " +
                       error->localizedDescription + "!";
            });
            return;
        }
        SLogger::info([&] {
            return "RemoteConfig fetched with status: " + kit::services::toString(status) + ".";
        });
    });
}
