// An analytics provider that keeps what it is given, for tests to read back. Main thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lumora/Analytics/AnalyticsEvent.h"

namespace test_support {

class AnalyticsEventLog : public AnalyticsProvider {
public:
    void start() override {}
    void setUserId(const std::string&) override {}
    void log(const EnrichedAnalyticsEvent& event) override { events.push_back(event); }
    void setUserProperty(const UserProperty&) override {}

    // The names of the events from the `first` on.
    std::vector<std::string> names(std::size_t first = 0) const {
        std::vector<std::string> result;
        for (std::size_t i = first; i < events.size(); ++i) result.push_back(events[i].name);
        return result;
    }
    std::size_t count(const std::string& name) const {
        std::size_t n = 0;
        for (const auto& event : events) n += event.name == name;
        return n;
    }

    std::vector<EnrichedAnalyticsEvent> events;
};

}  // namespace test_support
