// The map search use cases, each one operation, implemented once on the holder so every scene
// context holding the repository offers the same behaviour. Same threading as the repository.
#pragma once

#include <string>
#include <vector>

#include "lumora/Platform/MapSearch/MapSearchRepository.h"

class ObserveMapSearchUseCase {
public:
    virtual ~ObserveMapSearchUseCase() = default;
    virtual rx::Observable<std::vector<kit::maps::SearchCompletion>> mapSearchResults() const = 0;
};

class SetMapSearchQueryUseCase {
public:
    virtual ~SetMapSearchQueryUseCase() = default;
    virtual void setMapSearchQuery(const std::string& text) const = 0;
};

// Default implementations for contexts that hold the repository.

class ObserveMapSearchFromHolder : public virtual MapSearchRepositoryHolderType,
                                   public virtual ObserveMapSearchUseCase {
public:
    rx::Observable<std::vector<kit::maps::SearchCompletion>> mapSearchResults() const override;
};

class SetMapSearchQueryFromHolder : public virtual MapSearchRepositoryHolderType,
                                    public virtual SetMapSearchQueryUseCase {
public:
    void setMapSearchQuery(const std::string& text) const override;
};
