// The postal description of a place as reverse geocoding fills it, and its display lines.
// Plain value; safe to copy between threads.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kit::maps {
struct Placemark;
}

// Up to three display lines; an absent line is not shown.
struct AddressLines {
    std::optional<std::string> first;   // city, country
    std::optional<std::string> second;  // street, house number
    std::optional<std::string> third;   // postal code

    friend bool operator==(const AddressLines&, const AddressLines&) = default;
};

// Absent means the geocoder supplied nothing; a present empty text is kept as it is.
// Fields are in declaration order, which is also the order of coding, comparison and hashing.
struct Address {
    std::optional<std::string> city;
    std::optional<std::string> country;
    std::optional<std::string> street1;  // street name
    std::optional<std::string> street2;  // house number
    std::optional<std::string> postalCode;

    Address() = default;
    Address(std::optional<std::string> city, std::optional<std::string> country,
            std::optional<std::string> street1, std::optional<std::string> street2,
            std::optional<std::string> postalCode);
    explicit Address(const kit::maps::Placemark& placemark);

    friend bool operator==(const Address&, const Address&) = default;

    // Absent when all three lines are absent. A line joins its present values with ", " and is
    // absent when that join is empty.
    std::optional<AddressLines> displayLines() const;
};

template <>
struct std::hash<Address> {
    std::size_t operator()(const Address& address) const noexcept;
};
