// Small real photo files for the app's photo-library and editing tests, and the local wall-clock
// times they are dated by. Blocking file I/O; any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace photo_files {

// The instant of a local wall-clock time in the device's time zone.
std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour = 12,
                                                int minute = 0, int second = 0);

// A picture of one colour in the format Qt names ("JPEG", "JPG", "PNG"), its folders created.
// With `modified`, the file's modification time, which dates a photo without EXIF.
// False when Qt cannot write it.
bool writePhoto(const std::filesystem::path& file, const char* format, int width, int height,
                std::optional<std::chrono::system_clock::time_point> modified = std::nullopt);

}  // namespace photo_files
