// Numbers to and from text with a point as the decimal separator, whatever locale the process
// runs in. The window adopts the user's locale for the C library, so printf("%f"), strtod and
// std::stod would write and read "48,85" there; files, settings and coordinates use these
// instead. Pure functions; callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kit::text {

// Exactly `decimals` digits after the point, rounded to nearest ("%.*f" in the C locale).
std::string fixed(double value, int decimals);

// The shortest text that reads back as the same double.
std::string shortest(double value);

// Like fixed(), with the sign always written and the whole part padded with zeros to
// `wholeDigits` ("%+0*.*f" in the C locale): signedFixed(2.5, 3, 2) is "+002.50".
std::string signedFixed(double value, int wholeDigits, int decimals);

// The whole text as a decimal number, optionally signed ("+" or "-") and with an exponent;
// nullopt for anything else, including surrounding spaces and values out of range.
std::optional<double> parseDouble(std::string_view text);

}  // namespace kit::text
