/*
 * Classifies a file as image, video, audio or unknown by matching signature bytes at fixed offsets
 * in its first bytes, and uses the extension only where the bytes alone leave the kind open. The
 * path overload reads up to 32 bytes and passes them to the buffer overload. That overload tries
 * the signatures in a fixed order and stops at the first match, filling a Sniffed that otherwise
 * stays unknown with both flags false.
 */
#include "kit/photos/detail/MediaSniff.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace kit::photos::detail {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// True when `magic` sits at offset `at`. The size test comes first, so a short buffer is never
// read past its end, and a size of 0 matches nothing.
bool startsWith(const unsigned char* data, std::size_t size, std::string_view magic,
                std::size_t at = 0) {
    return size >= at + magic.size() && std::memcmp(data + at, magic.data(), magic.size()) == 0;
}

}  // namespace

bool looksLikeJpeg(const unsigned char* head, std::size_t size) {
    return startsWith(head, size, "\xFF\xD8\xFF");
}

Sniffed sniff(const unsigned char* d, std::size_t size, const std::filesystem::path& file) {
    // Lowercased so ".NEF" and ".nef" compare equal. Only the TIFF branch and the QuickTime
    // free/skip case read it.
    const std::string ext = lower(file.extension().string());

    Sniffed s;
    // The branches exclude each other and are tried top to bottom, so a buffer that matches an
    // earlier signature never reaches a later one.
    if (looksLikeJpeg(d, size)) {
        s.type = MediaType::image;
    } else if (startsWith(d, size, "\x89PNG\r\n\x1A\n")) {
        s.type = MediaType::image;
        s.png = true;
    } else if (startsWith(d, size, std::string_view("II*\0", 4)) ||
               startsWith(d, size, std::string_view("MM\0*", 4))) {
        s.type = MediaType::image;
        // Many RAW formats share the TIFF header, so only the extension separates them. A .tif
        // file stays a plain image with raw false.
        s.raw = ext == ".cr2" || ext == ".nef" || ext == ".arw" || ext == ".dng" || ext == ".nrw" ||
                ext == ".pef" || ext == ".srw" || ext == ".erf";
    } else if (startsWith(d, size, "IIRO") || startsWith(d, size, "IIRS") ||
               startsWith(d, size, "MMOR") || startsWith(d, size, "IIU") ||
               startsWith(d, size, "FUJIFILMCCD-RAW") || startsWith(d, size, "FOVb") ||
               startsWith(d, size, std::string_view("\0MRM", 4)) ||
               startsWith(d, size, "HEAPCCDR", 6)) {
        // Olympus, Panasonic, Fujifilm, Sigma, Minolta and early Canon raw
        s.type = MediaType::image;
        s.raw = true;
    } else if (startsWith(d, size, "GIF87a") || startsWith(d, size, "GIF89a") ||
               (startsWith(d, size, "BM") && size >= 26 && d[14] >= 12 && d[15] == 0 &&
                d[16] == 0 && d[17] == 0)) {
        s.type = MediaType::image;  // the BMP check wants a plausible header size after "BM"
    } else if (startsWith(d, size, "RIFF") && startsWith(d, size, "AVI ", 8)) {
        s.type = MediaType::video;
    } else if (startsWith(d, size, "\x1A\x45\xDF\xA3")) {
        s.type = MediaType::video;  // Matroska and WebM
    } else if (startsWith(d, size, "moov", 4) || startsWith(d, size, "mdat", 4) ||
               startsWith(d, size, "wide", 4) || startsWith(d, size, "pnot", 4) ||
               ((startsWith(d, size, "free", 4) || startsWith(d, size, "skip", 4)) &&
                (ext == ".mov" || ext == ".qt"))) {
        // Free and skip atoms count as video only with a .mov or .qt extension; the other four
        // atom names need no extension.
        s.type = MediaType::video;  // QuickTime movies from before the file-type box
    } else if (startsWith(d, size, "RIFF") && startsWith(d, size, "WEBP", 8)) {
        s.type = MediaType::image;
    } else if (startsWith(d, size, "RIFF") && startsWith(d, size, "WAVE", 8)) {
        s.type = MediaType::audio;
    } else if (startsWith(d, size, "ftyp", 4)) {
        const std::string brand(reinterpret_cast<const char*>(d + 8),
                                std::min<std::size_t>(4, size - 8));
        if (brand == "heic" || brand == "heix" || brand == "hevc" || brand == "hevx" ||
            brand == "heim" || brand == "heis" || brand == "mif1" || brand == "msf1" ||
            brand == "avif") {
            s.type = MediaType::image;
        } else if (brand == "crx ") {
            s.type = MediaType::image;
            s.raw = true;
        } else if (brand == "M4A " || brand == "M4B " || brand == "M4P ") {
            s.type = MediaType::audio;
        } else {
            s.type = MediaType::video;
        }
    } else if (startsWith(d, size, "fLaC") || startsWith(d, size, "OggS") ||
               startsWith(d, size, "ID3") || (size >= 2 && d[0] == 0xFF && (d[1] & 0xE0) == 0xE0)) {
        // The last test accepts a bare MPEG audio frame sync: a first byte of 0xFF and the top
        // three bits of the second byte set.
        s.type = MediaType::audio;
    }
    return s;
}

Sniffed sniff(const std::filesystem::path& file) {
    std::array<unsigned char, 32> head{};
    std::size_t size = 0;
    // A file that cannot be opened reads as unknown rather than raising an error.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    // A single read, which may return fewer than 32 bytes. A failed read (n < 0) leaves size at 0,
    // so every test fails and the result is unknown.
    const ssize_t n = ::read(fd, head.data(), head.size());
    ::close(fd);
    if (n > 0) size = static_cast<std::size_t>(n);
    return sniff(head.data(), size, file);
}

}  // namespace kit::photos::detail
