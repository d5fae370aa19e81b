// Suggests places for a query fragment as the user types, from the offline gazetteer.
// Thread-safe: set the fragment from any thread; the work and the delegate calls happen on the
// completer's scheduler (a background pool by default), and only the answer to the latest
// fragment is delivered. Destroying the completer waits for a delegate call in progress, so a
// delegate must not destroy its completer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "kit/maps/MapError.h"
#include "kit/maps/SearchCompletion.h"
#include "rx/Scheduler.h"

namespace kit::maps {

class Gazetteer;

class SearchCompleter {
public:
    struct Delegate {
        std::function<void(const std::vector<SearchCompletion>&)> didUpdateResults;
        std::function<void(const MapError&)> didFail;
    };

    // Answers one fragment; runs on the completer's scheduler. Lets an online service stand in
    // for the gazetteer.
    using Provider =
        std::function<std::variant<std::vector<SearchCompletion>, MapError>(const std::string&)>;

    struct Options {
        std::size_t maxResults = 15;
        // Null: Gazetteer::shared(), looked up at the first query.
        std::shared_ptr<Gazetteer> gazetteer;
        // Set: asked instead of the gazetteer.
        Provider provider;
        // Null: the process-wide background pool.
        rx::SchedulerPtr scheduler;
    };

    SearchCompleter();
    explicit SearchCompleter(Options options);
    ~SearchCompleter();
    SearchCompleter(const SearchCompleter&) = delete;
    SearchCompleter& operator=(const SearchCompleter&) = delete;

    void setDelegate(Delegate delegate);

    // Starts a search for `fragment`, superseding any running one. An empty or blank fragment
    // answers with an empty list.
    void setQueryFragment(std::string fragment);
    std::string queryFragment() const;

    // The latest delivered list.
    std::vector<SearchCompletion> results() const;

    // Drops the running search; nothing is delivered for it.
    void cancel();

    // Whether suggestions come without a network: no provider stands in, and the gazetteer opens
    // and holds places. Opens the shared gazetteer on first use.
    bool answersOffline() const;

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

}  // namespace kit::maps
