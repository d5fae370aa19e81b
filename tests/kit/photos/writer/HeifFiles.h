// HEIF files for the writer's tests, made and read by libheif's own tools and library, never by
// the writer: heif-enc encodes, libheif decodes. Blocking; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace writer_test {

enum class HeifKind {
    heic,           // heif-enc's HEVC file: meta box before the coded data, Exif and XMP in mdat
    heicThumbnail,  // heif-enc -t: a thumbnail image beside the primary one
    avif,           // heif-enc -A: the same layout around AV1
    heicIdat,       // a heif-enc HEIC rewritten so that its Exif sits in the meta box's idat, with
                    // the meta box moved behind the coded data
};

bool canMakeHeif(HeifKind kind);

// Encodes `jpeg` (its Exif and XMP go along) into `out`.
void makeHeif(const std::filesystem::path& jpeg, const std::filesystem::path& out, HeifKind kind);

// Rewrites a heif-enc HEIC as heicIdat describes.
void moveExifIntoIdat(const std::filesystem::path& file);

// The primary image decoded to interleaved 8-bit RGB.
std::string heifPixels(const std::filesystem::path& file);

// The types of the file's top-level boxes in order; a box whose size says "to the end" is the
// last one.
std::vector<std::string> topLevelBoxes(const std::filesystem::path& file);

// How many Exif blocks libheif finds attached to the primary image.
int primaryExifBlocks(const std::filesystem::path& file);

}  // namespace writer_test
