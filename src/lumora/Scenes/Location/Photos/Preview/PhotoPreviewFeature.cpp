/*
 * The reducer of the photo preview. On appear it sends the asset's stored location, or a location
 * error, and starts loading the full photo; a received location then starts the map snapshot and
 * the address lookup together. Each result arrives as its own action that either fills a field of
 * the state or sets the error alert. Each load is tagged with its own cancel ID. Confirming calls
 * the environment's handler only when the store runs the effect. The stream operators format state
 * and actions as text.
 */
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewFeature.h"

#include <ostream>

#include "lumora/Models/ErrorDescription.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Scenes/ErrorAlert.h"
#include "store/Action.h"

namespace {

using Feature = PhotoPreviewFeature;
using Action = Feature::Action;
using Effect = store::Effect<Action>;

// The single's outcome as one action. The result is awaited off the main thread; a cancellable
// effect then drops it on the main thread if it was cancelled meanwhile, so a cancelled request
// delivers nothing even when its answer had already arrived.
template <class T, class Make>
Effect awaited(rx::Single<T> single, Make make) {
    // A success becomes make(value, null) and a failure becomes make(T{}, error), so each mapping
    // lambda sees the value together with a null error, or a default value with the error.
    return Effect::fromObservable(single.asObservable().map([make](const T& value) -> Action {
        return make(value, nullptr);
    }),
                                  [make](rx::Error error) -> Action { return make(T{}, error); });
}

}  // namespace

PhotoPreviewFeature::PhotoPreviewFeature(PhotoPreviewEnvironment environment)
    : environment_(std::move(environment)) {}

store::Reducer<Feature::State, Action> PhotoPreviewFeature::reducer() const {
    // The lambda copies the feature, so the reducer keeps its own copy of the environment.
    return store::withAlert<Action>(&State::alert,
                                    [feature = *this](State& state, const Action& action) {
                                        return feature.reduce(state, action);
                                    });
}

Effect PhotoPreviewFeature::reduce(State& state, const Action& action) const {
    // Any failure replaces the current alert and starts no further work.
    const auto fail = [&state](const rx::Error& error) {
        state.alert = errorAlertState<store::NoAlertAction>(error);
        return Effect::none();
    };
    return std::visit(
        store::overloaded{
            // withAlert clears the alert once it has been dismissed.
            [](const store::PresentationAction<store::NoAlertAction>&) { return Effect::none(); },
            [&](const View& view) { return reduceView(view); },
            [&](const LocationExtracted& extracted) {
                if (extracted.error) return fail(extracted.error);
                // The state keeps a Location built from the asset's coordinate, and the map and
                // address requests run concurrently.
                const Location location{extracted.location.latitude, extracted.location.longitude};
                state.location = location;
                return Effect::merge({drawMap(location), lookUpAddress(location)});
            },
            [&](const PhotoExtracted& extracted) {
                if (extracted.error) return fail(extracted.error);
                state.photo = extracted.photo;
                return Effect::none();
            },
            [&](const MapSnapshotReady& ready) {
                if (ready.error) return fail(ready.error);
                state.mapSnapshot = ready.snapshot;
                return Effect::none();
            },
            [&](const AddressExtracted& extracted) {
                if (extracted.error) return fail(extracted.error);
                state.address = extracted.address;
                // A lookup that succeeds without an address sets addressNotFound. This is unlike
                // an error, which shows the alert instead.
                state.addressNotFound = !extracted.address.has_value();
                return Effect::none();
            },
        },
        action);
}

Effect PhotoPreviewFeature::reduceView(const View& action) const {
    return std::visit(
        store::overloaded{
            [&](const OnAppear&) {
                // An asset without a location goes through the same LocationExtracted path,
                // carrying getLocationError.
                const auto& point = environment_.asset.location;
                const LocationExtracted extracted =
                    point ? LocationExtracted{*point, nullptr}
                          : LocationExtracted{
                                {}, std::make_exception_ptr(LumoraError::getLocationError())};
                // The location is sent as an action rather than set here, so the LocationExtracted
                // branch in reduce starts the map and the address lookup.
                return Effect::merge({Effect::send(extracted), loadPhoto()});
            },
            [&](const ConfirmPhotoLocation& confirm) {
                auto confirmLocation = environment_.confirmLocation;
                // Without a handler, confirming does nothing.
                if (!confirmLocation) return Effect::none();
                const Location location = confirm.location;
                return Effect::fromObservable(
                    rx::Observable<Action>::deferred([confirmLocation, location] {
                        confirmLocation(location);
                        return rx::Observable<Action>::empty();
                    }));
            },
        },
        action);
}

Effect PhotoPreviewFeature::loadPhoto() const {
    return awaited(environment_.useCases->image(environment_.asset, kPhotoSize),
                   [](const AssetImagePtr& photo, rx::Error error) -> Action {
                       // A null image without an error still counts as a failure. With an error
                       // the photo is dropped, so an error that arrives with an image gives
                       // PhotoExtracted{null, error}.
                       if (!error && !photo)
                           error = std::make_exception_ptr(LumoraError::cannotGetImageData());
                       return PhotoExtracted{error ? nullptr : photo, error};
                   })
        .cancellable(CancelID::photoLoading, true);
}

Effect PhotoPreviewFeature::drawMap(const Location& location) const {
    // Both the map span and the pixel size are square, built from kSnapshotSpan and kSnapshotSide.
    return awaited(environment_.useCases->snapshot({location.latitude, location.longitude},
                                                   {kSnapshotSpan, kSnapshotSpan},
                                                   {kSnapshotSide, kSnapshotSide}),
                   [](const QImage& snapshot, rx::Error error) -> Action {
                       return MapSnapshotReady{snapshot, error};
                   })
        .cancellable(CancelID::mapSnapshotting, true);
}

Effect PhotoPreviewFeature::lookUpAddress(const Location& location) const {
    return awaited(environment_.useCases->address(location),
                   [](const std::optional<Address>& address, rx::Error error) -> Action {
                       return AddressExtracted{address, error};
                   })
        .cancellable(CancelID::addressLoading, true);
}

namespace {

std::ostream& operator<<(std::ostream& os, const rx::Error& error) {
    // A null error prints as success.
    return os << (error ? "error " + localizedDescription(error) : std::string("success"));
}

std::ostream& operator<<(std::ostream& os, const Location& location) {
    return os << "(" << location.latitude << ", " << location.longitude << ")";
}

std::ostream& operator<<(std::ostream& os, const std::optional<Address>& address) {
    if (!address) return os << "none";
    const auto lines = address->displayLines();
    // An address without display lines prints as empty, while a missing address prints as none.
    if (!lines) return os << "empty";
    os << "\"";
    // Only the lines that are present are printed, each followed by "; ".
    for (const auto* line : {&lines->first, &lines->second, &lines->third})
        if (*line) os << **line << "; ";
    return os << "\"";
}

std::ostream& operator<<(std::ostream& os, const QImage& image) {
    if (image.isNull()) return os << "null image";
    return os << image.width() << "x" << image.height() << " image";
}

}  // namespace

// Prints each field, with none for an empty one; the alert appears only when set.
std::ostream& operator<<(std::ostream& os, const PhotoPreviewFeature::State& state) {
    os << "{photo ";
    if (state.photo) {
        os << state.photo->width << "x" << state.photo->height;
    } else {
        os << "none";
    }
    os << ", location ";
    if (state.location) {
        os << *state.location;
    } else {
        os << "none";
    }
    os << ", mapSnapshot ";
    if (state.mapSnapshot) {
        os << *state.mapSnapshot;
    } else {
        os << "none";
    }
    os << ", address " << state.address;
    if (state.addressNotFound) os << " (none found)";
    if (state.alert) os << ", " << *state.alert;
    return os << "}";
}

std::ostream& operator<<(std::ostream& os, const PhotoPreviewFeature::Action& action) {
    return std::visit(
        store::overloaded{
            [&](const store::PresentationAction<store::NoAlertAction>&) -> std::ostream& {
                return os << "alert";
            },
            [&](const Feature::View& view) -> std::ostream& {
                return std::visit(store::overloaded{
                                      [&](const Feature::OnAppear&) -> std::ostream& {
                                          return os << "view(onAppear)";
                                      },
                                      [&](const Feature::ConfirmPhotoLocation& a) -> std::ostream& {
                                          return os << "view(confirmPhotoLocation" << a.location
                                                    << ")";
                                      },
                                  },
                                  view);
            },
            [&](const Feature::LocationExtracted& a) -> std::ostream& {
                // Prints the coordinate even on error, when it is the default value.
                return os << "locationExtracted("
                          << Location{a.location.latitude, a.location.longitude} << ", " << a.error
                          << ")";
            },
            [&](const Feature::PhotoExtracted& a) -> std::ostream& {
                os << "photoExtracted(";
                // The size appears only when a photo is present.
                if (a.photo) os << a.photo->width << "x" << a.photo->height << ", ";
                return os << a.error << ")";
            },
            [&](const Feature::AddressExtracted& a) -> std::ostream& {
                return os << "addressExtracted(" << a.address << ", " << a.error << ")";
            },
            [&](const Feature::MapSnapshotReady& a) -> std::ostream& {
                return os << "mapSnapshotReady(" << a.snapshot << ", " << a.error << ")";
            },
        },
        action);
}
