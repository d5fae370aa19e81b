/*
 * Splits the text at a separator, keeps the pieces that read as numbers, and accepts exactly two
 * in range as latitude and longitude. typedCoordinate tries commas before spaces.
 */
#include "lumora/Scenes/Location/Map/MapSearch/TypedCoordinate.h"

#include <cmath>
#include <vector>

#include "kit/text/Numbers.h"

namespace {

bool isSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view piece) {
    while (!piece.empty() && isSpaceOrTab(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && isSpaceOrTab(piece.back())) piece.remove_suffix(1);
    return piece;
}

}  // namespace

std::optional<kit::maps::Coordinate> coordinateSeparatedBy(std::string_view text, char separator) {
    std::vector<double> numbers;
    while (!text.empty()) {
        const auto end = text.find(separator);
        const auto piece = trimmed(text.substr(0, end));
        if (const auto number = kit::text::parseDouble(piece)) numbers.push_back(*number);
        // A trailing separator, as in "1,2,", empties the text and ends the loop without reading
        // another piece.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    // Three numbers, such as "1, 2, 3", fail just like a single one.
    if (numbers.size() != 2) return std::nullopt;
    const kit::maps::Coordinate coordinate{numbers[0], numbers[1]};
    // Written so that NaN fails as well.
    if (!(std::fabs(coordinate.latitude) <= 90) || !(std::fabs(coordinate.longitude) <= 180)) {
        return std::nullopt;
    }
    return coordinate;
}

std::optional<kit::maps::Coordinate> typedCoordinate(std::string_view text) {
    if (auto coordinate = coordinateSeparatedBy(text, ',')) return coordinate;
    // Text such as "48.8 2.29" is one unreadable piece in the comma pass, so the space pass is the
    // one that reads it.
    return coordinateSeparatedBy(text, ' ');
}
