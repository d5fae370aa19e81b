// The vocabulary of analytics: what a screen reports, what reaches a provider, and the provider
// contract. Plain values; safe to copy between threads.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

// Property values are texts, integers, booleans (and the odd number).
using AnalyticsValue = std::variant<bool, std::int64_t, double, std::string>;
using AnalyticsProperties = std::map<std::string, AnalyticsValue>;

// Adopted by each screen's `...Event` enumeration.
class AnalyticsEvent {
public:
    virtual ~AnalyticsEvent() = default;
    virtual std::string name() const = 0;
    // Absent means the event has no properties of its own.
    virtual std::optional<AnalyticsProperties> properties() const = 0;
    // Sent at most once per installation.
    virtual bool logEventOnce() const = 0;
};

class UserProperty {
public:
    virtual ~UserProperty() = default;
    virtual AnalyticsProperties userProperties() const = 0;
};

// What the facade hands to the provider after enrichment.
struct EnrichedAnalyticsEvent {
    std::string name;
    std::optional<AnalyticsProperties> properties;
    bool logEventOnce = false;

    bool operator==(const EnrichedAnalyticsEvent&) const = default;
};

class AnalyticsProvider {
public:
    virtual ~AnalyticsProvider() = default;
    virtual void start() = 0;
    virtual void setUserId(const std::string& userId) = 0;
    virtual void log(const EnrichedAnalyticsEvent& event) = 0;
    virtual void setUserProperty(const UserProperty& property) = 0;
};
