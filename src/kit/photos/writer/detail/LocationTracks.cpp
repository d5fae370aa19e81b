#include "kit/photos/writer/detail/LocationTracks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "kit/photos/writer/detail/MovieMetadata.h"
#include "kit/photos/writer/detail/PendingFile.h"

namespace kit::photos::detail {

using mp4::Box;
using mp4::fourCC;

namespace {

WriteError notRemovable(const std::string& why) {
    return makeError(WriteErrorCode::locationNotRemovable,
                     "the video carries a location that cannot be removed: " + why);
}

// Boxes that hold nothing but positions, wherever they appear in metadata.
bool isPositionBox(mp4::FourCC type) {
    switch (type) {
        case fourCC("\xa9xyz"):
        case fourCC("loci"):
        case fourCC("LOCI"):
        case fourCC("gps "):
        case fourCC("GPS "):
        case fourCC("gps0"):
        case fourCC("CMT4"):  // Canon's GPS directory
            return true;
        default:
            return false;
    }
}

// Sample formats of telemetry tracks that log positions among other readings, in binary
// records no word search would find: GoPro, Google street view cameras, Sony, Canon, DJI
// drones, Parrot drones, GM cars, Rove dashcams.
bool isTelemetryFormat(mp4::FourCC format) {
    switch (format) {
        case fourCC("gpmd"):
        case fourCC("camm"):
        case fourCC("rtmd"):
        case fourCC("CTMD"):
        case fourCC("djmd"):
        case fourCC("dbgi"):
        case fourCC("mett"):
        case fourCC("marl"):
        case fourCC("RVMI"):
            return true;
        default:
            return false;
    }
}

// Words that show positions in samples of formats this file does not know: NMEA sentences, GPS
// labels and location keys. Case sensitive, as binary samples would match short words too often
// otherwise.
bool samplesMentionLocation(std::string_view bytes) {
    for (const char* word : {"GPS", "gps", "Latitude", "latitude", "LATITUDE", "ISO6709",
                             "location", "Location", "$GPRMC", "$GNRMC", "$GPGGA", "$GNGGA"}) {
        if (bytes.find(word) != std::string_view::npos) return true;
    }
    return false;
}

template <class Predicate>
bool rangesMatch(int fd, const std::vector<ByteRange>& ranges, Predicate matches) {
    std::string buffer;
    for (const auto& range : ranges) {
        // Samples are read a block at a time, each block overlapping the last by a word's length.
        constexpr std::uint64_t kBlock = 1 << 20;
        constexpr std::uint64_t kOverlap = 16;
        for (std::uint64_t at = range.begin; at < range.end;) {
            const std::uint64_t length = std::min(kBlock, range.end - at);
            buffer.resize(static_cast<std::size_t>(length));
            const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return true;  // unreadable bytes may hold anything
            if (matches(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
                return true;
            }
            if (at + std::uint64_t(n) >= range.end) break;
            at += std::max<std::uint64_t>(1, std::uint64_t(n) > kOverlap ? n - kOverlap : n);
        }
    }
    return false;
}

std::uint32_t formatOf(const Box* sampleDescriptions) {
    if (!sampleDescriptions) return 0;
    mp4::Reader in{sampleDescriptions->body};
    in.take(8);  // version, flags, count
    in.u32();    // entry size
    const std::uint32_t format = in.u32();
    return in.ok ? format : 0;
}

// Metadata in a user data or meta box: position boxes go, and so do boxes, list items and
// values that name a location. A cover picture is not searched: words would turn up in its
// compressed bytes by chance.
void stripMetadata(Box& holder) {
    if (!holder.container) return;
    std::erase_if(holder.children, [](const Box& box) {
        if (isPositionBox(box.type)) return true;
        if (box.container) return false;
        if (box.type == fourCC("hdlr") || box.type == fourCC("keys")) return false;
        return mentionsLocation(box.body);
    });
    for (auto& box : holder.children) {
        if (box.type == fourCC("ilst") && box.container) {
            std::erase_if(box.children, [](const Box& item) {
                return isPositionBox(item.type) ||
                       (item.type != fourCC("covr") &&
                        mentionsLocation(item.container ? mp4::serialize(item) : item.body));
            });
        } else if (box.container) {
            stripMetadata(box);
        }
    }
}

bool isMetadataHolder(mp4::FourCC type) {
    return type == fourCC("udta") || type == fourCC("meta");
}

// Novatek dashcams list their GPS blocks, which lie among the media data, in a "gps " box:
// version, count, then each block's offset and size. Only entries that lead to a "freeGPS "
// block count: other cameras fill a box of that name with a log of their own, which goes with
// the box.
std::vector<ByteRange> listedBlocks(const Box& box, int fd, std::uint64_t fileSize) {
    mp4::Reader in{box.body};
    in.u32();
    const std::uint32_t count = in.u32();
    std::vector<ByteRange> blocks;
    if (!in.ok || count > in.left() / 8) return blocks;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t offset = in.u32();
        const std::uint64_t size = in.u32();
        char head[12];
        if (size < sizeof head || offset + size > fileSize ||
            ::pread(fd, head, sizeof head, static_cast<off_t>(offset)) != sizeof head ||
            std::string_view(head + 4, 8) != "freeGPS ") {
            continue;
        }
        blocks.push_back({offset, offset + size});
    }
    return blocks;
}

// Decides whether a track carries positions; its sample bytes are read only for formats that
// say nothing of their content. Nullopt when those samples lie in fragments, unread.
std::optional<bool> tracksPositions(const Box& track, int fd, bool fragmented) {
    const Box* media = track.child(fourCC("mdia"));
    const Box* handler = media ? media->child(fourCC("hdlr")) : nullptr;
    const Box* table = track.find({fourCC("mdia"), fourCC("minf"), fourCC("stbl")});
    const Box* descriptions = table ? table->child(fourCC("stsd")) : nullptr;
    std::uint32_t handlerType = 0;
    if (handler) {
        mp4::Reader in{handler->body};
        in.take(8);
        handlerType = in.u32();
    }
    // Pictures, sound and timecode hold no positions this writer could take out.
    if (handlerType == fourCC("vide") || handlerType == fourCC("soun") ||
        handlerType == fourCC("tmcd")) {
        return false;
    }
    if (handlerType == fourCC("camm") || isTelemetryFormat(formatOf(descriptions))) return true;
    if ((descriptions && mentionsLocation(descriptions->body)) ||
        (handler && handler->body.size() > 24 && mentionsLocation(handler->body.substr(24)))) {
        return true;
    }
    if (fragmented) return std::nullopt;
    if (!table) return false;
    const auto ranges = sampleRanges(*table);
    // Samples that cannot be found cannot be checked either.
    if (!ranges) return true;
    return rangesMatch(fd, *ranges, samplesMentionLocation);
}

}  // namespace

bool rangeMentionsLocation(int fd, ByteRange range) {
    return rangesMatch(fd, {range}, [](std::string_view bytes) { return mentionsLocation(bytes); });
}

std::optional<WriteError> stripLocationTracks(Box& moov, int fd, std::uint64_t fileSize,
                                              bool fragmented, std::vector<ByteRange>& toZero) {
    for (auto& box : moov.children) {
        if (box.type == fourCC("trak")) {
            for (auto& inner : box.children) {
                if (isMetadataHolder(inner.type)) stripMetadata(inner);
            }
        } else if (isMetadataHolder(box.type)) {
            stripMetadata(box);
        }
    }

    std::vector<Box> kept;
    for (auto& box : moov.children) {
        if (box.type == fourCC("gps ")) {
            const auto blocks = listedBlocks(box, fd, fileSize);
            toZero.insert(toZero.end(), blocks.begin(), blocks.end());
            continue;
        }
        const auto positions =
            box.type == fourCC("trak") ? tracksPositions(box, fd, fragmented) : false;
        // Fragments hold the samples of every track; taking one out would rewrite them all.
        if (fragmented && positions != false) {
            return notRemovable("a fragmented video's track may log positions");
        }
        if (positions == true) {
            const Box* table = box.find({fourCC("mdia"), fourCC("minf"), fourCC("stbl")});
            const auto ranges = table ? sampleRanges(*table) : std::nullopt;
            if (!ranges) return notRemovable("the samples of a location track cannot be found");
            for (const auto& range : *ranges) {
                if (range.end > fileSize) return notRemovable("a location track overruns the file");
            }
            toZero.insert(toZero.end(), ranges->begin(), ranges->end());
            continue;
        }
        const bool structural = box.type == fourCC("trak") || box.type == fourCC("mvhd") ||
                                box.type == fourCC("iods") || box.type == fourCC("mvex") ||
                                isMetadataHolder(box.type);
        if (!structural && !box.container &&
            (isPositionBox(box.type) || mentionsLocation(box.body))) {
            continue;
        }
        kept.push_back(std::move(box));
    }
    moov.children = std::move(kept);
    return std::nullopt;
}

}  // namespace kit::photos::detail
