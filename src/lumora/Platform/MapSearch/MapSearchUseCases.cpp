/*
 * Each map search use case hands its call unchanged to the repository the holder returns.
 */
#include "lumora/Platform/MapSearch/MapSearchUseCases.h"

rx::Observable<std::vector<kit::maps::SearchCompletion>>
ObserveMapSearchFromHolder::mapSearchResults() const {
    return mapSearchRepository()->results();
}

void SetMapSearchQueryFromHolder::setMapSearchQuery(const std::string& text) const {
    mapSearchRepository()->setQuery(text);
}
