// Where the compiled map data (gazetteer, basemap) is found at run time: $LUMORA_DATA_DIR, then
// share/lumora beside the executable's folder, then the build tree's data folder.
// Thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kit::maps {

// The path of a data file such as "gazetteer.sqlite", or nothing when no location has it.
std::optional<std::filesystem::path> mapDataFile(std::string_view name);

}  // namespace kit::maps
