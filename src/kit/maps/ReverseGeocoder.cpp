/*
 * Implements three reverse geocoders behind the Geocoder interface. The offline one asks the
 * gazetteer on the shared thread pool. The online one sends one HTTP request to a
 * Nominatim-compatible service and maps its JSON address into a placemark. The combined one waits
 * for the online reply, then runs the offline lookup and merges the two. Cancellation state lives
 * in shared State objects captured by the callbacks, so a reply can still run after its geocoder
 * is gone.
 */
#include "kit/maps/ReverseGeocoder.h"

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

#include "kit/maps/Gazetteer.h"
#include "kit/maps/LocalSearch.h"
#include "kit/network/HttpClient.h"
#include "kit/text/Numbers.h"
#include "rx/ThreadPoolScheduler.h"

namespace kit::maps {

namespace {

// Nominatim's usage policy asks every application to name itself.
constexpr const char* kUserAgent = "Lumora/0.1 (desktop photo location editor; Qt)";

// Seven decimals of a degree resolve about a centimetre of latitude, finer than any address the
// service returns.
std::string number(double value) {
    return kit::text::fixed(value, 7);
}

// Tries the keys in order and returns the first that holds a non-empty string, so {"city", "town"}
// prefers city over town; numbers, nulls and empty strings count as absent.
std::optional<std::string> field(const nlohmann::json& object,
                                 std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const auto it = object.find(name);
        if (it != object.end() && it->is_string() && !it->get<std::string>().empty())
            return it->get<std::string>();
    }
    return std::nullopt;
}

// Accepts either a JSON number or a numeric string; any other type, or a string parseDouble
// rejects, counts as missing.
std::optional<double> coordinatePart(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (!it->is_string()) return std::nullopt;
    return kit::text::parseDouble(it->get<std::string>());
}

// One client for every online geocoder: a client owns a network thread, and geocoders are made
// per request and may be released from inside their own reply. Never destroyed: its thread must
// not be torn down after the application object at exit.
std::shared_ptr<network::HttpClient> sharedClient() {
    // The function-local static is initialized once even under concurrent first calls; the pointer
    // is never deleted, so no static destructor runs at exit.
    static const auto* client =
        new std::shared_ptr<network::HttpClient>(network::HttpClient::create(kUserAgent));
    return *client;
}

MapError serverFailure(std::string description) {
    return MapError{kMapErrorDomain, map_error::serverFailure, std::move(description)};
}

}  // namespace

// ---- offline ----

struct ReverseGeocoder::State {
    // Atomic because cancel() writes it on the caller's thread while the pool task reads it.
    std::atomic<bool> cancelled{false};
};

ReverseGeocoder::ReverseGeocoder(std::shared_ptr<Gazetteer> gazetteer)
    : gazetteer_(std::move(gazetteer)), state_(std::make_shared<State>()) {}

ReverseGeocoder::~ReverseGeocoder() = default;

// The task captures shared pointers to state and gazetteer, not this, so it stays valid if the
// geocoder is destroyed before it runs, and cancel() still reaches it through the shared State.
void ReverseGeocoder::reverseGeocode(Coordinate coordinate, Reply reply) {
    // Answered off the caller's thread like any geocoder, though the lookup takes microseconds.
    rx::ThreadPoolScheduler::shared()->schedule(
        [state = state_, gazetteer = gazetteer_, coordinate, reply = std::move(reply)] {
            // Checked before the lookup to skip the work, and again before replying, since
            // cancel() may arrive while placeAt runs.
            if (state->cancelled) return;
            std::string whyNot;
            // Resolving the shared gazetteer here keeps its first open on the pool thread rather
            // than the caller's.
            const auto places = gazetteer ? gazetteer : Gazetteer::shared(&whyNot);
            if (!places) {
                reply({}, MapError{kMapErrorDomain, map_error::unknown,
                                   "Geocoding is not available: " + whyNot + "."});
                return;
            }
            std::vector<Placemark> placemarks;
            if (const auto place = places->placeAt(coordinate)) {
                Placemark placemark = placemarkFor(*place);
                // The placemark keeps the queried point rather than the place's own coordinate, so
                // callers get back exactly the point they asked about.
                placemark.coordinate = coordinate;
                placemarks.push_back(std::move(placemark));
            }
            // When nothing is near, the empty list is still sent with no error, meaning "no place"
            // rather than a failure.
            if (!state->cancelled) reply(std::move(placemarks), std::nullopt);
        });
}

// Only sets the flag; a task already past its last check still replies.
void ReverseGeocoder::cancel() {
    state_->cancelled = true;
}

// ---- online ----

struct NominatimGeocoder::State {
    // Guards request, because reverseGeocode() and cancel() may run on different threads.
    std::mutex mutex;
    rx::Disposable request;
};

NominatimGeocoder::NominatimGeocoder(Options options)
    : options_(std::move(options)), state_(std::make_shared<State>()) {
    // Options without a client share the process-wide one instead of each starting its own network
    // thread; trailing slashes are then stripped so a base URL ending in '/' does not yield
    // "//reverse".
    if (!options_.client) options_.client = sharedClient();
    while (!options_.baseUrl.empty() && options_.baseUrl.back() == '/') options_.baseUrl.pop_back();
}

NominatimGeocoder::~NominatimGeocoder() {
    cancel();
}

void NominatimGeocoder::reverseGeocode(Coordinate coordinate, Reply reply) {
    network::HttpRequest request;
    // zoom=18 asks for building-level detail, and addressdetails=1 asks for the broken-out address
    // object that the field lookups below read.
    request.url = options_.baseUrl + "/reverse?format=jsonv2&addressdetails=1&zoom=18&lat=" +
                  number(coordinate.latitude) + "&lon=" + number(coordinate.longitude);
    // Accept-Language selects the language of names in the answer, e.g. "en" gives English country
    // names.
    request.headers = {{"Accept", "application/json"}, {"Accept-Language", options_.language}};
    request.timeout = options_.timeout;
    // The callback captures only the coordinate and the reply, never this, so it may run after the
    // geocoder is destroyed; the returned disposable is what cancel() disposes.
    auto disposable = options_.client->send(std::move(request), [coordinate,
                                                                 reply = std::move(reply)](
                                                                    network::HttpResponse r) {
        // Transport failures keep the network error's own domain and code, so callers can tell a
        // timeout or being offline from a map error.
        if (r.error) {
            reply({}, MapError{r.error->domain, r.error->code, r.error->localizedDescription});
            return;
        }
        // Any status outside 200–299, e.g. 429 or 503, becomes serverFailure with the status
        // number in the text.
        if (r.status < 200 || r.status > 299) {
            reply({}, serverFailure("The geocoding service answered with HTTP status " +
                                    std::to_string(r.status) + "."));
            return;
        }
        // The non-throwing parse overload returns a discarded value for malformed JSON instead of
        // raising an exception.
        const auto json = nlohmann::json::parse(r.body, nullptr, false);
        if (json.is_discarded() || !json.is_object()) {
            reply({}, serverFailure("The geocoding service sent an unreadable answer."));
            return;
        }
        // Nominatim says "Unable to geocode" for points with no address (open sea).
        if (json.contains("error") || !json.contains("address")) {
            // Both cases give an empty, error-free reply, which the combined geocoder treats as a
            // cue to use the offline answer.
            reply({}, std::nullopt);
            return;
        }
        // at() cannot throw here because contains() was just checked; if address is not an object,
        // field() finds nothing and every part stays empty.
        const auto& address = json.at("address");
        Placemark placemark;
        placemark.name = field(json, {"name"});
        // Locality falls back in order from city through town, village and hamlet to municipality,
        // taking the first the address names.
        placemark.locality = field(address, {"city", "town", "village", "hamlet", "municipality"});
        placemark.thoroughfare =
            field(address, {"road", "pedestrian", "footway", "path", "square"});
        placemark.subThoroughfare = field(address, {"house_number"});
        placemark.postalCode = field(address, {"postcode"});
        placemark.administrativeArea = field(address, {"state", "region", "province"});
        placemark.country = field(address, {"country"});
        // The service returns lowercase codes such as "de"; upper-casing gives "DE", the same form
        // the gazetteer uses.
        if (auto code = field(address, {"country_code"})) {
            // Casting to unsigned char keeps toupper defined for bytes above 127.
            for (auto& c : *code) c = char(std::toupper(static_cast<unsigned char>(c)));
            placemark.isoCountryCode = std::move(code);
        }
        const auto lat = coordinatePart(json, "lat");
        const auto lon = coordinatePart(json, "lon");
        // The service's own point is used only when both lat and lon parse; otherwise the queried
        // coordinate is kept.
        placemark.coordinate = lat && lon ? Coordinate{*lat, *lon} : coordinate;
        reply({std::move(placemark)}, std::nullopt);
    });
    // Stored under the lock so a concurrent cancel() sees either the previous or the new request,
    // never a half-written one.
    std::lock_guard lock(state_->mutex);
    state_->request = std::move(disposable);
}

void NominatimGeocoder::cancel() {
    // The disposable is moved out under the lock and disposed after the lock is released, so
    // disposal runs without the mutex held and a second cancel() finds nothing left to dispose.
    rx::Disposable request;
    {
        std::lock_guard lock(state_->mutex);
        request = std::move(state_->request);
    }
    request.dispose();
}

// ---- both ----

namespace {

// Online first; the offline answer stands in when the service fails or knows nothing, and fills
// what the service left out.
class CombinedGeocoder : public Geocoder {
public:
    explicit CombinedGeocoder(std::string url) : online_(optionsFor(std::move(url))) {}

    void reverseGeocode(Coordinate coordinate, Reply reply) override {
        // Copied into a local so the callback captures the shared pointer by value instead of
        // this, keeping the offline geocoder alive on its own.
        auto offline = offline_;
        online_.reverseGeocode(
            coordinate, [offline, coordinate, reply](std::vector<Placemark> placemarks,
                                                     std::optional<MapError>) {
                // The online error is dropped: every online reply, success or failure, goes on to
                // the offline lookup.
                offline->reverseGeocode(
                    coordinate, [placemarks, reply](std::vector<Placemark> local,
                                                    std::optional<MapError> localError) {
                        // With no online placemark (a failure or "no address"), the offline result
                        // and its error pass through unchanged.
                        if (placemarks.empty()) {
                            reply(std::move(local), std::move(localError));
                            return;
                        }
                        // Only the first online placemark is kept, and each of its empty fields
                        // among locality, country, ISO code and administrative area is taken from
                        // the offline place; e.g. a rural point whose address names no city gets
                        // the nearby town as its locality.
                        Placemark merged = placemarks.front();
                        if (!local.empty()) {
                            const Placemark& near = local.front();
                            if (!merged.locality) merged.locality = near.locality;
                            if (!merged.country) merged.country = near.country;
                            if (!merged.isoCountryCode) merged.isoCountryCode = near.isoCountryCode;
                            if (!merged.administrativeArea)
                                merged.administrativeArea = near.administrativeArea;
                        }
                        // Once an online placemark exists, the reply carries no error, even if the
                        // offline lookup failed.
                        reply({std::move(merged)}, std::nullopt);
                    });
            });
    }

    // Cancelling the offline half too covers the case where the online reply has already started
    // the offline lookup.
    void cancel() override {
        online_.cancel();
        offline_->cancel();
    }

private:
    static NominatimGeocoder::Options optionsFor(std::string url) {
        NominatimGeocoder::Options options;
        options.baseUrl = std::move(url);
        return options;
    }

    NominatimGeocoder online_;
    // Held by shared_ptr so the nested callbacks can keep it alive after this geocoder is
    // destroyed.
    std::shared_ptr<ReverseGeocoder> offline_ = std::make_shared<ReverseGeocoder>();
};

}  // namespace

// A missing or empty URL gives the offline-only factory; each call builds a fresh geocoder,
// because each geocoder handles one request.
GeocoderFactory makeGeocoderFactory(std::optional<std::string> onlineUrl) {
    if (onlineUrl && !onlineUrl->empty()) {
        return [url = *onlineUrl]() -> std::unique_ptr<Geocoder> {
            return std::make_unique<CombinedGeocoder>(url);
        };
    }
    return []() -> std::unique_ptr<Geocoder> { return std::make_unique<ReverseGeocoder>(); };
}

}  // namespace kit::maps
