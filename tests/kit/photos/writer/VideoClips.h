// Videos for the writer's tests, made with ffmpeg and, where ffmpeg has no option for it, with
// boxes put together here; and what ffmpeg and exiftool read in them. Blocking; any thread.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "kit/photos/writer/MetadataWriter.h"

namespace writer_test {

// A clip as editors and phones leave them: picture and sound, two chapters (and their text
// track), a timecode track, a cover picture where the container keeps one (MP4), and its movie
// box ahead of the media data.
void makeRichClip(const std::filesystem::path& file);

// A clip with a GPS telemetry track: Google camera motion metadata ("camm") whose samples log
// `point`, its bytes in a media data box of their own after the movie box.
void makeGpsTelemetryClip(const std::filesystem::path& file, kit::photos::GeoPoint point);

// A clip with an Apple timed metadata track ("mebx") whose samples give `key` the text `value`.
void makeTimedMetadataClip(const std::filesystem::path& file, const std::string& key,
                           const std::string& value);

// A clip as Novatek-based dashcams write them: a "gps " box in the movie box lists a GPS block
// ("freeGPS " and an NMEA sentence with `point`) that lies among the media data.
void makeDashcamClip(const std::filesystem::path& file, kit::photos::GeoPoint point);

// The first 12 bytes of the block a dashcam clip's "gps " box points to ("....freeGPS " when it
// points right); empty when it points past the end.
std::string dashcamBlockAtListedOffset(const std::filesystem::path& file);

// A two-second clip of picture and sound in fragments, laid out as ffmpeg's `-movflags layout`.
void makeFragmentedClip(const std::filesystem::path& file, const std::string& layout);

// How many fragments the random access index ("tfra") lists, or -1 when one of its offsets does
// not point at a fragment.
int fragmentIndexEntries(const std::filesystem::path& file);

// The bytes of one coordinate as a "camm" sample holds it (a little-endian double).
std::string cammCoordinateBytes(double value);

// One "INDEX,TYPE,SHA256=..." line per stream, over every packet (ffmpeg's stream hash).
std::string streamHashes(const std::filesystem::path& file);

// ffprobe's streams (type and codec tag each) and chapters.
nlohmann::json streamsAndChapters(const std::filesystem::path& file);

// `exiftool -ee -G3 -a -u -n`: every tag, those of timed metadata and telemetry too.
nlohmann::json embeddedTagsOf(const std::filesystem::path& file);

}  // namespace writer_test
