// Stand-ins at the edge of the machine for the maps kit's geocoder and snapshotter: they answer
// what the test set, after a delay on the virtual-time scheduler, and record what was asked.
#pragma once

#include <QImage>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "kit/maps/Geocoder.h"
#include "kit/maps/Snapshotter.h"
#include "rx/VirtualTimeScheduler.h"

namespace location_test {

struct GeocoderScript {
    std::vector<kit::maps::Placemark> placemarks;
    std::optional<kit::maps::MapError> error;
    rx::Scheduler::Duration delay = std::chrono::milliseconds(30);
    std::vector<kit::maps::Coordinate> asked;
    std::atomic<int> alive{0};  // geocoders not yet destroyed
};

class FakeGeocoder final : public kit::maps::Geocoder {
public:
    FakeGeocoder(std::shared_ptr<GeocoderScript> script,
                 std::shared_ptr<rx::VirtualTimeScheduler> scheduler)
        : script_(std::move(script)), scheduler_(std::move(scheduler)) {
        ++script_->alive;
    }
    ~FakeGeocoder() override { --script_->alive; }

    void reverseGeocode(kit::maps::Coordinate coordinate, Reply reply) override {
        script_->asked.push_back(coordinate);
        scheduler_->scheduleAfter(script_->delay, [script = script_, reply = std::move(reply)] {
            reply(script->placemarks, script->error);
        });
    }

private:
    std::shared_ptr<GeocoderScript> script_;
    std::shared_ptr<rx::VirtualTimeScheduler> scheduler_;
};

inline kit::maps::GeocoderFactory fakeGeocoders(
    std::shared_ptr<GeocoderScript> script, std::shared_ptr<rx::VirtualTimeScheduler> scheduler) {
    return [script, scheduler] { return std::make_unique<FakeGeocoder>(script, scheduler); };
}

struct SnapshotScript {
    std::optional<kit::maps::MapError> error;
    bool answer = true;  // false: neither an image nor an error, ever
    QRgb colour = qRgb(40, 120, 200);
    rx::Scheduler::Duration delay = std::chrono::milliseconds(50);
    std::vector<kit::maps::SnapshotOptions> asked;
};

// Draws a plain image of the requested size in device pixels.
class FakeSnapshotter final : public kit::maps::Snapshotter {
public:
    FakeSnapshotter(std::shared_ptr<SnapshotScript> script,
                    std::shared_ptr<rx::VirtualTimeScheduler> scheduler)
        : script_(std::move(script)), scheduler_(std::move(scheduler)) {}

    void start(const kit::maps::SnapshotOptions& options, Reply reply) override {
        script_->asked.push_back(options);
        if (!script_->answer) return;
        scheduler_->scheduleAfter(script_->delay, [script = script_, options, reply] {
            if (script->error) {
                reply(std::nullopt, script->error);
                return;
            }
            QImage image(static_cast<int>(options.width * options.scale),
                         static_cast<int>(options.height * options.scale), QImage::Format_RGB32);
            image.fill(script->colour);
            reply(image, std::nullopt);
        });
    }

private:
    std::shared_ptr<SnapshotScript> script_;
    std::shared_ptr<rx::VirtualTimeScheduler> scheduler_;
};

}  // namespace location_test
