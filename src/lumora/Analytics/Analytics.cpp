/*
 * Holds the provider and defaults behind one mutex, and keeps a queued properties transform per
 * event name in a SafeCache. log applies and then drops the transform for its name, adds
 * "first_event" from the list of names kept in the defaults, records log-once names there and
 * forwards the result to the provider. addPropertiesToNextEvent chains each new transform onto the
 * one already queued.
 */
#include "lumora/Analytics/Analytics.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "kit/services/UserDefaults.h"
#include "lumora/Analytics/SafeCache.h"

namespace {

using PropertiesTransform = std::function<AnalyticsProperties(AnalyticsProperties)>;

// The facade's state. The provider and the defaults are set once at launch, before any event;
// the mutex only keeps tests that swap them from racing with a late log.
struct FacadeState {
    std::mutex mutex;
    std::shared_ptr<AnalyticsProvider> provider;
    std::shared_ptr<kit::services::UserDefaults> defaults;
};

// A function-local static, so the state is built on first use with thread-safe initialization.
FacadeState& state() {
    static FacadeState instance;
    return instance;
}

SafeCache<std::string, PropertiesTransform>& pendingTransforms() {
    static SafeCache<std::string, PropertiesTransform> cache("Analytics");
    return cache;
}

std::shared_ptr<AnalyticsProvider> currentProvider() {
    std::lock_guard lock(state().mutex);
    return state().provider;
}

std::shared_ptr<kit::services::UserDefaults> currentDefaults() {
    std::lock_guard lock(state().mutex);
    return state().defaults;
}

// Without defaults the list is empty, so every event counts as first and log-once events are never
// remembered.
std::vector<std::string> loggedEventNames(const kit::services::UserDefaults* defaults) {
    if (!defaults) return {};
    return defaults->stringList(Analytics::loggedEventsKey).value_or(std::vector<std::string>{});
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void Analytics::setUserDefaults(std::shared_ptr<kit::services::UserDefaults> defaults) {
    std::lock_guard lock(state().mutex);
    state().defaults = std::move(defaults);
}

// start runs after the lock is released, so a provider that calls back into the facade from start
// does not block on the non-recursive mutex.
void Analytics::setProvider(std::shared_ptr<AnalyticsProvider> provider) {
    {
        std::lock_guard lock(state().mutex);
        state().provider = provider;
    }
    if (provider) provider->start();
}

void Analytics::setUserId(const std::string& userId) {
    if (auto provider = currentProvider()) provider->setUserId(userId);
}

void Analytics::setUserProperty(const UserProperty& property) {
    if (auto provider = currentProvider()) provider->setUserProperty(property);
}

void Analytics::log(const AnalyticsEvent& event) {
    const std::string name = event.name();
    const auto transform = pendingTransforms().value(name);

    // Queued values are applied over the event's own properties, so a queued key with the same
    // name wins.
    AnalyticsProperties properties = event.properties().value_or(AnalyticsProperties{});
    if (transform) properties = (*transform)(std::move(properties));

    const auto defaults = currentDefaults();
    // Set after the transform, so a queued "first_event" is always overwritten, and every
    // forwarded event carries a properties map.
    properties["first_event"] = !contains(loggedEventNames(defaults.get()), name);

    // The transform is consumed even when the log-once check below drops the event.
    pendingTransforms().remove(name);

    // A log-once event that gets past this check also had "first_event" true above, since its name
    // was absent from the same list.
    if (event.logEventOnce()) {
        auto logged = loggedEventNames(defaults.get());
        if (contains(logged, name)) return;
        logged.push_back(name);
        if (defaults) defaults->setStringList(loggedEventsKey, logged);
    }

    if (auto provider = currentProvider()) {
        provider->log(EnrichedAnalyticsEvent{name, std::move(properties), event.logEventOnce()});
    }
}

void Analytics::addPropertiesToNextEvent(AnalyticsProperties properties, const std::string& name) {
    const auto current = pendingTransforms().value(name);
    // Runs the earlier transform first, then overwrites with the added values: queuing {a:1} and
    // then {a:2, b:3} gives a=2, b=3 on the next event of that name.
    PropertiesTransform next = [current, added = std::move(properties)](AnalyticsProperties base) {
        AnalyticsProperties merged = current ? (*current)(std::move(base)) : std::move(base);
        for (const auto& [key, value] : added) merged[key] = value;
        return merged;
    };
    pendingTransforms().set(name, std::move(next));
}

void Analytics::addPropertyToNextEvent(const std::string& key, AnalyticsValue value,
                                       const std::string& name) {
    addPropertiesToNextEvent(AnalyticsProperties{{key, std::move(value)}}, name);
}

void Analytics::removePropertiesForNextEvent(const std::string& name) {
    pendingTransforms().remove(name);
}

void Analytics::reset() {
    {
        std::lock_guard lock(state().mutex);
        state().provider.reset();
        state().defaults.reset();
    }
    pendingTransforms().removeAll();
}
