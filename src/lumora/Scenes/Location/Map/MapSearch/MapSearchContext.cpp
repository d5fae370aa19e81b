/*
 * Keeps the repository given at construction and returns that same shared pointer each time
 * mapSearchRepository() is asked for it.
 */
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchContext.h"

MapSearchContext::MapSearchContext(std::shared_ptr<MapSearchRepositoryType> mapSearchRepository)
    : mapSearchRepository_(std::move(mapSearchRepository)) {}

std::shared_ptr<MapSearchRepositoryType> MapSearchContext::mapSearchRepository() const {
    return mapSearchRepository_;
}
