// The process-wide analytics facade. Screens hand it events; it enriches them with "first_event",
// applies properties queued for the next event of a name, enforces log-once events and forwards
// to the one provider. Callable from any thread; the provider is set once at launch.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lumora/Analytics/AnalyticsEvent.h"

namespace kit::services {
class UserDefaults;
}

class Analytics {
public:
    // The defaults that hold "loggedEventsKeys"; wired at the composition root before any event.
    static void setUserDefaults(std::shared_ptr<kit::services::UserDefaults> defaults);

    static void setProvider(std::shared_ptr<AnalyticsProvider> provider);
    static void setUserId(const std::string& userId);
    static void setUserProperty(const UserProperty& property);
    static void log(const AnalyticsEvent& event);

    static void addPropertiesToNextEvent(AnalyticsProperties properties, const std::string& name);
    static void addPropertyToNextEvent(const std::string& key, AnalyticsValue value,
                                       const std::string& name);
    static void removePropertiesForNextEvent(const std::string& name);

    // Drops the provider, the defaults and every pending transform; for tests.
    static void reset();

    static constexpr const char* loggedEventsKey = "loggedEventsKeys";
};
