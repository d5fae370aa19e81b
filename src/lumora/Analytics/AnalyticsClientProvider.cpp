/*
 * Adapts the facade's provider calls to the services kit's analytics client: start configures the
 * client and initializes it with the stored key, and events and user properties are copied into
 * the client's own types.
 */
#include "lumora/Analytics/AnalyticsClientProvider.h"

#include "kit/services/AnalyticsClient.h"

AnalyticsClientProvider::AnalyticsClientProvider(
    std::string apiKey, std::shared_ptr<kit::services::AnalyticsClient> client)
    : apiKey_(std::move(apiKey)), client_(std::move(client)) {}

void AnalyticsClientProvider::start() {
    client_->setTrackingSessionEvents(true);
    client_->initialize(apiKey_);
}

void AnalyticsClientProvider::setUserId(const std::string& userId) {
    // Passing false keeps the current session when the identifier is set.
    client_->setUserId(userId, /*startNewSession=*/false);
}

void AnalyticsClientProvider::log(const EnrichedAnalyticsEvent& event) {
    // The client's property values are the same variant as ours, so the dictionary passes as is.
    std::optional<kit::services::Properties> properties;
    // An absent property map stays absent; a present one is copied entry by entry.
    if (event.properties) {
        properties.emplace(event.properties->begin(), event.properties->end());
    }
    client_->logEvent(event.name, std::move(properties));
}

void AnalyticsClientProvider::setUserProperty(const UserProperty& property) {
    kit::services::AnalyticsIdentify identify;
    for (const auto& [key, value] : property.userProperties()) identify.set(key, value);
    client_->identify(identify);
}
