// Writes location and capture date into photo and video files, and saves copies without location.
// Every call blocks on file I/O; calls on different files may run on any threads at the same time.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "kit/photos/GeoPoint.h"

namespace kit::photos {

inline constexpr const char* kWriteErrorDomain = "LumoraWriterErrorDomain";

enum class WriteErrorCode : std::int64_t {
    notFound = 1,
    unsupportedFormat = 2,
    corruptFile = 3,
    ioFailure = 4,
    // The file carries a location inside that cannot be removed from a copy.
    locationNotRemovable = 5,
    invalidArgument = 6,
    // Another program changed, moved or removed the file while it was being edited; its
    // version stays.
    changedMeanwhile = 7,
    // The file has several names (hard links): replacing it under one would leave the others
    // with the old version.
    hardLinked = 8,
};

struct WriteError {
    std::string domain;
    std::int64_t code = 0;
    std::string localizedDescription;

    friend bool operator==(const WriteError&, const WriteError&) = default;
};

struct Written {
    friend bool operator==(const Written&, const Written&) = default;
};

template <class T>
using WriteResult = std::variant<T, WriteError>;

// Where a file's metadata goes.
enum class WriteTarget { unsupported, inPlace, sidecar, video };

// Decided by the file name's extension and, for images written in place, by the content.
WriteTarget writeTargetFor(const std::filesystem::path& file);

// Why edits of `file` go to a sidecar (a RAW file, or a HEIF layout that cannot be rewritten
// safely); empty when they go into the file or the format takes none.
std::string sidecarReason(const std::filesystem::path& file);

// "photo.cr2" -> "photo.cr2.xmp": the sidecar that carries edits of files written by sidecar.
std::filesystem::path sidecarPathFor(const std::filesystem::path& file);

// Replaces every coordinate of the file (EXIF GPS and any XMP GPS; for video the location
// metadata) with `location`, or removes them all for std::nullopt.
WriteResult<Written> setLocation(const std::filesystem::path& file,
                                 std::optional<GeoPoint> location);

// Sets the capture date as the local wall time at `utcOffset`, with that offset where the format
// stores one (EXIF OffsetTime*, XMP dates); video stores the instant in UTC.
WriteResult<Written> setCreationDate(const std::filesystem::path& file,
                                     std::chrono::system_clock::time_point date,
                                     std::chrono::minutes utcOffset);

// Writes "NAME (no location).EXT" beside the original ("NAME (no location 2).EXT", ... when
// taken) with no coordinate left anywhere in it, and returns its path. The original is untouched.
WriteResult<std::filesystem::path> copyWithoutLocation(const std::filesystem::path& file);

}  // namespace kit::photos
