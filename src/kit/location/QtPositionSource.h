// Qt Positioning behind PositionSource: the desktop's GeoClue service, or an NMEA log replayed at
// the pace of its timestamps. A source lives on the thread that made it, which runs a Qt event
// loop, and calls its handlers there.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/location/PositionSource.h"

namespace kit::location {

// The environment variable naming an NMEA log to replay instead of the system's service.
inline constexpr const char* kNmeaFileVariable = "LUMORA_NMEA_FILE";

// Names of the installed Qt position plugins ("geoclue2", "nmea", ...).
std::vector<std::string> availablePositionSources();

// Replays `file` once; null when the NMEA plugin is missing or the file does not exist.
std::unique_ptr<PositionSource> makeNmeaReplaySource(const std::filesystem::path& file);

// The log named by $LUMORA_NMEA_FILE, else `nmeaFile` (a setting), else the system's default
// source; null when none can be made.
std::unique_ptr<PositionSource> makeSystemPositionSource(
    const std::filesystem::path& nmeaFile = {});

}  // namespace kit::location
