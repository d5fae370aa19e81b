// Recognises a coordinate pair typed into the map search field ("48.8584, 2.2945",
// "-33.8679 151.2153"), so it can be offered before any place. Pure functions; any thread.
#pragma once

#include <optional>
#include <string_view>

#include "kit/maps/Coordinate.h"

// The text split at `separator`, empty pieces dropped, each piece trimmed of spaces and tabs and
// read as a C-locale decimal number; pieces that are no number are skipped. Exactly two numbers
// make latitude and longitude, if they lie within -90…90 and -180…180.
std::optional<kit::maps::Coordinate> coordinateSeparatedBy(std::string_view text, char separator);

// The rule of the search field: split at commas first and, if that gives no coordinate, at
// single spaces. `text` is already trimmed.
std::optional<kit::maps::Coordinate> typedCoordinate(std::string_view text);
