/*
 * Each location-history use case hands its call unchanged to the store returned by the holder's
 * locationUsageRepository(). The recent-used write comes back unsubscribed, so nothing is looked
 * up or stored until the caller subscribes.
 */
#include "lumora/Platform/LocationUsage/LocationUsageUseCases.h"

rx::Completable SetRecentUsedLocationFromHolder::setRecentUsedLocation(
    const Location& location) const {
    return locationUsageRepository()->writeRecentUsed(location);
}

rx::Observable<std::vector<LocationUsageWithImage>>
ObserveRecentUsedLocationFromHolder::recentUsedLocations() const {
    return locationUsageRepository()->allLocationUsage().shareReplay(1);
}

void UpdateRecentUsedLocationFromHolder::updateRecentUsedLocation(
    const LocationUsage& usage) const {
    locationUsageRepository()->upsertUsage(usage);
}

void DeleteRecentUsedLocationFromHolder::deleteRecentUsedLocation(
    const LocationUsage& usage) const {
    locationUsageRepository()->deleteUsage(usage);
}
