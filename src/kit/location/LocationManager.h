// The app's one handle on the device's position: the permission (asked in-app once and
// remembered), desired accuracy, starting and stopping updates, the latest fix. Main-thread
// affine: create, call and observe it on one thread; observers are called there.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kit/location/AuthorizationStatus.h"
#include "kit/location/Position.h"
#include "kit/location/PositionSource.h"
#include "rx/Disposable.h"

namespace kit::services {
class UserDefaults;
}

namespace kit::location {

// Asks the user whether the app may use the position while in use, and calls `reply` exactly
// once, on the manager's thread.
using PermissionPrompt = std::function<void(std::function<void(bool granted)> reply)>;

// For runs without a screen: answers `grant` at once.
PermissionPrompt headlessPermissionPrompt(bool grant);

struct LocationManagerOptions {
    // Where the user's answer is remembered; null keeps it for this run only.
    std::shared_ptr<services::UserDefaults> defaults;
    // Made on first need; empty: makeSystemPositionSource(). A null source means no positions
    // can be had on this machine.
    std::function<std::unique_ptr<PositionSource>()> makeSource;
    // Empty: the request is declined, as nobody can be asked.
    PermissionPrompt prompt;
};

class LocationManager {
public:
    using Options = LocationManagerOptions;

    // The user defaults key of the remembered answer (an integer AuthorizationStatus).
    static constexpr const char* kAuthorizationKey = "locationAuthorization";

    explicit LocationManager(Options options = {});
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    // Metres, or kAccuracyBest (the default).
    double desiredAccuracy() const;
    void setDesiredAccuracy(double metres);

    // notDetermined until the user answered; denied after a refusal, and whatever the answer
    // when no source exists or the system's service refuses the app.
    AuthorizationStatus authorizationStatus() const;
    // Prompts only while notDetermined; the answer is remembered and reaches the observers.
    void requestWhenInUseAuthorization();
    // The settings page's switch: replaces the remembered answer without a prompt.
    void setAuthorized(bool granted);

    // Updates run while they are wanted and the app is authorized; wanting them before the
    // permission is granted starts them once it is.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const;
    // The latest fix while authorized: the newest update, else what the source last knew.
    std::optional<Position> location() const;

    // Called with each change of authorizationStatus(), not with the current one.
    rx::Disposable observeAuthorization(std::function<void(AuthorizationStatus)> handler);
    // Called with every fix that arrives while updating.
    rx::Disposable observePositions(std::function<void(const Position&)> handler);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace kit::location
