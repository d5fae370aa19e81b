// The map source's view model on virtual time: the map type in the user defaults (its exact
// stored bytes, a change, unreadable values), the permission with errors as denied, and the
// device position requests that place the first pin.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LocationMap/LocationMapTestSupport.h"
#include "kit/services/UserDefaults.h"
#include "lumora/Scenes/Location/Map/LocationMapViewModel.h"
#include "rx/VirtualTimeScheduler.h"
#include "support/TemporaryHome.h"

namespace {

using location_map_testing::FakeLocationUseCases;
using location_map_testing::SharedSelection;
using MapType = LocationMapViewModel::MapType;

// Three distinct coordinates, so each test can tell which source ended up in the pin and the
// selection: a device position, a preset selection or a later request.
constexpr Location kLausanne{46.5197, 6.6323};
constexpr Location kOslo{59.9139, 10.7522};
constexpr Location kQuito{-0.1807, -78.4678};

// Raw bytes for setData, so a test can store a value exactly as written, including text that is
// not JSON and the empty value.
std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string text(const std::optional<std::vector<std::uint8_t>>& data) {
    return data ? std::string(data->begin(), data->end()) : std::string("<none>");
}

// Collects every value a stream delivers and counts its errors and completions, so a test can
// check that a stream ended quietly rather than by error.
template <class T>
struct Recorder {
    void watch(const rx::Observable<T>& stream) {
        subscription = stream.subscribe([this](const T& value) { values.push_back(value); },
                                        [this](rx::Error) { ++errors; }, [this] { ++completions; });
    }
    // Disposing here ends the subscription before the lambdas' captured this goes away.
    ~Recorder() { subscription.dispose(); }

    std::vector<T> values;
    int errors = 0;
    int completions = 0;
    rx::Disposable subscription;
};

class LocationMapViewModelTest : public ::testing::Test {
protected:
    // The defaults live in a file under the temporary home, so each test starts with no stored map
    // type, and a second view model reads what the first one wrote.
    LocationMapViewModelTest()
        : defaults(std::make_shared<kit::services::UserDefaults>(home.root() / "defaults.json")) {}

    // Each call builds a new view model over the same use cases, selection, defaults and clock,
    // which is how a test stands in for the next screen.
    std::shared_ptr<LocationMapViewModel> makeViewModel() {
        return std::make_shared<LocationMapViewModel>(useCases, selection.configuration(), defaults,
                                                      clock);
    }
    // Advancing by zero runs only the work already due on the virtual clock; values delivered
    // through the clock appear only after this call.
    void run() { clock->advanceBy(std::chrono::nanoseconds(0)); }
    std::string storedMapType() const { return text(defaults->data("mapType")); }

    TemporaryHome home;
    std::shared_ptr<kit::services::UserDefaults> defaults;
    std::shared_ptr<FakeLocationUseCases> useCases = std::make_shared<FakeLocationUseCases>();
    SharedSelection selection;
    std::shared_ptr<rx::VirtualTimeScheduler> clock = std::make_shared<rx::VirtualTimeScheduler>();
};

TEST_F(LocationMapViewModelTest, FirstLookStoresStandardAndAChangeStoresTheNewType) {
    auto model = makeViewModel();
    // Building the view model writes nothing by itself; the type is stored only once mapType is
    // watched.
    EXPECT_EQ(storedMapType(), "<none>");
    Recorder<MapType> types;
    types.watch(model->mapType);
    run();
    EXPECT_EQ(types.values, std::vector<MapType>{MapType::standard});
    EXPECT_EQ(storedMapType(), R"({"standard":{}})");

    model->changeMapType(MapType::satellite);
    // The repeated change is dropped, so satellite appears once in the values below.
    model->changeMapType(MapType::satellite);
    run();
    EXPECT_EQ(types.values, (std::vector<MapType>{MapType::standard, MapType::satellite}));
    EXPECT_EQ(storedMapType(), R"({"satellite":{}})");

    // The next screen starts where this one left off.
    Recorder<MapType> later;
    later.watch(makeViewModel()->mapType);
    run();
    EXPECT_EQ(later.values, std::vector<MapType>{MapType::satellite});
}

TEST_F(LocationMapViewModelTest, StoredMapTypeIsReadOnlyInItsExactShape) {
    struct Case {
        const char* stored;
        MapType expected;
    } cases[] = {
        {R"({"hybrid":{}})", MapType::hybrid},
        {R"( { "satellite" : { } } )", MapType::satellite},
        {R"({"satellite":{"extra":1}})", MapType::satellite},
        {"not json", MapType::standard},
        {"", MapType::standard},
        {R"({})", MapType::standard},
        {R"({"satellite":{},"hybrid":{}})", MapType::standard},
        {R"({"terrain":{}})", MapType::standard},
        {R"({"hybrid":2})", MapType::standard},
        {R"(["hybrid"])", MapType::standard},
        {R"("hybrid")", MapType::standard},
    };
    // Each case writes raw bytes under the key and reads them with a new view model. Whitespace
    // and extra fields inside the inner object are accepted. Anything else reads as standard: two
    // keys, an unknown name, a value that is not an object, or a top level that is not an object.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        defaults->setData("mapType", bytes(c.stored));
        Recorder<MapType> types;
        types.watch(makeViewModel()->mapType);
        run();
        EXPECT_EQ(types.values, std::vector<MapType>{c.expected});
        // Whatever was read is stored again in its compact form at once.
        EXPECT_EQ(storedMapType(), text(LocationMapViewModel::encodedMapType(c.expected)));
    }
    // A value of another kind under the key is no stored type either.
    defaults->setString("mapType", "hybrid");
    // The key now holds a string rather than data, and the view model reads it as no stored type.
    Recorder<MapType> types;
    types.watch(makeViewModel()->mapType);
    run();
    EXPECT_EQ(types.values, std::vector<MapType>{MapType::standard});
    EXPECT_EQ(storedMapType(), R"({"standard":{}})");
}

TEST_F(LocationMapViewModelTest, PermissionSuppressesRepeatsAndReadsAnErrorAsDenied) {
    auto model = makeViewModel();
    Recorder<LocationPermission> permissions;
    permissions.watch(model->locationPermission);
    run();
    // The second authorized is a repeat and is not delivered.
    useCases->permission.onNext(LocationPermission::notAsk);
    useCases->permission.onNext(LocationPermission::authorized);
    useCases->permission.onNext(LocationPermission::authorized);
    run();
    // The error reaches the recorder as denied, not as an error, as errors == 0 confirms below.
    useCases->permission.onError(std::make_exception_ptr(std::runtime_error("gone")));
    run();
    EXPECT_EQ(permissions.values, (std::vector<LocationPermission>{LocationPermission::notAsk,
                                                                   LocationPermission::authorized,
                                                                   LocationPermission::denied}));
    EXPECT_EQ(permissions.errors, 0);

    model->askLocationPermission();
    EXPECT_EQ(useCases->permissionRequests, 1);
}

TEST_F(LocationMapViewModelTest, FirstAuthorizationWithoutSelectionMakesOnePositionTheSelection) {
    auto model = makeViewModel();
    Recorder<Location> pins;
    pins.watch(model->pinDroppedCoordinates);
    run();
    // Asked for before the permission was ever granted: not served.
    model->askCurrentLocation();
    EXPECT_EQ(useCases->positionSubscriptions, 0);

    // Authorization with no selection subscribes to positions at once; listening counts the live
    // position subscriptions.
    useCases->permission.onNext(LocationPermission::authorized);
    EXPECT_EQ(useCases->listening, 1);
    useCases->positions.onNext(kLausanne);
    // The position stream is left after its first position.
    EXPECT_EQ(useCases->listening, 0);
    // Oslo arrives after the subscription has ended, so it never reaches the selection or the pin.
    useCases->positions.onNext(kOslo);
    run();
    EXPECT_EQ(selection.sets, std::vector<Location>{kLausanne});
    EXPECT_EQ(pins.values, std::vector<Location>{kLausanne});

    // Later requests are the user's; authorized again with a selection asks nothing by itself.
    useCases->permission.onNext(LocationPermission::denied);
    useCases->permission.onNext(LocationPermission::authorized);
    // Still the single subscription from the first authorization: with a selection set,
    // authorizing again requests no position.
    EXPECT_EQ(useCases->positionSubscriptions, 1);
    model->askCurrentLocation();
    useCases->positions.onNext(kOslo);
    run();
    EXPECT_EQ(selection.sets, (std::vector<Location>{kLausanne, kOslo}));
    EXPECT_EQ(pins.values, (std::vector<Location>{kLausanne, kOslo}));
}

TEST_F(LocationMapViewModelTest, WithASelectionThePinStartsThereAndNoPositionIsAsked) {
    // The selection is set before the view model exists, so the pin starts at Quito.
    selection.subject.onNext(kQuito);
    auto model = makeViewModel();
    Recorder<Location> pins;
    pins.watch(model->pinDroppedCoordinates);
    useCases->permission.onNext(LocationPermission::authorized);
    run();
    EXPECT_EQ(useCases->positionSubscriptions, 0);
    EXPECT_EQ(pins.values, std::vector<Location>{kQuito});

    // A choice made elsewhere (a tap, a search) moves the pin; the same one again does not.
    model->setPinDroppedCoordinates(kOslo);
    // Setting the same coordinate again is suppressed, so Oslo is recorded once.
    model->setPinDroppedCoordinates(kOslo);
    run();
    EXPECT_EQ(pins.values, (std::vector<Location>{kQuito, kOslo}));
}

TEST_F(LocationMapViewModelTest, NewerRequestReplacesTheOneStillWaiting) {
    selection.subject.onNext(kQuito);
    auto model = makeViewModel();
    Recorder<Location> pins;
    pins.watch(model->pinDroppedCoordinates);
    useCases->permission.onNext(LocationPermission::authorized);
    model->askCurrentLocation();
    model->askCurrentLocation();
    model->askCurrentLocation();
    // Each request subscribes anew, but listening stays at 1 because a newer request disposes the
    // one still waiting.
    EXPECT_EQ(useCases->positionSubscriptions, 3);
    EXPECT_EQ(useCases->listening, 1);
    useCases->positions.onNext(kLausanne);
    run();
    EXPECT_EQ(selection.sets, std::vector<Location>{kLausanne});
    // The single position answers the latest request: it is set once and follows the preset Quito
    // on the pin, and the subscription then ends.
    EXPECT_EQ(pins.values, (std::vector<Location>{kQuito, kLausanne}));
    EXPECT_EQ(useCases->listening, 0);
}

TEST_F(LocationMapViewModelTest, PinStreamEndsQuietlyOnAnError) {
    auto model = makeViewModel();
    Recorder<Location> pins;
    pins.watch(model->pinDroppedCoordinates);
    selection.subject.onNext(kOslo);
    // The selection stream fails after delivering Oslo. The pin stream then completes instead of
    // passing the error on, and keeps Oslo.
    selection.subject.onError(std::make_exception_ptr(std::runtime_error("broken")));
    run();
    EXPECT_EQ(pins.values, std::vector<Location>{kOslo});
    EXPECT_EQ(pins.errors, 0);
    EXPECT_EQ(pins.completions, 1);
}

}  // namespace
