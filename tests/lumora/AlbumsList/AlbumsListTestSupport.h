// Shared by the album list suites: analytics captured in one log with the actions the tests
// record, so the order between them shows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lumora/Analytics/AnalyticsEvent.h"

namespace albums_list_testing {

using Log = std::shared_ptr<std::vector<std::string>>;

// Each event as its name followed by its "name" property, when it has one.
class EventLog : public AnalyticsProvider {
public:
    explicit EventLog(Log log) : log_(std::move(log)) {}
    void start() override {}
    void setUserId(const std::string&) override {}
    void setUserProperty(const UserProperty&) override {}
    void log(const EnrichedAnalyticsEvent& event) override {
        std::string entry = event.name;
        if (event.properties && event.properties->count("name"))
            entry += " " + std::get<std::string>(event.properties->at("name"));
        log_->push_back(entry);
    }

private:
    Log log_;
};

}  // namespace albums_list_testing
