// Where fixes come from: the machine's positioning service behind one small interface, so that
// tests can feed their own. A source is used on the thread that created it and calls its
// handlers there.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/location/Position.h"

namespace kit::location {

enum class SourceError {
    accessDenied,  // the system's location service refused this app
    closed,        // the service went away or the log ended for good
    unknown,
};

class PositionSource {
public:
    struct Handlers {
        std::function<void(const Position&)> positionUpdated;
        std::function<void(SourceError)> failed;
    };

    virtual ~PositionSource() = default;

    virtual std::string name() const = 0;
    virtual void setHandlers(Handlers handlers) = 0;
    // Metres, or kAccuracyBest; a source picks the positioning methods that reach it.
    virtual void setDesiredAccuracy(double metres) = 0;
    virtual void startUpdates() = 0;
    virtual void stopUpdates() = 0;
    virtual std::optional<Position> lastKnownPosition() const = 0;
};

}  // namespace kit::location
