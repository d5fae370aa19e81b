/*
 * Probes one file for the index. Its media type is sniffed from content. Images take the JPEG fast
 * path when possible; otherwise Exiv2 is used, falling back to libheif's EXIF reader for HEIF.
 * Videos are read by the container reader.
 */
#include "kit/photos/detail/MediaProbe.h"

#include "kit/photos/detail/ContainerProbe.h"
#include "kit/photos/detail/ExivMetadata.h"
#include "kit/photos/detail/HeifDecode.h"
#include "kit/photos/detail/JpegReader.h"

namespace kit::photos::detail {

ProbeResult probe(const std::filesystem::path& file, const std::filesystem::path& sidecar) {
    ProbeResult result;
    FileHead head(file);
    result.kind = sniff(head.data(), head.size(), file);
    if (result.kind.type == MediaType::image) {
        if (!looksLikeJpeg(head.data(), head.size()) || !readJpegHead(head, result)) {
            // Exiv2 misses the Exif of some HEIF layouts (in idat, beside a thumbnail).
            if (!readImageMetadata(file, result) && looksLikeHeif(head.data(), head.size())) {
                readHeifExif(file, result);
            }
        }
    } else if (result.kind.type == MediaType::video) {
        readContainer(file, result);
    }
    // The sidecar is read last so that its values override the file's. Unrecognised files skip it.
    if (result.kind.type != MediaType::unknown) readSidecar(sidecar, result);
    return result;
}

}  // namespace kit::photos::detail
