// A remembered place: where the user applied a location, the address found for it, when it was
// last used and whether it is a favourite; and the JSON form the history is stored in.
// Plain value; the coding functions are pure and safe to call from any thread.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "lumora/Models/Address.h"
#include "lumora/Models/Location.h"

struct LocationUsage {
    std::string id;  // lower-case UUID; also the name of the entry's snapshot image
    Location location;
    std::optional<Address> address;  // none when the geocoder knew none
    double lastUsedTimestamp = 0.0;  // seconds since 1970-01-01 UTC
    bool isFavorite = false;

    friend bool operator==(const LocationUsage&, const LocationUsage&) = default;
};

// {"id", "location", "address" (left out when absent), "lastUsedTimestamp", "isFavorite"}.
nlohmann::ordered_json toJson(const LocationUsage& usage);

// Every key but "address" is required; a null "address" is no address.
std::optional<LocationUsage> locationUsageFromJson(const nlohmann::ordered_json& json,
                                                   std::string* error = nullptr);

// The whole history as one JSON array, in store order. None when a value has no JSON form
// (a non-finite number, a text that is not UTF-8).
std::optional<std::vector<std::uint8_t>> encodeLocationUsages(
    const std::vector<LocationUsage>& usages);

// None, with the reason in `error`, when the bytes are not such an array or any entry fails.
std::optional<std::vector<LocationUsage>> decodeLocationUsages(
    const std::vector<std::uint8_t>& data, std::string* error = nullptr);
