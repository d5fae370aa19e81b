// Place suggestions for the map search screen: one repository for the process over its one
// completer. Lists arrive on the completer's delivery scheduler (the main thread in the app);
// setQuery may be called from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/maps/SearchCompletion.h"
#include "lumora/Platform/MapSearch/MapSearchCompleter.h"
#include "rx/Observable.h"

class MapSearchRepositoryType {
public:
    virtual ~MapSearchRepositoryType() = default;
    // The completer's lists, shared: while anyone is subscribed the latest list is replayed to
    // newcomers; the replay is forgotten when the last one leaves.
    virtual rx::Observable<std::vector<kit::maps::SearchCompletion>> results() const = 0;
    virtual void setQuery(const std::string& text) = 0;
};

class MapSearchRepositoryHolderType {
public:
    virtual ~MapSearchRepositoryHolderType() = default;
    virtual std::shared_ptr<MapSearchRepositoryType> mapSearchRepository() const = 0;
};

class MapSearchRepository : public MapSearchRepositoryType {
public:
    explicit MapSearchRepository(std::shared_ptr<MapSearchCompleter> completer);

    rx::Observable<std::vector<kit::maps::SearchCompletion>> results() const override;
    void setQuery(const std::string& text) override;

private:
    std::shared_ptr<MapSearchCompleter> completer_;
    rx::Observable<std::vector<kit::maps::SearchCompletion>> results_;
};
