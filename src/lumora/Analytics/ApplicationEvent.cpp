/*
 * Maps each kind to its event name, its properties and whether it is sent only once.
 */
#include "lumora/Analytics/ApplicationEvent.h"

ApplicationEvent ApplicationEvent::firstLaunch() {
    return ApplicationEvent(Kind::firstLaunch, 0);
}

ApplicationEvent ApplicationEvent::openFromShareExtension(int imageCount) {
    return ApplicationEvent(Kind::openFromShareExtension, imageCount);
}

std::string ApplicationEvent::name() const {
    switch (kind_) {
        case Kind::firstLaunch:
            return "first_launch";
        case Kind::openFromShareExtension:
            return "open_from_share_extension";
    }
    // Reached only for a value outside the enumeration, which yields an empty name.
    return {};
}

std::optional<AnalyticsProperties> ApplicationEvent::properties() const {
    switch (kind_) {
        case Kind::firstLaunch:
            return std::nullopt;
        case Kind::openFromShareExtension:
            // The count is stored as the 64-bit integer alternative of the property value.
            return AnalyticsProperties{{"images", std::int64_t{imageCount_}}};
    }
    return std::nullopt;
}

bool ApplicationEvent::logEventOnce() const {
    // Only the first-launch event is limited to a single send.
    return kind_ == Kind::firstLaunch;
}
