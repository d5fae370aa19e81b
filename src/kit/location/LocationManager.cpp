/*
 * Keeps the position permission and update state in one shared Impl and forwards fixes from a
 * PositionSource to observers. The source is made on first need by ensureSource, and while no
 * usable source exists every status reads as denied. Status changes go through changing(), which
 * compares the status before and after, calls syncUpdates to start or stop the source, and then
 * notifies authorization observers. Callbacks from the prompt, the source and the disposables hold
 * only a weak pointer to Impl, so they do nothing once the manager is gone.
 */
#include "kit/location/LocationManager.h"

#include <limits>
#include <map>
#include <vector>

#include "kit/location/QtPositionSource.h"
#include "kit/services/UserDefaults.h"

namespace kit::location {

PermissionPrompt headlessPermissionPrompt(bool grant) {
    return [grant](std::function<void(bool)> reply) { reply(grant); };
}

namespace {

template <class Handler>
class Observers {
public:
    // Ids only increase, so a removed id is not handed out again and a late dispose cannot remove
    // a newer observer.
    int add(Handler handler) {
        observers_.emplace(next_, std::move(handler));
        return next_++;
    }
    void remove(int id) { observers_.erase(id); }

    // A snapshot, so a handler may add or remove observers while being called.
    template <class... Args>
    void notify(const Args&... args) const {
        // Because handlers are copied first, one removed during this notify is still called this
        // round, and one added is not.
        std::vector<Handler> handlers;
        handlers.reserve(observers_.size());
        for (const auto& [id, handler] : observers_) handlers.push_back(handler);
        for (const auto& handler : handlers) handler(args...);
    }

private:
    std::map<int, Handler> observers_;
    int next_ = 0;
};

// A missing defaults object or key reads as notDetermined, a stored value outside int32 such as
// 5000000000 reads as denied, and any in-range value is cast as it is, even one outside the five
// named ones.
AuthorizationStatus storedStatus(const services::UserDefaults* defaults) {
    if (!defaults) return AuthorizationStatus::notDetermined;
    const auto value = defaults->integer(LocationManager::kAuthorizationKey);
    if (!value) return AuthorizationStatus::notDetermined;
    if (*value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max()) {
        return AuthorizationStatus::denied;
    }
    return static_cast<AuthorizationStatus>(static_cast<std::int32_t>(*value));
}

bool isAuthorized(AuthorizationStatus status) {
    return status == AuthorizationStatus::authorizedAlways ||
           status == AuthorizationStatus::authorizedWhenInUse;
}

}  // namespace

struct LocationManager::Impl : std::enable_shared_from_this<Impl> {
    Options options;
    double desiredAccuracy = kAccuracyBest;
    AuthorizationStatus answer = AuthorizationStatus::notDetermined;
    bool asking = false;
    bool sourceMade = false;
    bool sourceUsable = false;
    std::unique_ptr<PositionSource> source;
    bool updatesWanted = false;
    bool running = false;
    std::optional<Position> latest;
    Observers<std::function<void(AuthorizationStatus)>> authorizationObservers;
    Observers<std::function<void(const Position&)>> positionObservers;

    PositionSource* ensureSource() {
        if (!sourceMade) {
            sourceMade = true;
            // sourceMade is set first so a null result is not retried; sourceUsable can later be
            // cleared by failed() while `source` stays alive.
            source = options.makeSource ? options.makeSource() : makeSystemPositionSource();
            sourceUsable = source != nullptr;
            if (source) {
                // weak_from_this works because the constructor creates Impl with make_shared; a
                // fix or error that arrives after the manager is destroyed is dropped.
                std::weak_ptr<Impl> weak = weak_from_this();
                source->setDesiredAccuracy(desiredAccuracy);
                source->setHandlers({
                    [weak](const Position& position) {
                        if (auto self = weak.lock()) self->received(position);
                    },
                    [weak](SourceError error) {
                        if (auto self = weak.lock()) self->failed(error);
                    },
                });
            }
        }
        return sourceUsable ? source.get() : nullptr;
    }

    AuthorizationStatus status() {
        if (!ensureSource()) return AuthorizationStatus::denied;
        return answer;
    }

    // Runs `change`, then tells the observers if the status moved and brings the source in
    // line with it.
    template <class F>
    void changing(F change) {
        // status() is called before `change` so the source exists and its status is the baseline;
        // e.g. a stored authorizedWhenInUse followed by setAuthorized(false) moves 4 to 2 and
        // notifies once with denied.
        const AuthorizationStatus before = status();
        change();
        const AuthorizationStatus after = status();
        syncUpdates();
        if (after != before) authorizationObservers.notify(after);
    }

    void remember(AuthorizationStatus status) {
        answer = status;
        if (options.defaults) {
            options.defaults->setInteger(kAuthorizationKey, static_cast<std::int64_t>(status));
        }
    }

    void syncUpdates() {
        // Updates run only when both wanted and authorized; starting before a grant leaves running
        // false, and the grant's changing() call starts them.
        const bool shouldRun = updatesWanted && isAuthorized(status());
        if (shouldRun == running) return;
        running = shouldRun;
        // Sources may report the first fix from inside startUpdates(); `running` is set first.
        if (shouldRun) {
            source->startUpdates();
        } else if (source && sourceUsable) {
            source->stopUpdates();
        }
    }

    void received(const Position& position) {
        // Fixes that are still delivered after a stop are dropped, so latest only holds positions
        // from a running session.
        if (!running) return;
        latest = position;
        positionObservers.notify(position);
    }

    void failed(SourceError error) {
        // Only accessDenied and closed act: clearing sourceUsable makes status() denied, which
        // changing() reports to observers.
        if (error == SourceError::unknown) return;
        // The service refused us or went away: from now on this run has no source.
        changing([&] {
            if (running) source->stopUpdates();
            running = false;
            sourceUsable = false;
        });
    }
};

LocationManager::LocationManager(Options options) : impl_(std::make_shared<Impl>()) {
    impl_->options = std::move(options);
    // Only the remembered answer is loaded here; the source is not made until something needs it.
    impl_->answer = storedStatus(impl_->options.defaults.get());
}

LocationManager::~LocationManager() {
    if (impl_->running && impl_->source) impl_->source->stopUpdates();
}

double LocationManager::desiredAccuracy() const {
    return impl_->desiredAccuracy;
}

void LocationManager::setDesiredAccuracy(double metres) {
    impl_->desiredAccuracy = metres;
    if (impl_->source) impl_->source->setDesiredAccuracy(metres);
}

AuthorizationStatus LocationManager::authorizationStatus() const {
    return impl_->status();
}

void LocationManager::requestWhenInUseAuthorization() {
    // A second request while a prompt is pending, or after any answer, does nothing.
    if (impl_->status() != AuthorizationStatus::notDetermined || impl_->asking) return;
    if (!impl_->options.prompt) {
        impl_->changing([&] { impl_->remember(AuthorizationStatus::denied); });
        return;
    }
    // asking is set before the prompt runs because a prompt such as headlessPermissionPrompt
    // replies at once, and the reply clears it.
    impl_->asking = true;
    std::weak_ptr<Impl> weak = impl_;
    impl_->options.prompt([weak](bool granted) {
        auto self = weak.lock();
        // asking is false when setAuthorized already replaced the answer, so a late prompt reply
        // is ignored.
        if (!self || !self->asking) return;
        self->asking = false;
        self->changing([&] {
            self->remember(granted ? AuthorizationStatus::authorizedWhenInUse
                                   : AuthorizationStatus::denied);
        });
    });
}

void LocationManager::setAuthorized(bool granted) {
    impl_->asking = false;
    impl_->changing([&] {
        impl_->remember(granted ? AuthorizationStatus::authorizedWhenInUse
                                : AuthorizationStatus::denied);
    });
}

void LocationManager::startUpdatingLocation() {
    impl_->updatesWanted = true;
    impl_->syncUpdates();
}

void LocationManager::stopUpdatingLocation() {
    impl_->updatesWanted = false;
    impl_->syncUpdates();
}

bool LocationManager::isUpdatingLocation() const {
    return impl_->running;
}

std::optional<Position> LocationManager::location() const {
    // Positions are withheld whenever the app is not authorized, even if a fix was stored earlier.
    if (!isAuthorized(impl_->status())) return std::nullopt;
    if (impl_->latest) return impl_->latest;
    return impl_->source->lastKnownPosition();
}

rx::Disposable LocationManager::observeAuthorization(
    std::function<void(AuthorizationStatus)> handler) {
    const int id = impl_->authorizationObservers.add(std::move(handler));
    std::weak_ptr<Impl> weak = impl_;
    // The disposable removes by id; if the manager is already gone there is nothing left to
    // remove.
    return rx::Disposable([weak, id] {
        if (auto self = weak.lock()) self->authorizationObservers.remove(id);
    });
}

rx::Disposable LocationManager::observePositions(std::function<void(const Position&)> handler) {
    const int id = impl_->positionObservers.add(std::move(handler));
    std::weak_ptr<Impl> weak = impl_;
    return rx::Disposable([weak, id] {
        if (auto self = weak.lock()) self->positionObservers.remove(id);
    });
}

}  // namespace kit::location
