// The location history's use cases, each one operation, implemented once on the holder so every
// scene context holding the store offers the same behaviour. Same threading as the store.
#pragma once

#include <vector>

#include "lumora/Platform/LocationUsage/LocationUsageRepository.h"

class SetRecentUsedLocationUseCase {
public:
    virtual ~SetRecentUsedLocationUseCase() = default;
    virtual rx::Completable setRecentUsedLocation(const Location& location) const = 0;
};

class ObserveRecentUsedLocationUseCase {
public:
    virtual ~ObserveRecentUsedLocationUseCase() = default;
    virtual rx::Observable<std::vector<LocationUsageWithImage>> recentUsedLocations() const = 0;
};

class UpdateRecentUsedLocationUseCase {
public:
    virtual ~UpdateRecentUsedLocationUseCase() = default;
    virtual void updateRecentUsedLocation(const LocationUsage& usage) const = 0;
};

class DeleteRecentUsedLocationUseCase {
public:
    virtual ~DeleteRecentUsedLocationUseCase() = default;
    virtual void deleteRecentUsedLocation(const LocationUsage& usage) const = 0;
};

// Default implementations for contexts that hold the store.

class SetRecentUsedLocationFromHolder : public virtual LocationUsageRepositoryHolderType,
                                        public virtual SetRecentUsedLocationUseCase {
public:
    rx::Completable setRecentUsedLocation(const Location& location) const override;
};

class ObserveRecentUsedLocationFromHolder : public virtual LocationUsageRepositoryHolderType,
                                            public virtual ObserveRecentUsedLocationUseCase {
public:
    // One upstream for all observers; a late observer gets the latest list at once.
    rx::Observable<std::vector<LocationUsageWithImage>> recentUsedLocations() const override;
};

class UpdateRecentUsedLocationFromHolder : public virtual LocationUsageRepositoryHolderType,
                                           public virtual UpdateRecentUsedLocationUseCase {
public:
    void updateRecentUsedLocation(const LocationUsage& usage) const override;
};

class DeleteRecentUsedLocationFromHolder : public virtual LocationUsageRepositoryHolderType,
                                           public virtual DeleteRecentUsedLocationUseCase {
public:
    void deleteRecentUsedLocation(const LocationUsage& usage) const override;
};
