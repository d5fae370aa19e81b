/*
 * Converts location-usage records to and from JSON, and whole histories to and from the bytes of
 * one JSON array. Decoding checks each key's presence and type in a fixed order and stops at the
 * first problem, reporting it through an optional error string. Encoding returns nothing for
 * values JSON cannot hold, rather than writing them.
 */
#include "lumora/Platform/LocationUsage/LocationUsage.h"

#include <cmath>

#include "lumora/Models/LocationCoding.h"

namespace {

template <typename T>
std::optional<T> fail(std::string* error, std::string reason) {
    // The reason is written only when the caller passed somewhere to put it, which lets every
    // failure path return through this one helper.
    if (error) *error = std::move(reason);
    return std::nullopt;
}

}  // namespace

nlohmann::ordered_json toJson(const LocationUsage& usage) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = usage.id;
    // Keys are written in this order, because ordered_json keeps insertion order; location and
    // address use their own coders.
    json["location"] = toJson(usage.location);
    if (usage.address) json["address"] = toJson(*usage.address);
    json["lastUsedTimestamp"] = usage.lastUsedTimestamp;
    json["isFavorite"] = usage.isFavorite;
    return json;
}

std::optional<LocationUsage> locationUsageFromJson(const nlohmann::ordered_json& json,
                                                   std::string* error) {
    if (!json.is_object()) return fail<LocationUsage>(error, "an entry must be a JSON object");
    LocationUsage usage;

    const auto id = json.find("id");
    if (id == json.end() || !id->is_string()) {
        return fail<LocationUsage>(error, "\"id\" is missing or not a text");
    }
    usage.id = id->get<std::string>();

    const auto location = json.find("location");
    if (location == json.end()) return fail<LocationUsage>(error, "missing key \"location\"");
    // Passes the same error pointer on, so a nested failure reports the location coder's own
    // reason.
    auto decodedLocation = locationFromJson(*location, error);
    if (!decodedLocation) return std::nullopt;
    usage.location = *decodedLocation;

    // A null value counts as absent, matching toJson, which leaves the key out; any other value
    // must decode as an address or the whole entry fails.
    if (const auto address = json.find("address"); address != json.end() && !address->is_null()) {
        usage.address = addressFromJson(*address, error);
        if (!usage.address) return std::nullopt;
    }

    const auto timestamp = json.find("lastUsedTimestamp");
    if (timestamp == json.end() || !timestamp->is_number()) {
        return fail<LocationUsage>(error, "\"lastUsedTimestamp\" is missing or not a number");
    }
    // Any JSON number is accepted, integers included, and read as a double.
    usage.lastUsedTimestamp = timestamp->get<double>();

    const auto favorite = json.find("isFavorite");
    if (favorite == json.end() || !favorite->is_boolean()) {
        return fail<LocationUsage>(error, "\"isFavorite\" is missing or not a boolean");
    }
    usage.isFavorite = favorite->get<bool>();
    return usage;
}

std::optional<std::vector<std::uint8_t>> encodeLocationUsages(
    const std::vector<LocationUsage>& usages) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& usage : usages) {
        // JSON has no number for these; dump() would write null, which never reads back.
        if (!std::isfinite(usage.location.latitude) || !std::isfinite(usage.location.longitude) ||
            !std::isfinite(usage.lastUsedTimestamp)) {
            return std::nullopt;
        }
        array.push_back(toJson(usage));
    }
    // dump() throws on a string that is not valid UTF-8; catching it turns that case into an empty
    // result instead of an exception.
    try {
        const std::string text = array.dump();
        return std::vector<std::uint8_t>(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<LocationUsage>> decodeLocationUsages(
    const std::vector<std::uint8_t>& data, std::string* error) {
    // Parsing with exceptions disabled returns a discarded value on malformed input instead of
    // throwing.
    const auto json = nlohmann::ordered_json::parse(data.begin(), data.end(), nullptr, false);
    if (json.is_discarded()) return fail<std::vector<LocationUsage>>(error, "not JSON");
    if (!json.is_array()) return fail<std::vector<LocationUsage>>(error, "not a JSON array");
    std::vector<LocationUsage> usages;
    usages.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        // Each entry gets its own reason string, which is then prefixed with the entry's index,
        // for example "entry 2: missing key \"location\"".
        std::string reason;
        auto usage = locationUsageFromJson(json[i], &reason);
        if (!usage) {
            return fail<std::vector<LocationUsage>>(error,
                                                    "entry " + std::to_string(i) + ": " + reason);
        }
        usages.push_back(std::move(*usage));
    }
    return usages;
}
