/*
 * Opens HEIF bytes in memory with libheif, walks every top-level image and every metadata block
 * attached to it, and decodes Exif blocks with Exiv2's ExifParser and XMP packets with its
 * XmpParser before asking hasLocation. Once libheif accepts the bytes, any later failure, whether
 * an image handle, a block read or a parse, answers true, so false comes only when every Exif and
 * XMP block decoded without a coordinate.
 */
#include "kit/photos/writer/detail/HeifMetadata.h"

#include <libheif/heif.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/photos/writer/detail/ExivEdit.h"

namespace kit::photos::detail {
namespace {

// An Exif block starts with the big-endian offset of the TIFF header behind those four bytes.
bool exifBlockHasLocation(const std::vector<std::uint8_t>& block) {
    // A block too short for its offset, or with an offset past its end, cannot be decoded and
    // counts as holding a location.
    if (block.size() < 4) return true;
    const std::size_t offset = (std::size_t(block[0]) << 24) | (std::size_t(block[1]) << 16) |
                               (std::size_t(block[2]) << 8) | std::size_t(block[3]);
    if (offset > block.size() - 4) return true;
    // For a 10-byte block with offset 0 the TIFF header starts at byte 4 and spans 6 bytes.
    const std::uint8_t* tiff = block.data() + 4 + offset;
    const std::size_t size = block.size() - 4 - offset;
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, tiff, static_cast<std::uint32_t>(size));
        return hasLocation(exif);
    } catch (const Exiv2::AnyError&) {
        return true;
    }
}

bool xmpBlockHasLocation(const std::vector<std::uint8_t>& block) {
    Exiv2::XmpData xmp;
    const std::string packet(block.begin(), block.end());
    try {
        // A nonzero return from decode is a parse failure, treated like a thrown one.
        if (Exiv2::XmpParser::decode(xmp, packet) != 0) return true;
    } catch (const Exiv2::AnyError&) {
        return true;
    }
    return hasLocation(xmp);
}

bool imageHasLocation(heif_image_handle* image) {
    const int count = heif_image_handle_get_number_of_metadata_blocks(image, nullptr);
    // A negative count becomes an empty list instead of a huge allocation.
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count > 0 ? count : 0));
    if (!ids.empty()) {
        heif_image_handle_get_list_of_metadata_block_IDs(image, nullptr, ids.data(), count);
    }
    for (const heif_item_id id : ids) {
        std::vector<std::uint8_t> block(heif_image_handle_get_metadata_size(image, id));
        if (heif_image_handle_get_metadata(image, id, block.data()).code != heif_error_Ok) {
            return true;
        }
        const char* type = heif_image_handle_get_metadata_type(image, id);
        const char* contentType = heif_image_handle_get_metadata_content_type(image, id);
        // Exif is recognised by item type, XMP by content type; blocks of any other kind are
        // skipped.
        if (type && std::strcmp(type, "Exif") == 0) {
            if (exifBlockHasLocation(block)) return true;
        } else if (contentType && std::strcmp(contentType, "application/rdf+xml") == 0) {
            if (xmpBlockHasLocation(block)) return true;
        }
    }
    return false;
}

}  // namespace

std::optional<bool> heifCarriesLocation(const std::string& bytes) {
    // libheif is initialised once per process; the function-local static makes that first call
    // thread-safe.
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)initialised;
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                   heif_context_free);
    // The context reads `bytes` without copying, so it must not outlive them; the unique_ptr frees
    // it on every return.
    if (!context || heif_context_read_from_memory_without_copy(context.get(), bytes.data(),
                                                               bytes.size(), nullptr)
                            .code != heif_error_Ok) {
        return std::nullopt;
    }
    const int count = heif_context_get_number_of_top_level_images(context.get());
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count > 0 ? count : 0));
    if (!ids.empty()) {
        heif_context_get_list_of_top_level_image_IDs(context.get(), ids.data(), count);
    }
    for (const heif_item_id id : ids) {
        heif_image_handle* image = nullptr;
        if (heif_context_get_image_handle(context.get(), id, &image).code != heif_error_Ok) {
            return true;
        }
        const bool found = imageHasLocation(image);
        heif_image_handle_release(image);
        if (found) return true;
    }
    return false;
}

}  // namespace kit::photos::detail
