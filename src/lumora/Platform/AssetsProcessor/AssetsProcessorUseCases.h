// The editing use cases over the assets processor, each one operation implemented once on the
// holder so that every scene context holding the processor offers the same behaviour.
// Same threading as AssetsProcessorRepositoryType.
#pragma once

#include <chrono>
#include <vector>

#include "lumora/Models/Location.h"
#include "lumora/Platform/AssetsProcessor/AssetsProcessor.h"

class SetLocationForAssetsUseCase {
public:
    virtual ~SetLocationForAssetsUseCase() = default;
    virtual rx::Completable setLocation(std::vector<kit::photos::Asset> assets,
                                        Location location) const = 0;
};

class SetCreationDateForAssetsUseCase {
public:
    virtual ~SetCreationDateForAssetsUseCase() = default;
    virtual rx::Completable setCreationDate(std::chrono::system_clock::time_point date,
                                            std::vector<kit::photos::Asset> assets) const = 0;
};

class CopyAssetsWithoutLocationUseCase {
public:
    virtual ~CopyAssetsWithoutLocationUseCase() = default;
    virtual rx::Completable copyWithoutLocation(std::vector<kit::photos::Asset> assets) const = 0;
};

class SetLocationForAssetsFromHolder : public virtual AssetsProcessorRepositoryHolderType,
                                       public virtual SetLocationForAssetsUseCase {
public:
    rx::Completable setLocation(std::vector<kit::photos::Asset> assets,
                                Location location) const override {
        return assetsProcessor()->setLocation(std::move(assets), location.latitude,
                                              location.longitude);
    }
};

// One date change per asset, merged like the processor's lists: all are attempted and the first
// failure is reported once every change has ended.
class SetCreationDateForAssetsFromHolder : public virtual AssetsProcessorRepositoryHolderType,
                                           public virtual SetCreationDateForAssetsUseCase {
public:
    rx::Completable setCreationDate(std::chrono::system_clock::time_point date,
                                    std::vector<kit::photos::Asset> assets) const override {
        const auto processor = assetsProcessor();
        std::vector<rx::Completable> changes;
        changes.reserve(assets.size());
        for (auto& asset : assets) changes.push_back(processor->setCreationDate(date, asset));
        return rx::Completable::mergeDelayError(std::move(changes));
    }
};

class CopyAssetsWithoutLocationFromHolder : public virtual AssetsProcessorRepositoryHolderType,
                                            public virtual CopyAssetsWithoutLocationUseCase {
public:
    rx::Completable copyWithoutLocation(std::vector<kit::photos::Asset> assets) const override {
        return assetsProcessor()->copyWithoutLocation(std::move(assets));
    }
};
