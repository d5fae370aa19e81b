// A position source the test drives by hand: it records what the manager asked of it and
// delivers the fixes and failures the test feeds.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/location/PositionSource.h"

namespace kit::location::test_support {

// Holds everything the fake shares with the test through a shared pointer: the handlers the
// manager installed, the requested accuracy, start and stop counts, a running flag and the last
// fix fed. feed stores the fix before calling the handler. Neither feed nor fail looks at running,
// so a test can push a fix while the source is stopped and check that the manager drops it.
struct FakeSourceState {
    PositionSource::Handlers handlers;
    double desiredAccuracy = 0.0;
    int starts = 0;
    int stops = 0;
    bool running = false;
    std::optional<Position> lastKnown;

    void feed(const Position& position) {
        lastKnown = position;
        if (handlers.positionUpdated) handlers.positionUpdated(position);
    }
    void fail(SourceError error) {
        if (handlers.failed) handlers.failed(error);
    }
};

class FakePositionSource final : public PositionSource {
public:
    explicit FakePositionSource(std::shared_ptr<FakeSourceState> state)
        : state_(std::move(state)) {}

    std::string name() const override { return "fake"; }
    void setHandlers(Handlers handlers) override { state_->handlers = std::move(handlers); }
    void setDesiredAccuracy(double metres) override { state_->desiredAccuracy = metres; }
    void startUpdates() override {
        ++state_->starts;
        state_->running = true;
    }
    void stopUpdates() override {
        ++state_->stops;
        state_->running = false;
    }
    std::optional<Position> lastKnownPosition() const override { return state_->lastKnown; }

private:
    std::shared_ptr<FakeSourceState> state_;
};

// Every fix shares the same constant and a default third member, so fixes built from equal
// coordinates compare equal in expectations.
inline Position fix(double latitude, double longitude) {
    return Position{{latitude, longitude}, 65.0, {}};
}

}  // namespace kit::location::test_support
