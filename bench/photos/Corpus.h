// Synthetic camera photos for the photo benchmarks: large JPEGs with sensor-like noise and the
// metadata a camera and a photo manager leave behind (EXIF with GPS and a thumbnail, XMP, IPTC).
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace lumora::bench {

struct CorpusPhotoOptions {
    int width = 4000;
    int height = 3000;
    int quality = 92;
    // The EXIF thumbnail. Cameras embed anything from 160x120 to 640x480 and more; a large one is
    // compressed harder so it still fits the EXIF segment's 64 KiB.
    int previewWidth = 160;
    int previewHeight = 120;
    // Decides the picture and which optional metadata it carries, so a seed always makes the
    // same file.
    std::uint32_t seed = 1;
};

// Writes one photo; throws std::runtime_error on failure.
void writeCorpusPhoto(const std::filesystem::path& file, const CorpusPhotoOptions& options);

// Writes DIR/photo-0001.jpg ... photo-COUNT.jpg on `threads` threads, seeded by their numbers
// and shaped by `shape`, each under a hidden name first; photos already there are kept. Reports
// failures on standard error, prefixed with `program`, and returns whether every photo is there.
bool writeCorpus(const std::filesystem::path& dir, int count, int threads,
                 const CorpusPhotoOptions& shape, const std::string& program);

}  // namespace lumora::bench
