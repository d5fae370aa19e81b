/*
 * Turns the maps kit's delegate callbacks into an rx stream. The constructor installs two handlers
 * that move each answer onto the delivery scheduler and pass it to State, which sends a list as
 * onNext and turns a failure into either an empty list or an error that ends the stream. The
 * handlers reach State only through weak pointers, so answers still queued when the object dies do
 * nothing. A subscriber joins whichever subject is current when it subscribes, and a failure swaps
 * in a fresh one.
 */
#include "lumora/Platform/MapSearch/MapSearchCompleter.h"

#include <mutex>

#include "kit/maps/SearchCompleter.h"
#include "kit/network/NetworkError.h"
#include "lumora/Logger/SLogger.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Models/PlatformError.h"
#include "rx/MainScheduler.h"
#include "rx/PublishSubject.h"

using Completions = std::vector<kit::maps::SearchCompletion>;

struct MapSearchCompleter::State {
    rx::SchedulerPtr delivery;

    mutable std::mutex mutex;
    // Replaced after a failure ends it, so later subscribers hear later lists.
    rx::PublishSubject<Completions> subject;

    // Copies the subject under the lock so the caller emits outside it; a concurrent endWith may
    // replace it right after the copy.
    rx::PublishSubject<Completions> current() const {
        std::lock_guard lock(mutex);
        return subject;
    }

    void endWith(rx::Error error) {
        rx::PublishSubject<Completions> ended;
        {
            std::lock_guard lock(mutex);
            // The fresh subject goes in before the error is sent, and outside the lock, so an
            // observer that subscribes again from within onError reaches the new subject and no
            // observer runs while the mutex is held.
            ended = std::exchange(subject, rx::PublishSubject<Completions>());
        }
        ended.onError(std::move(error));
    }

    void didUpdate(const Completions& list) { current().onNext(list); }

    void didFail(const kit::maps::MapError& error) {
        // Matched on domain and code together, whereas the two network codes below are matched on
        // code alone, whatever the domain.
        if (error.domain == kit::maps::kMapErrorDomain &&
            error.code == kit::maps::map_error::serverFailure) {
            current().onNext({});
            return;
        }
        if (error.code == kit::network::url_error::timedOut ||
            error.code == kit::network::url_error::notConnectedToInternet) {
            endWith(std::make_exception_ptr(LumoraError::noInternet()));
            return;
        }
        SLogger::error(
            [&] { return "MKLocalSearchCompleter Error: " + error.localizedDescription; });
        endWith(std::make_exception_ptr(
            PlatformError(error.domain, error.code, error.localizedDescription)));
    }
};

MapSearchCompleter::MapSearchCompleter(std::unique_ptr<kit::maps::SearchCompleter> completer,
                                       rx::SchedulerPtr delivery)
    : state_(std::make_shared<State>()),
      completer_(completer ? std::move(completer)
                           : std::make_unique<kit::maps::SearchCompleter>()) {
    state_->delivery = delivery ? std::move(delivery) : rx::mainScheduler();
    // Each handler checks the weak pointer twice: before scheduling, and again inside the task,
    // because the object may be destroyed between the kit's callback and the scheduled run.
    std::weak_ptr<State> weak = state_;
    completer_->setDelegate({[weak](const Completions& list) {
                                 if (auto state = weak.lock()) {
                                     state->delivery->schedule([weak, list] {
                                         if (auto state = weak.lock()) state->didUpdate(list);
                                     });
                                 }
                             },
                             [weak](const kit::maps::MapError& error) {
                                 if (auto state = weak.lock()) {
                                     state->delivery->schedule([weak, error] {
                                         if (auto state = weak.lock()) state->didFail(error);
                                     });
                                 }
                             }});
}

MapSearchCompleter::~MapSearchCompleter() {
    // The completer first: once it is gone no answer can reach the subject.
    completer_.reset();
    // The subject is taken before state_ is dropped so it can still be completed afterwards; tasks
    // still queued then find the weak pointer expired.
    auto subject = state_->current();
    state_.reset();
    subject.onCompleted();
}

rx::Observable<Completions> MapSearchCompleter::completerResults() const {
    std::weak_ptr<State> weak = state_;
    // Deferred so each subscription picks the subject current at that moment rather than when
    // completerResults was called; once the object is gone it completes at once with nothing.
    return rx::Observable<Completions>::deferred([weak] {
        if (auto state = weak.lock()) return state->current().asObservable();
        return rx::Observable<Completions>::empty();
    });
}

void MapSearchCompleter::setQueryFragment(const std::string& fragment) {
    completer_->setQueryFragment(fragment);
}

bool MapSearchCompleter::answersOffline() const {
    return completer_->answersOffline();
}
