/*
 * Builds and inspects HEIF files for the tests without going through the writer. heif-enc runs as
 * a child process to make them, and libheif decodes them and counts their Exif blocks. A small
 * big-endian box walker can also rewrite heif-enc's output so the Exif item lives in the meta
 * box's idat. That rewrite depends on the exact box layout heif-enc writes and throws
 * std::runtime_error at the first difference. Each libheif use starts with heif_init, and contexts
 * are freed by the unique_ptr's deleter.
 */
#include "HeifFiles.h"

#include <libheif/heif.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "Tools.h"

namespace writer_test {

namespace fs = std::filesystem;

namespace {

std::uint32_t u32At(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Big-endian: bytes 00 00 01 2C give 300. at() throws instead of reading past the end.
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | std::uint8_t(bytes.at(at + i));
    return value;
}

std::uint16_t u16At(const std::string& bytes, std::size_t at) {
    return std::uint16_t((std::uint8_t(bytes.at(at)) << 8) | std::uint8_t(bytes.at(at + 1)));
}

void put(std::string& out, std::uint64_t value, int bytes) {
    // Writes the low `bytes` bytes big-endian and drops higher bits, so put(out, 0x1234, 2)
    // appends 0x12 then 0x34.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

std::string box(const char* type, const std::string& body) {
    std::string out;
    // The size counts the 8-byte header, so a 3-byte body gives 11.
    put(out, body.size() + 8, 4);
    out += type;
    return out + body;
}

struct Span {
    std::string type;
    std::size_t start = 0;
    std::size_t size = 0;
};

// Boxes with 32-bit sizes in [start, end): all heif-enc writes.
std::vector<Span> spans(const std::string& bytes, std::size_t start, std::size_t end) {
    std::vector<Span> out;
    while (start < end) {
        const std::size_t size = u32At(bytes, start);
        // A size under 8 would never advance, and one past `end` would leave the range, so both
        // stop the walk.
        if (size < 8 || start + size > end) throw std::runtime_error("unexpected box layout");
        out.push_back({bytes.substr(start + 4, 4), start, size});
        start += size;
    }
    return out;
}

// Moves the Exif item of a heif-enc file into idat: version 1 item locations, the Exif bytes
// cleared in mdat, the meta box behind mdat and a free box where it was, so that the offsets
// of the coded data stay as they are.
std::string exifIntoIdat(const std::string& bytes) {
    const auto top = spans(bytes, 0, bytes.size());
    // The code requires meta second and mdat third among exactly three top-level boxes.
    if (top.size() != 3 || top[1].type != "meta" || top[2].type != "mdat") {
        throw std::runtime_error("not heif-enc's layout");
    }
    const Span meta = top[1];
    // The children start 12 bytes in, after the size, type, version and flags of the meta box.
    const auto children = spans(bytes, meta.start + 12, meta.start + meta.size);
    std::uint32_t exifId = 0;
    for (const auto& child : children) {
        if (child.type != "iinf") continue;
        // The entries start after iinf's 12-byte header and its 16-bit entry count. In each entry
        // the 16-bit item id sits at +12 and the item type at +16.
        for (const auto& entry : spans(bytes, child.start + 14, child.start + child.size)) {
            if (bytes.substr(entry.start + 16, 4) == "Exif")
                exifId = u16At(bytes, entry.start + 12);
        }
    }
    // An id of 0 means no entry had the Exif type.
    if (exifId == 0) throw std::runtime_error("no Exif item");
    std::string out = bytes;
    std::string idat;
    // The body starts with meta's version and flags, kept as they were.
    std::string metaBody = bytes.substr(meta.start + 8, 4);
    for (const auto& child : children) {
        if (child.type != "iloc") {
            metaBody += bytes.substr(child.start, child.size);
            continue;
        }
        std::size_t at = child.start + 12;
        // The check requires version 0 and the exact field sizes the fixed-width reads below rely
        // on: 16-bit id and data reference, 32-bit base offset, 16-bit extent count, and 32-bit
        // extent offset and length.
        if (bytes[child.start + 8] != 0 || std::uint8_t(bytes[at]) != 0x44 ||
            bytes[at + 1] != 0x40) {
            throw std::runtime_error("item locations not as heif-enc writes them");
        }
        const std::uint16_t count = u16At(bytes, at + 2);
        at += 4;
        std::string iloc;
        // Version 1 with flags 0. This version adds a 16-bit construction method per item, written
        // after the id.
        put(iloc, 0x01000000, 4);
        // The field-size bytes and item count are copied unchanged.
        iloc += bytes.substr(child.start + 12, 4);
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::uint16_t id = u16At(bytes, at);
            const std::uint32_t base = u32At(bytes, at + 4);
            const std::uint16_t extents = u16At(bytes, at + 8);
            at += 10;
            put(iloc, id, 2);
            // Method 1 points the Exif item at idat. There its extent offsets count from idat's
            // start, so its base offset becomes 0.
            put(iloc, id == exifId ? 1 : 0, 2);
            put(iloc, 0, 2);
            put(iloc, id == exifId ? 0 : base, 4);
            put(iloc, extents, 2);
            for (std::uint16_t e = 0; e < extents; ++e) {
                const std::uint32_t offset = u32At(bytes, at);
                const std::uint32_t length = u32At(bytes, at + 4);
                at += 8;
                if (id == exifId) {
                    // Each Exif extent's offset becomes its position in the growing idat. For
                    // example, a second extent after a 100-byte first one gets offset 100.
                    put(iloc, idat.size(), 4);
                    idat += bytes.substr(base + offset, length);
                    // The Exif bytes are zeroed but keep their length, so mdat and every offset
                    // into it stay where they were.
                    out.replace(base + offset, length, std::string(length, '\0'));
                } else {
                    put(iloc, offset, 4);
                }
                put(iloc, length, 4);
            }
        }
        metaBody += box("iloc", iloc);
    }
    metaBody += box("idat", idat);
    std::string freeBox;
    // A free box of meta's exact size keeps mdat at the same file offset, so the other items'
    // absolute offsets still hold.
    put(freeBox, meta.size, 4);
    freeBox += "free";
    freeBox += std::string(meta.size - 8, '\0');
    out.replace(meta.start, meta.size, freeBox);
    // The new meta box is appended after mdat, which matches the layout heicIdat describes.
    return out + box("meta", metaBody);
}

using Context = std::unique_ptr<heif_context, void (*)(heif_context*)>;

Context open(const fs::path& file) {
    heif_init(nullptr);
    Context context(heif_context_alloc(), heif_context_free);
    // The context is freed on this throw as well, through its deleter.
    if (heif_context_read_from_file(context.get(), file.c_str(), nullptr).code != heif_error_Ok) {
        throw std::runtime_error("libheif cannot read " + file.string());
    }
    return context;
}

}  // namespace

bool canMakeHeif(HeifKind kind) {
    heif_init(nullptr);
    // Both the encoder in the linked libheif and heif-enc on the PATH are needed.
    return heif_have_encoder_for_format(kind == HeifKind::avif ? heif_compression_AV1
                                                               : heif_compression_HEVC) != 0 &&
           run({"sh", "-c", "command -v heif-enc"}).exitCode == 0;
}

void makeHeif(const fs::path& jpeg, const fs::path& out, HeifKind kind) {
    std::vector<std::string> argv = {"heif-enc", "-q", "60", "-o", out.string(), jpeg.string()};
    // Each option is inserted after the program name.
    if (kind == HeifKind::avif) argv.insert(argv.begin() + 1, "-A");
    if (kind == HeifKind::heicThumbnail) argv.insert(argv.begin() + 1, {"-t", "32"});
    if (run(argv).exitCode != 0) throw std::runtime_error("heif-enc cannot make " + out.string());
    // The rewrite runs on heif-enc's finished file.
    if (kind == HeifKind::heicIdat) moveExifIntoIdat(out);
}

void moveExifIntoIdat(const fs::path& file) {
    const std::string rewritten = exifIntoIdat(bytesOf(file));
    std::ofstream(file, std::ios::binary) << rewritten;
}

std::string heifPixels(const fs::path& file) {
    const Context context = open(file);
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok) {
        throw std::runtime_error("no primary image in " + file.string());
    }
    heif_image* image = nullptr;
    const heif_error decoded = heif_decode_image(handle, &image, heif_colorspace_RGB,
                                                 heif_chroma_interleaved_RGB, nullptr);
    // The handle is released before the decode result is checked, so it is not leaked on the
    // throw.
    heif_image_handle_release(handle);
    if (decoded.code != heif_error_Ok) throw std::runtime_error("cannot decode " + file.string());
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    std::string pixels;
    for (int y = 0; y < height; ++y) {
        // Only width × 3 bytes of each row are copied, leaving out any stride padding, so equal
        // images compare equal whatever stride libheif used.
        pixels.append(reinterpret_cast<const char*>(plane + std::size_t(y) * std::size_t(stride)),
                      std::size_t(width) * 3);
    }
    heif_image_release(image);
    return pixels;
}

std::vector<std::string> topLevelBoxes(const fs::path& file) {
    const std::string bytes = bytesOf(file);
    std::vector<std::string> types;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        std::uint64_t size = u32At(bytes, at);
        // A size of 1 means a 64-bit size follows the type, in bytes 8 to 16.
        if (size == 1) size = (std::uint64_t(u32At(bytes, at + 8)) << 32) | u32At(bytes, at + 12);
        // A size of 0 runs the box to the end of the file.
        if (size == 0) size = bytes.size() - at;
        types.push_back(bytes.substr(at + 4, 4));
        // The type is still recorded, but a size under 8 would not advance, so the walk stops.
        if (size < 8) break;
        at += size;
    }
    return types;
}

int primaryExifBlocks(const fs::path& file) {
    const Context context = open(file);
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok) {
        // -1 tells a file without a primary image apart from one with no Exif blocks.
        return -1;
    }
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, "Exif");
    heif_image_handle_release(handle);
    return count;
}

}  // namespace writer_test
