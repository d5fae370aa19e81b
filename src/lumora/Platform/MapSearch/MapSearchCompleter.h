// The process's one place-search completer and the stream of its suggestion lists. Lists and
// failures are delivered on the delivery scheduler (the main thread in the app), in order;
// setQueryFragment and subscriptions are thread-safe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/maps/SearchCompleter.h"
#include "kit/maps/SearchCompletion.h"
#include "rx/Observable.h"

class MapSearchCompleter {
public:
    // Null completer: one over the offline gazetteer. Null scheduler: rx::mainScheduler().
    explicit MapSearchCompleter(std::unique_ptr<kit::maps::SearchCompleter> completer = nullptr,
                                rx::SchedulerPtr delivery = nullptr);
    // Completes the stream.
    ~MapSearchCompleter();
    MapSearchCompleter(const MapSearchCompleter&) = delete;
    MapSearchCompleter& operator=(const MapSearchCompleter&) = delete;

    // Lists produced after subscribing; nothing is replayed. A map server failure gives an empty
    // list and the stream goes on; a timeout or a lost connection ends it with
    // LumoraError::noInternet(); any other failure is logged and ends it with a PlatformError of
    // the same domain and code. After such an end, a new subscription hears later lists again.
    rx::Observable<std::vector<kit::maps::SearchCompletion>> completerResults() const;

    void setQueryFragment(const std::string& fragment);

    // Whether suggestions come without a network (the offline gazetteer answers). Any thread.
    bool answersOffline() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<kit::maps::SearchCompleter> completer_;
};
