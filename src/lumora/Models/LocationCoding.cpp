/*
 * Encodes Location and Address to ordered JSON objects and decodes them back. Decoding reports
 * failures through an optional error string instead of throwing. Address fields go through the
 * kAddressKeys table in both directions, so key names and order stay in one place.
 */
#include "lumora/Models/LocationCoding.h"

#include <array>
#include <utility>

namespace {

template <typename T>
std::optional<T> fail(std::string* error, std::string reason) {
    // The reason is stored only when the caller passed a place for it.
    if (error) *error = std::move(reason);
    return std::nullopt;
}

std::optional<double> number(const nlohmann::ordered_json& json, const char* key,
                             std::string* error) {
    const auto found = json.find(key);
    // For example, an object without latitude yields the reason: missing key "latitude".
    if (found == json.end()) return fail<double>(error, std::string("missing key \"") + key + '"');
    if (!found->is_number()) {
        return fail<double>(error, std::string("\"") + key + "\" is not a number");
    }
    // An integer JSON value such as 48 also passes is_number and reads as 48.0.
    return found->get<double>();
}

// The address fields and their keys, in declaration order.
constexpr std::array<std::pair<const char*, std::optional<std::string> Address::*>, 5> kAddressKeys{
    {
        {"city", &Address::city},
        {"country", &Address::country},
        {"street1", &Address::street1},
        {"street2", &Address::street2},
        {"postalCode", &Address::postalCode},
    }};

}  // namespace

nlohmann::ordered_json toJson(const Location& location) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["latitude"] = location.latitude;
    json["longitude"] = location.longitude;
    return json;
}

std::optional<Location> locationFromJson(const nlohmann::ordered_json& json, std::string* error) {
    if (!json.is_object()) return fail<Location>(error, "a location must be a JSON object");
    const auto latitude = number(json, "latitude", error);
    // number has already written the reason; latitude is checked before longitude, so only the
    // first failure is reported.
    if (!latitude) return std::nullopt;
    const auto longitude = number(json, "longitude", error);
    if (!longitude) return std::nullopt;
    return Location{*latitude, *longitude};
}

nlohmann::ordered_json toJson(const Address& address) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [key, field] : kAddressKeys) {
        // An absent field writes no key, while a present empty text writes "".
        if (const auto& value = address.*field) json[key] = *value;
    }
    return json;
}

std::optional<Address> addressFromJson(const nlohmann::ordered_json& json, std::string* error) {
    if (!json.is_object()) return fail<Address>(error, "an address must be a JSON object");
    Address address;
    for (const auto& [key, field] : kAddressKeys) {
        const auto found = json.find(key);
        // A null or missing key leaves the field absent. Encoding and then decoding keeps absent
        // and empty apart.
        if (found == json.end() || found->is_null()) continue;
        if (!found->is_string()) {
            // Decoding stops at the first non-text value, and the fields read so far are
            // discarded.
            return fail<Address>(error, std::string("\"") + key + "\" is not a text");
        }
        address.*field = found->get<std::string>();
    }
    return address;
}
