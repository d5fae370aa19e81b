/*
 * Tests the reverse geocoders: the offline ReverseGeocoder, the NominatimGeocoder talking to a
 * scripted loopback HTTP server, and the factory that chooses between them. The geocode helper
 * turns the callback API into a blocking call by waiting on an Arrival, so every test reads
 * placemarks and error as plain values. The online tests check both sides of the exchange: what
 * the request carried, and how each kind of answer or failure becomes placemarks or a MapError.
 */
#include <gtest/gtest.h>

#include "WaitFor.h"
#include "kit/maps/ReverseGeocoder.h"
#include "kit/network/HttpClient.h"
#include "support/LoopbackHttpServer.h"

namespace kit::maps {
namespace {

using lumora::test::Arrival;
using lumora::test::LoopbackHttpServer;
using lumora::test::ScriptedResponse;
using namespace std::chrono_literals;

using Answer = std::pair<std::vector<Placemark>, std::optional<MapError>>;

Answer geocode(Geocoder& geocoder, Coordinate at) {
    Arrival<Answer> arrival;
    auto deliver = arrival.callback();
    geocoder.reverseGeocode(
        at, [deliver](std::vector<Placemark> placemarks, std::optional<MapError> error) {
            deliver({std::move(placemarks), std::move(error)});
        });
    // If the wait ends without a reply, the failure is recorded and an empty answer is returned so
    // the caller's checks still run.
    auto answer = arrival.wait();
    if (!answer) ADD_FAILURE() << "no reply";
    return answer.value_or(Answer{});
}

TEST(ReverseGeocoderTest, NamesLocalityAndCountryOrNothing) {
    struct Case {
        Coordinate at;
        const char* locality;  // null: no placemark
        const char* country;
        const char* iso;
        const char* area;
    };
    const Case cases[] = {
        {{48.8584, 2.2945}, "Paris", "France", "FR", nullptr},
        {{-33.8568, 151.2153}, "Sydney", "Australia", "AU", nullptr},
        {{37.7793, -122.4193}, "San Francisco", "United States", "US", "California"},
        {{0, -140}, nullptr, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.latitude << "," << c.at.longitude);
        // A new geocoder for each case, so no case depends on state left by another.
        ReverseGeocoder geocoder;
        const auto [placemarks, error] = geocode(geocoder, c.at);
        EXPECT_FALSE(error);
        if (!c.locality) {
            EXPECT_TRUE(placemarks.empty());
            continue;
        }
        ASSERT_EQ(placemarks.size(), 1u);
        const Placemark& p = placemarks.front();
        EXPECT_EQ(p.locality, c.locality);
        EXPECT_EQ(p.country, c.country);
        EXPECT_EQ(p.isoCountryCode, c.iso);
        EXPECT_EQ(p.administrativeArea, c.area ? std::optional<std::string>(c.area) : std::nullopt);
        // The offline answer carries the asked coordinate itself and no street or postal code.
        EXPECT_EQ(p.coordinate, c.at);
        EXPECT_FALSE(p.thoroughfare);
        EXPECT_FALSE(p.postalCode);
    }
}

// The coordinate in this reply differs from the one asked for, so the placemark's coordinate shows
// that it is read from the answer.
constexpr const char* kEiffelTowerAnswer = R"({
  "place_id": 1, "lat": "48.8582599", "lon": "2.2945006", "name": "Tour Eiffel",
  "address": {"house_number": "5", "road": "Avenue Anatole France", "suburb": "Gros-Caillou",
              "city": "Paris", "state": "Île-de-France", "postcode": "75007",
              "country": "France", "country_code": "fr"}})";

class NominatimGeocoderTest : public ::testing::Test {
protected:
    // Points the geocoder at the loopback server; the timeout defaults to 10 s, and the failure
    // test passes 300 ms so that a hanging reply ends quickly.
    NominatimGeocoder geocoder(std::chrono::milliseconds timeout = 10s) {
        NominatimGeocoder::Options options;
        options.baseUrl = server.url("/");
        options.timeout = timeout;
        return NominatimGeocoder(options);
    }

    LoopbackHttpServer server;
};

TEST_F(NominatimGeocoderTest, AsksForTheCoordinateAndReadsTheAddress) {
    server.respond("/reverse", ScriptedResponse::json(kEiffelTowerAnswer));
    auto online = geocoder();
    const auto [placemarks, error] = geocode(online, {48.8584, 2.2945});
    EXPECT_FALSE(error);
    ASSERT_EQ(placemarks.size(), 1u);
    const Placemark& p = placemarks.front();
    EXPECT_EQ(p.name, "Tour Eiffel");
    EXPECT_EQ(p.thoroughfare, "Avenue Anatole France");
    EXPECT_EQ(p.subThoroughfare, "5");
    EXPECT_EQ(p.postalCode, "75007");
    EXPECT_EQ(p.locality, "Paris");
    EXPECT_EQ(p.administrativeArea, "Île-de-France");
    EXPECT_EQ(p.country, "France");
    // country_code arrives in lower case and is expected upper-cased.
    EXPECT_EQ(p.isoCountryCode, "FR");
    EXPECT_EQ(p.coordinate, (Coordinate{48.8582599, 2.2945006}));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/reverse");
    // Coordinates are sent with seven decimals, so 48.8584 becomes 48.8584000.
    for (const char* part :
         {"format=jsonv2", "lat=48.8584000", "lon=2.2945000", "addressdetails=1"})
        EXPECT_NE(requests[0].query.find(part), std::string::npos) << part;
    const auto agent = requests[0].header("User-Agent");
    ASSERT_TRUE(agent);
    // rfind starting at position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(agent->rfind("Lumora/", 0), 0u) << *agent;
    EXPECT_EQ(requests[0].header("Accept-Language"), "en");
}

TEST_F(NominatimGeocoderTest, FailuresKeepTheirDomainAndCode) {
    struct Case {
        const char* what;
        ScriptedResponse response;
        bool emptyAnswer;
        const char* domain;
        int code;
    };
    // An answer that reports an error is not a failure: it yields no placemark and no error. An
    // HTTP error or an unreadable body maps to serverFailure in kMapErrorDomain, while a dropped
    // connection and a timeout keep the transport domain and the codes listed.
    const Case cases[] = {
        {"no address here", ScriptedResponse::json(R"({"error":"Unable to geocode"})"), true,
         nullptr, 0},
        {"server error", ScriptedResponse::withStatus(503, "busy"), false, kMapErrorDomain,
         map_error::serverFailure},
        {"unreadable answer", ScriptedResponse::ok("<html>", "text/html"), false, kMapErrorDomain,
         map_error::serverFailure},
        {"connection dropped", ScriptedResponse::dropConnection(), false, "NSURLErrorDomain",
         -1005},
        {"no answer in time", ScriptedResponse::hang(), false, "NSURLErrorDomain", -1001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case replaces the scripted reply for /reverse before a new geocoder asks.
        server.respond("/reverse", c.response);
        auto online = geocoder(300ms);
        const auto [placemarks, error] = geocode(online, {1, 2});
        EXPECT_TRUE(placemarks.empty());
        if (c.emptyAnswer) {
            EXPECT_FALSE(error);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, c.domain);
        EXPECT_EQ(error->code, c.code);
        EXPECT_FALSE(error->localizedDescription.empty());
    }
}

TEST_F(NominatimGeocoderTest, FactoryGoesOnlineOnlyWithAUrlAndFallsBackToTheGazetteer) {
    const Coordinate eiffel{48.8584, 2.2945};
    // Offline by default: nothing is asked.
    auto offline = makeGeocoderFactory()();
    auto [placemarks, error] = geocode(*offline, eiffel);
    ASSERT_EQ(placemarks.size(), 1u);
    EXPECT_FALSE(placemarks[0].thoroughfare);
    EXPECT_EQ(server.requestCount(), 0u);

    // Online: the service's street; the locality it left out comes from the gazetteer.
    server.respond("/reverse", ScriptedResponse::json(
                                   R"({"address":{"road":"Quai Branly","country_code":"fr"}})"));
    // With a URL the service's fields are merged with the gazetteer's, which fills in the locality
    // and country that the answer left out.
    auto online = makeGeocoderFactory(server.url("/"))();
    std::tie(placemarks, error) = geocode(*online, eiffel);
    ASSERT_EQ(placemarks.size(), 1u);
    EXPECT_EQ(placemarks[0].thoroughfare, "Quai Branly");
    EXPECT_EQ(placemarks[0].locality, "Paris");
    EXPECT_EQ(placemarks[0].country, "France");
    EXPECT_EQ(server.requestCount(), 1u);

    // The service unreachable: the offline answer, not an error.
    auto unreachable = makeGeocoderFactory("http://127.0.0.1:" +
                                           std::to_string(LoopbackHttpServer::closedPort()))();
    // closedPort is expected to refuse connections; the failure must fall back to the offline
    // answer without reporting an error.
    std::tie(placemarks, error) = geocode(*unreachable, eiffel);
    EXPECT_FALSE(error);
    ASSERT_EQ(placemarks.size(), 1u);
    EXPECT_EQ(placemarks[0].locality, "Paris");
}

}  // namespace
}  // namespace kit::maps
