// The editor's use cases over the opening-action store: each is one operation, implemented once
// on the holder so that every scene context holding the store offers the same behaviour.
#pragma once

#include "lumora/Platform/OpeningAction/OpeningActionRepository.h"

class ObserveSharedAssetsUseCase {
public:
    virtual ~ObserveSharedAssetsUseCase() = default;
    virtual rx::Observable<OptionalOpeningAction> observeSharedAssets() const = 0;
};

class SetSharedAssetsConsumedUseCase {
public:
    virtual ~SetSharedAssetsConsumedUseCase() = default;
    // Main thread only; a newer hand-off than `handled` stays pending.
    virtual void setSharedAssetsConsumed(const OpeningLinkHandler::Action& handled) const = 0;
};

// Default implementations for contexts that hold the opening-action store.
class ObserveSharedAssetsFromHolder : public virtual OpeningActionRepositoryHolderType,
                                      public virtual ObserveSharedAssetsUseCase {
public:
    rx::Observable<OptionalOpeningAction> observeSharedAssets() const override {
        return openingActionRepository()->observe();
    }
};

class SetSharedAssetsConsumedFromHolder : public virtual OpeningActionRepositoryHolderType,
                                          public virtual SetSharedAssetsConsumedUseCase {
public:
    void setSharedAssetsConsumed(const OpeningLinkHandler::Action& handled) const override {
        openingActionRepository()->actionConsumed(handled);
    }
};
