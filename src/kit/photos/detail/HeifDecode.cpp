/*
 * Wraps libheif for three uses: a cheap brand check on the first bytes, decoding the primary image
 * into a QImage, and extracting its Exif item for the metadata readers. libheif is initialised
 * once per process, and contexts, handles and images are held in unique_ptrs with libheif's
 * release functions, so every early return frees them.
 */
#include "kit/photos/detail/HeifDecode.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <string_view>

namespace kit::photos::detail {

bool looksLikeHeif(const std::uint8_t* data, std::size_t size) {
    // Only the major brand at bytes 8..11 of a leading ftyp box is compared; compatible brands
    // later in the box are not looked at.
    if (size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0) return false;
    const std::string_view brand(reinterpret_cast<const char*>(data + 8), 4);
    for (std::string_view known :
         {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif"}) {
        if (brand == known) return true;
    }
    return false;
}

namespace {

void initHeif() {
    // A function-local static runs heif_init exactly once, even when several threads arrive
    // together.
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)initialised;
}

using Context = std::unique_ptr<heif_context, void (*)(heif_context*)>;
using Handle = std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)>;

// The primary image of a context `read` has filled; null when the file has none.
Handle primaryImage(const Context& context, heif_error read) {
    heif_image_handle* raw = nullptr;
    // Any failure leaves raw null, so callers test only the returned handle.
    if (!context || read.code != heif_error_Ok ||
        heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok)
        raw = nullptr;
    return Handle(raw, heif_image_handle_release);
}

Context newContext() {
    return Context(heif_context_alloc(), heif_context_free);
}

}  // namespace

std::optional<QImage> decodeHeif(const std::uint8_t* data, std::size_t size) {
    initHeif();
    const Context context = newContext();
    if (!context) return std::nullopt;
    const Handle handle = primaryImage(
        context, heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr));
    if (!handle) return std::nullopt;
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          nullptr)
            .code != heif_error_Ok) {
        return std::nullopt;
    }
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0) return std::nullopt;
    // The QImage first wraps libheif's plane without owning it; copy() makes a deep copy before
    // image releases the plane on return.
    return QImage(plane, width, height, stride,
                  alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888)
        .copy();
}

std::optional<std::string> heifPrimaryExif(const std::filesystem::path& file) {
    initHeif();
    const Context context = newContext();
    if (!context) return std::nullopt;
    const Handle handle =
        primaryImage(context, heif_context_read_from_file(context.get(), file.c_str(), nullptr));
    if (!handle) return std::nullopt;
    heif_item_id id = 0;
    // Only the first Exif block of the primary image is requested.
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) != 1) {
        return std::nullopt;
    }
    std::string block(heif_image_handle_get_metadata_size(handle.get(), id), '\0');
    if (block.size() < 4 ||
        heif_image_handle_get_metadata(handle.get(), id, block.data()).code != heif_error_Ok) {
        return std::nullopt;
    }
    // A big-endian offset of the TIFF header behind these four bytes comes first.
    std::size_t offset = 0;
    for (int i = 0; i < 4; ++i) offset = (offset << 8) | static_cast<unsigned char>(block[i]);
    // The size check above keeps block.size() - 4 from wrapping. With offset 6 the TIFF data
    // starts at byte 10; an offset landing exactly at the end yields an empty string, which
    // readHeifExif treats as no Exif.
    if (offset > block.size() - 4) return std::nullopt;
    return block.substr(4 + offset);
}

}  // namespace kit::photos::detail
