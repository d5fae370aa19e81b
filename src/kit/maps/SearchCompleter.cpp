/*
 * Runs place-name completion in the background. Each new query fragment bumps a generation counter
 * and schedules a task. The task searches a custom provider or the gazetteer and delivers results
 * to the delegate only if no newer fragment, cancel or destruction came meanwhile. Scheduled tasks
 * hold only weak pointers to the shared Core, and a separate delivering mutex keeps a delegate
 * callback from overlapping the destructor.
 */
#include "kit/maps/SearchCompleter.h"

#include <QString>
#include <mutex>

#include "kit/maps/Gazetteer.h"
#include "rx/ThreadPoolScheduler.h"

namespace kit::maps {

struct SearchCompleter::Core {
    explicit Core(Options o) : options(std::move(o)) {
        // Without an explicit scheduler, searches run on the shared thread pool.
        if (!options.scheduler) options.scheduler = rx::ThreadPoolScheduler::shared();
    }

    Options options;

    mutable std::mutex mutex;  // the fields below
    std::uint64_t generation = 0;
    std::string fragment;
    std::vector<SearchCompletion> results;
    Delegate delegate;

    // Held while answering, so an answer and the completer's end never overlap.
    std::mutex delivering;
    bool stopped = false;  // guarded by `delivering`

    bool isCurrent(std::uint64_t g) const {
        std::lock_guard lock(mutex);
        return g == generation;
    }

    std::shared_ptr<Gazetteer> gazetteer(std::string* whyNot) {
        if (options.gazetteer) return options.gazetteer;
        return Gazetteer::shared(whyNot);
    }

    // The fragment is copied under the lock and searched without it, so typing is never blocked by
    // a slow search; the generation is checked again before delivering.
    void run(std::uint64_t g) {
        std::string text;
        {
            std::lock_guard lock(mutex);
            if (g != generation) return;
            text = fragment;
        }
        std::vector<SearchCompletion> found;
        std::optional<MapError> error;
        // Whitespace-only text counts as empty, e.g. "  " delivers an empty result list rather
        // than nothing.
        if (QString::fromStdString(text).trimmed().isEmpty()) {
            // Nothing typed: no suggestions.
        } else if (options.provider) {
            auto answer = options.provider(text);
            if (auto* list = std::get_if<std::vector<SearchCompletion>>(&answer)) {
                found = std::move(*list);
                // Provider answers are cut to maxResults here, while gazetteer searches receive
                // the limit directly.
                if (found.size() > options.maxResults) found.resize(options.maxResults);
            } else {
                error = std::get<MapError>(std::move(answer));
            }
        } else {
            std::string whyNot;
            if (const auto places = gazetteer(&whyNot)) {
                for (const auto& place : places->complete(text, options.maxResults))
                    found.push_back(
                        {place.name, place.searchSubtitle(), place.id, place.coordinate});
            } else {
                error = MapError{kMapErrorDomain, map_error::unknown,
                                 "Place search is not available: " + whyNot + "."};
            }
        }

        // Taken before the generation check and held through the callbacks, so once the destructor
        // holds it, no callback can begin or still be running.
        std::lock_guard deliveringLock(delivering);
        Delegate target;
        {
            std::lock_guard lock(mutex);
            if (stopped || g != generation) return;
            // A failure leaves the previous results readable through results().
            if (!error) results = found;
            // The delegate is copied and called outside mutex, so a callback may call
            // setQueryFragment() or results() without deadlocking.
            target = delegate;
        }
        if (error) {
            if (target.didFail) target.didFail(*error);
        } else if (target.didUpdateResults) {
            target.didUpdateResults(found);
        }
    }
};

SearchCompleter::SearchCompleter() : SearchCompleter(Options{}) {}

SearchCompleter::SearchCompleter(Options options)
    : core_(std::make_shared<Core>(std::move(options))) {}

// Locks in the same order as run(): taking delivering first waits out any callback in progress,
// and afterwards stopped and the bumped generation make every pending task return early.
SearchCompleter::~SearchCompleter() {
    std::lock_guard deliveringLock(core_->delivering);
    std::lock_guard lock(core_->mutex);
    core_->stopped = true;
    ++core_->generation;
}

void SearchCompleter::setDelegate(Delegate delegate) {
    std::lock_guard lock(core_->mutex);
    core_->delegate = std::move(delegate);
}

void SearchCompleter::setQueryFragment(std::string fragment) {
    std::uint64_t g;
    {
        std::lock_guard lock(core_->mutex);
        core_->fragment = std::move(fragment);
        g = ++core_->generation;
    }
    std::weak_ptr<Core> weak = core_;
    // The task holds only a weak pointer, so a task that runs after the completer and its core are
    // gone does nothing.
    core_->options.scheduler->schedule([weak, g] {
        if (auto core = weak.lock()) core->run(g);
    });
}

std::string SearchCompleter::queryFragment() const {
    std::lock_guard lock(core_->mutex);
    return core_->fragment;
}

std::vector<SearchCompletion> SearchCompleter::results() const {
    std::lock_guard lock(core_->mutex);
    return core_->results;
}

// Only invalidates pending tasks; results already delivered stay readable.
void SearchCompleter::cancel() {
    std::lock_guard lock(core_->mutex);
    ++core_->generation;
}

bool SearchCompleter::answersOffline() const {
    // With a provider, answers come from it rather than the gazetteer; otherwise this is true only
    // if the gazetteer opens (possibly opening it now) and holds at least one place.
    if (core_->options.provider) return false;
    const auto places = core_->gazetteer(nullptr);
    return places && places->placeCount() > 0;
}

}  // namespace kit::maps
