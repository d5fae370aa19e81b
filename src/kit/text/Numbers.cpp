/*
 * Converts between doubles and text through std::to_chars and std::from_chars, which never consult
 * the locale. The writers fill a stack buffer and return an empty string when to_chars reports it
 * too small; signedFixed() builds on fixed() of the magnitude, then pads the whole part and adds
 * the sign.
 */
#include "kit/text/Numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace kit::text {

namespace {

// Large enough for the fixed form of any double with a few hundred decimals.
constexpr std::size_t kBufferSize = 1024;

}  // namespace

std::string fixed(double value, int decimals) {
    char buffer[kBufferSize];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return {};
    return std::string(buffer, end);
}

std::string shortest(double value) {
    char buffer[kBufferSize];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return {};
    return std::string(buffer, end);
}

std::string signedFixed(double value, int wholeDigits, int decimals) {
    std::string digits = fixed(std::fabs(value), decimals);
    const auto point = digits.find('.');
    const auto whole = static_cast<int>(point == std::string::npos ? digits.size() : point);
    // signedFixed(-2.5, 3, 2): fixed gives "2.50" with the point at index 1, so two zeros make
    // "002.50", and the sign makes "-002.50".
    if (whole < wholeDigits) digits.insert(0, static_cast<std::size_t>(wholeDigits - whole), '0');
    return (std::signbit(value) ? "-" : "+") + digits;
}

std::optional<double> parseDouble(std::string_view text) {
    // from_chars takes a minus sign but no plus sign.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Leftover characters, as in "1.5 ", or a value out of range such as "1e999" give nullopt.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace kit::text
