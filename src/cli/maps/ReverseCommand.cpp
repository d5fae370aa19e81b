/*
 * Parses the flags and exactly two numbers and checks their ranges. It then picks the offline
 * ReverseGeocoder, or a NominatimGeocoder at --server, and blocks on a promise until the callback
 * delivers placemarks or an error. Only the first placemark is printed, as name-value lines or a
 * JSON object, in the field order of fields(). Wrong command lines exit 2 and lookup errors exit
 * 1; finding nothing still exits 0.
 */
#include "ReverseCommand.h"

#include <QCoreApplication>
#include <future>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "MapCommandSupport.h"
#include "kit/maps/ReverseGeocoder.h"

namespace {

constexpr const char* kUsage = "usage: lumora reverse [--json] [--server URL] LAT LON";

int usage(const std::string& message) {
    std::cerr << "lumora reverse: " << message << '\n' << kUsage << '\n';
    return 2;
}

using Answer = std::pair<std::vector<kit::maps::Placemark>, std::optional<kit::maps::MapError>>;

// Address fields in the order a reader scans them; absent ones are left out.
std::vector<std::pair<const char*, std::string>> fields(const kit::maps::Placemark& p) {
    std::vector<std::pair<const char*, std::string>> out;
    const auto add = [&](const char* name, const std::optional<std::string>& value) {
        // An empty string counts as absent, just like a missing value.
        if (value && !value->empty()) out.emplace_back(name, *value);
    };
    add("name", p.name);
    add("thoroughfare", p.thoroughfare);
    add("subThoroughfare", p.subThoroughfare);
    add("postalCode", p.postalCode);
    add("locality", p.locality);
    add("administrativeArea", p.administrativeArea);
    add("country", p.country);
    add("isoCountryCode", p.isoCountryCode);
    return out;
}

}  // namespace

int runReverseCommand(int argc, char** argv) {
    bool json = false;
    std::optional<std::string> server;
    std::vector<double> numbers;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--json") {
            json = true;
        } else if (argument == "--server") {
            if (i + 1 >= argc) return usage("--server needs a URL");
            server = argv[++i];
        } else if (argument == "--help" || argument == "-h") {
            std::cout << kUsage << "\nPrints the address at a coordinate in degrees.\n";
            return 0;
        } else if (cli::maps::isOption(argument)) {
            return usage("unknown option " + argument);
        } else if (const auto number = cli::maps::parseNumber(argument)) {
            numbers.push_back(*number);
        } else {
            return usage("not a number: " + argument);
        }
    }
    // The first number is taken as latitude and the second as longitude; one or three numbers both
    // fail.
    if (numbers.size() != 2) return usage("LAT and LON are needed");
    const kit::maps::Coordinate at{numbers[0], numbers[1]};
    if (at.latitude < -90 || at.latitude > 90) return usage("LAT must lie within -90...90");
    if (at.longitude < -180 || at.longitude > 180) return usage("LON must lie within -180...180");

    std::unique_ptr<kit::maps::Geocoder> geocoder;
    std::unique_ptr<QCoreApplication> app;
    if (server) {
        // Qt's networking wants an application object; make one unless the caller has.
        static int appArgc = 1;
        static char appName[] = "lumora";
        static char* appArgv[] = {appName, nullptr};
        // The unique_ptr destroys the application object on return; it stays null when the caller
        // already had one.
        if (!QCoreApplication::instance())
            app = std::make_unique<QCoreApplication>(appArgc, appArgv);
        kit::maps::NominatimGeocoder::Options options;
        options.baseUrl = *server;
        geocoder = std::make_unique<kit::maps::NominatimGeocoder>(options);
    } else {
        geocoder = std::make_unique<kit::maps::ReverseGeocoder>();
    }

    // The callback holds a shared_ptr to the promise, so the promise stays alive for as long as
    // the geocoder keeps the callback.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    geocoder->reverseGeocode(at, [promise](std::vector<kit::maps::Placemark> placemarks,
                                           std::optional<kit::maps::MapError> error) {
        promise->set_value({std::move(placemarks), std::move(error)});
    });
    const auto [placemarks, error] = future.get();
    // Locals are destroyed in reverse order, so app would go before geocoder. Resetting here
    // releases the geocoder while the application object still exists.
    geocoder.reset();

    if (error) {
        std::cerr << "lumora reverse: " << error->localizedDescription << " (" << error->domain
                  << ' ' << error->code << ")\n";
        return 1;
    }
    // With no placemarks the address list is empty; decltype(fields({})) names its vector type.
    const auto address = placemarks.empty() ? decltype(fields({})){} : fields(placemarks.front());
    if (json) {
        // JSON output is null when there is no address and an object otherwise, so a reader always
        // gets one value.
        nlohmann::json out = nullptr;
        if (!address.empty()) {
            out = nlohmann::json::object();
            for (const auto& [name, value] : address) out[name] = value;
        }
        std::cout << out.dump(2) << '\n';
    } else {
        for (const auto& [name, value] : address) std::cout << name << ": " << value << '\n';
    }
    // An empty answer is not a failure: stdout holds nothing or "null", a note goes to stderr, and
    // the exit status stays 0.
    if (address.empty())
        std::cerr << "lumora reverse: no address near " << at.latitude << ", " << at.longitude
                  << '\n';
    return 0;
}
