/*
 * Wraps the one completer: a single shared, replaying stream is built in the constructor and every
 * caller gets that same stream, while queries go straight through.
 */
#include "lumora/Platform/MapSearch/MapSearchRepository.h"

MapSearchRepository::MapSearchRepository(std::shared_ptr<MapSearchCompleter> completer)
    : completer_(std::move(completer)), results_(completer_->completerResults().shareReplay(1)) {}

rx::Observable<std::vector<kit::maps::SearchCompletion>> MapSearchRepository::results() const {
    return results_;
}

void MapSearchRepository::setQuery(const std::string& text) {
    completer_->setQueryFragment(text);
}
