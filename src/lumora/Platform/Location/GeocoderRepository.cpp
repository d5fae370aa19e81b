/*
 * Reverse-geocodes a coordinate in two layers. GeocoderRepository makes a geocoder from its
 * factory on each call and turns the geocoder's placemarks or error into an optional Address plus
 * an exception pointer. reverseGeocodeSingle adapts any GeocoderRepositoryType to a single that
 * succeeds with that address or fails with that pointer. The repository keeps only the factory;
 * each request's geocoder is owned by its reply closure.
 */
#include "lumora/Platform/Location/GeocoderRepository.h"

#include "lumora/Logger/SLogger.h"
#include "lumora/Models/ErrorDescription.h"
#include "lumora/Models/PlatformError.h"

rx::Single<std::optional<Address>> reverseGeocodeSingle(
    std::shared_ptr<const GeocoderRepositoryType> repository, double latitude, double longitude) {
    using Result = std::optional<Address>;
    return rx::Single<Result>::create(
               [repository, latitude, longitude](std::function<void(Result)> onSuccess,
                                                 std::function<void(rx::Error)> onError) {
                   repository->reverseGeocodeLocation(
                       latitude, longitude, [onSuccess, onError](Result address, rx::Error error) {
                           // A non-null exception pointer wins over any address passed with it, so
                           // the single never both succeeds and fails.
                           if (error) {
                               onError(error);
                           } else {
                               onSuccess(std::move(address));
                           }
                       });
                   // The empty disposable means disposing a subscription does not cancel a
                   // geocoder request that has already started.
                   return rx::Disposable();
               })
        .doOnError([](rx::Error error) {
            SLogger::error(
                [&] { return "reverseGeocodeLocation failed: " + localizedDescription(error); });
        });
}

GeocoderRepository::GeocoderRepository(kit::maps::GeocoderFactory makeGeocoder)
    : makeGeocoder_(std::move(makeGeocoder)) {}

void GeocoderRepository::reverseGeocodeLocation(double latitude, double longitude,
                                                Completion completion) const {
    SLogger::info("reverseGeocodeLocation - getting address...");
    // A missing factory and a factory that returns null end in the same failure, reported
    // synchronously before the call returns.
    std::shared_ptr<kit::maps::Geocoder> geocoder = makeGeocoder_ ? makeGeocoder_() : nullptr;
    if (!geocoder) {
        completion(std::nullopt, std::make_exception_ptr(PlatformError(
                                     kit::maps::kMapErrorDomain, kit::maps::map_error::unknown,
                                     "No geocoder is available")));
        return;
    }
    // The reply holds the geocoder: a request lives until it has answered.
    geocoder->reverseGeocode(
        {latitude, longitude}, [geocoder, completion](std::vector<kit::maps::Placemark> placemarks,
                                                      std::optional<kit::maps::MapError> error) {
            if (error) {
                completion(std::nullopt,
                           std::make_exception_ptr(PlatformError(error->domain, error->code,
                                                                 error->localizedDescription)));
            } else if (placemarks.empty()) {
                // An empty placemark list is a success with no address and a null exception
                // pointer, not an error.
                completion(std::nullopt, nullptr);
            } else {
                // Only the first placemark is used; any others are dropped.
                completion(Address(placemarks.front()), nullptr);
            }
        });
}
