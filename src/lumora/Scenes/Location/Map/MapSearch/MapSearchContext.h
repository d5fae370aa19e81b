// The map search's scene context: the place-search repository offered only as the two use cases
// the search needs. Same threading as the repository.
#pragma once

#include <memory>

#include "lumora/Platform/MapSearch/MapSearchUseCases.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchEnvironment.h"

class MapSearchContext final : public MapSearchUseCases,
                               public ObserveMapSearchFromHolder,
                               public SetMapSearchQueryFromHolder {
public:
    explicit MapSearchContext(std::shared_ptr<MapSearchRepositoryType> mapSearchRepository);

    std::shared_ptr<MapSearchRepositoryType> mapSearchRepository() const override;

private:
    std::shared_ptr<MapSearchRepositoryType> mapSearchRepository_;
};
