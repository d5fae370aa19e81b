/*
 * Builds Address values from explicit fields or from a map placemark, derives up to three display
 * lines, and hashes all five fields. joined merges the present parts of one line for displayLines.
 * The hash folds each field's presence and text in declaration order.
 */
#include "lumora/Models/Address.h"

#include <initializer_list>

#include "kit/maps/Placemark.h"

namespace {

// Present parts are joined with ", ", and absent parts are skipped: {"Paris", absent} gives
// "Paris" and {"Paris", "France"} gives "Paris, France". Two absent parts give absent, and {"",
// absent} gives "", which then becomes absent.
std::optional<std::string> joined(std::initializer_list<const std::optional<std::string>*> parts) {
    std::optional<std::string> result;
    for (const auto* part : parts) {
        if (!*part) continue;
        // An empty text still counts as present, so {"", ""} joins to ", ", which is not empty and
        // is kept.
        result = result ? *result + ", " + **part : **part;
    }
    if (result && result->empty()) return std::nullopt;
    return result;
}

}  // namespace

Address::Address(std::optional<std::string> city, std::optional<std::string> country,
                 std::optional<std::string> street1, std::optional<std::string> street2,
                 std::optional<std::string> postalCode)
    : city(std::move(city)),
      country(std::move(country)),
      street1(std::move(street1)),
      street2(std::move(street2)),
      postalCode(std::move(postalCode)) {}

// The placemark's locality becomes city, thoroughfare becomes street1, and subThoroughfare becomes
// street2.
Address::Address(const kit::maps::Placemark& placemark)
    : city(placemark.locality),
      country(placemark.country),
      street1(placemark.thoroughfare),
      street2(placemark.subThoroughfare),
      postalCode(placemark.postalCode) {}

std::optional<AddressLines> Address::displayLines() const {
    AddressLines lines{joined({&city, &country}), joined({&street1, &street2}), postalCode};
    if (!lines.first && !lines.second && !lines.third) return std::nullopt;
    return lines;
}

std::size_t std::hash<Address>::operator()(const Address& address) const noexcept {
    std::size_t seed = 0;
    const auto combine = [&seed](std::size_t value) {
        // The mix depends on the current seed, so the same values in another field order give
        // another hash.
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    for (const auto* field : {&address.city, &address.country, &address.street1, &address.street2,
                              &address.postalCode}) {
        // An absent field and an empty text must not hash alike.
        combine(field->has_value());
        // The text's hash is taken only when the field is present; absent contributes 0 after its
        // presence flag of 0.
        combine(field->has_value() ? std::hash<std::string>{}(**field) : 0);
    }
    return seed;
}
