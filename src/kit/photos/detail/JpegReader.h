// The first bytes of a file, read on demand, and a JPEG's date and location straight from its
// first EXIF and XMP segments. One thread per FileHead; the functions are pure.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "kit/photos/detail/MediaProbe.h"

namespace kit::photos::detail {

// The first bytes of a file, and more on demand.
class FileHead {
public:
    explicit FileHead(const std::filesystem::path& file);
    // Bytes already in memory: the whole file.
    FileHead(const unsigned char* data, std::size_t size);
    ~FileHead();
    FileHead(const FileHead&) = delete;
    FileHead& operator=(const FileHead&) = delete;

    const unsigned char* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

    // Reads on until `end` bytes are in, or the file ends first.
    bool reach(std::size_t end);

private:
    // Holds the EXIF segment (at most 64 KiB) and the XMP after it in files from cameras and
    // phones.
    static constexpr std::size_t kFirstRead = 96 * 1024;

    int fd_;
    bool eof_ = false;
    std::vector<unsigned char> bytes_;
};

// A JPEG's EXIF and XMP from the first APP1 segment of each kind, as Exiv2 picks them; the XMP
// packet is parsed only when it can say something EXIF did not. False when the segments are
// unusual and the caller should ask Exiv2; `result` may then hold part of what was read.
bool readJpegHead(FileHead& head, ProbeResult& result);

}  // namespace kit::photos::detail
