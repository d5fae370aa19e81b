// The one analytics provider: forwards enriched events to the analytics client of the services
// kit. Thread-safe because the client is.
#pragma once

#include <memory>
#include <string>

#include "lumora/Analytics/AnalyticsEvent.h"

namespace kit::services {
class AnalyticsClient;
}

class AnalyticsClientProvider : public AnalyticsProvider {
public:
    AnalyticsClientProvider(std::string apiKey,
                            std::shared_ptr<kit::services::AnalyticsClient> client);

    const std::string& apiKey() const { return apiKey_; }

    void start() override;
    void setUserId(const std::string& userId) override;
    void log(const EnrichedAnalyticsEvent& event) override;
    void setUserProperty(const UserProperty& property) override;

private:
    std::string apiKey_;
    std::shared_ptr<kit::services::AnalyticsClient> client_;
};
