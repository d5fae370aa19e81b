// JSON form of Location and Address as they are persisted (keys in declaration order).
// Decoding never throws: a failure is an empty result with the reason in `error`.
// Pure functions; safe to call from any thread.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "lumora/Models/Address.h"
#include "lumora/Models/Location.h"

// {"latitude": number, "longitude": number}. Doubles survive dump() and parse() bit for bit;
// a non-finite value has no JSON number and is written as null, which does not decode.
nlohmann::ordered_json toJson(const Location& location);

// Both keys are required and must hold numbers; unknown keys are ignored.
std::optional<Location> locationFromJson(const nlohmann::ordered_json& json,
                                         std::string* error = nullptr);

// {"city", "country", "street1", "street2", "postalCode"}; an absent field writes no key.
nlohmann::ordered_json toJson(const Address& address);

// Every key is optional and may be null; a present value must be a text.
std::optional<Address> addressFromJson(const nlohmann::ordered_json& json,
                                       std::string* error = nullptr);
