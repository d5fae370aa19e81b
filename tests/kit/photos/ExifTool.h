// Runs exiftool as an independent reader of the files the library writes. Blocking; any thread.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

namespace kit::photos::testing {

// `exiftool -j -n -G` of one file; null when exiftool is missing or fails.
nlohmann::json exifToolTags(const std::filesystem::path& file);

}  // namespace kit::photos::testing
