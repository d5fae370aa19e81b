// The photo preview's state machine: reads the photo's location at once, loads the photo, draws
// a small map of the location and looks up its address, each independently, and hands a
// confirmed location to the environment. The reducer runs on the main thread only.
#pragma once

#include <QImage>
#include <iosfwd>
#include <optional>
#include <variant>

#include "kit/photos/GeoPoint.h"
#include "kit/photos/ImageManager.h"
#include "lumora/Models/Address.h"
#include "lumora/Models/Location.h"
#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewEnvironment.h"
#include "rx/Observer.h"
#include "store/Alert.h"
#include "store/Reducer.h"

class PhotoPreviewFeature {
public:
    using AlertState = store::AlertState<store::NoAlertAction>;

    // The photo is asked for at this size, the map at this size in points and this span in
    // degrees around the location.
    static constexpr kit::photos::PixelSize kPhotoSize{800, 800};
    static constexpr double kSnapshotSide = 50;
    static constexpr double kSnapshotSpan = 0.0055;

    enum class CancelID { photoLoading, mapSnapshotting, addressLoading };

    struct State {
        std::optional<AlertState> alert;
        // Null until the photo has loaded.
        AssetImagePtr photo;
        std::optional<Location> location;
        std::optional<QImage> mapSnapshot;
        std::optional<Address> address;
        // The lookup finished and knows no address here: the summary stops waiting for one.
        bool addressNotFound = false;

        bool operator==(const State&) const = default;
    };

    // What the screen sends.
    struct OnAppear {
        bool operator==(const OnAppear&) const = default;
    };
    struct ConfirmPhotoLocation {
        Location location;
        bool operator==(const ConfirmPhotoLocation&) const = default;
    };
    using View = std::variant<OnAppear, ConfirmPhotoLocation>;

    // Results: a null error means success.
    struct LocationExtracted {
        kit::photos::GeoPoint location;
        rx::Error error;
        bool operator==(const LocationExtracted&) const = default;
    };
    struct PhotoExtracted {
        AssetImagePtr photo;
        rx::Error error;
        bool operator==(const PhotoExtracted&) const = default;
    };
    struct AddressExtracted {
        std::optional<Address> address;
        rx::Error error;
        bool operator==(const AddressExtracted&) const = default;
    };
    struct MapSnapshotReady {
        QImage snapshot;
        rx::Error error;
        bool operator==(const MapSnapshotReady&) const = default;
    };

    using Action =
        std::variant<store::PresentationAction<store::NoAlertAction>, View, LocationExtracted,
                     PhotoExtracted, AddressExtracted, MapSnapshotReady>;

    explicit PhotoPreviewFeature(PhotoPreviewEnvironment environment);

    // The whole reducer, with the alert cleared once it is dismissed.
    store::Reducer<State, Action> reducer() const;

    // One step, without the alert handling reducer() adds.
    store::Effect<Action> reduce(State& state, const Action& action) const;

private:
    store::Effect<Action> reduceView(const View& action) const;
    store::Effect<Action> loadPhoto() const;
    store::Effect<Action> drawMap(const Location& location) const;
    store::Effect<Action> lookUpAddress(const Location& location) const;

    PhotoPreviewEnvironment environment_;
};

// Readable test failures.
std::ostream& operator<<(std::ostream& os, const PhotoPreviewFeature::State& state);
std::ostream& operator<<(std::ostream& os, const PhotoPreviewFeature::Action& action);
