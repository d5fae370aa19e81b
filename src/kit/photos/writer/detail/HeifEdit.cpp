/*
 * Plans and writes an edit of the Exif and XMP items of a HEIF file, leaving the coded image data
 * alone. planHeifEdit reads the layout, collects each metadata item's bytes, and runs the caller's
 * edit on them through Exiv2. New bytes go back into the item's old place when they fit there;
 * otherwise they go into a new `mdat` appended at the end. The meta box is then rebuilt with new
 * item locations, repeatedly, until its size settles, since those locations depend on it.
 * writeHeif streams the old file through the resulting plan: patches, the new meta box, then the
 * tail.
 */
#include "kit/photos/writer/detail/HeifEdit.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

#include "kit/photos/writer/detail/HeifBoxes.h"
#include "kit/photos/writer/detail/HeifLayout.h"

namespace kit::photos::detail {

namespace fs = std::filesystem;
using namespace heif;

namespace {

// Cap on the total bytes of one metadata item read into memory: 16 MiB.
constexpr std::uint64_t kMaxItemSize = 16ULL << 20;

// An empty XMP item would read as one running to the end of the file.
constexpr const char* kEmptyXmp =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>";

enum class Kind { exif, xmp };

// One Exif or XMP item to edit. `primary` says a `cdsc` reference ties it to the primary image.
// `isNew` marks an Exif item created here, which has no bytes in the file yet.
struct MetadataItem {
    std::uint32_t id = 0;
    Kind kind = Kind::exif;
    bool primary = false;
    std::string data;
    bool isNew = false;
};

// True when a `cdsc` reference leads from `item` to `image`.
bool describes(const References& references, std::uint32_t item, std::uint32_t image) {
    return std::any_of(references.references.begin(), references.references.end(),
                       [&](const Reference& reference) {
                           return reference.type == fourCC("cdsc") && reference.from == item &&
                                  std::find(reference.to.begin(), reference.to.end(), image) !=
                                      reference.to.end();
                       });
}

WriteError corrupt(const fs::path& file, const std::string& what) {
    return makeError(WriteErrorCode::corruptFile,
                     "cannot read the metadata of " + file.string() + ": " + what);
}

// A HEIF Exif item begins with a 32-bit count of bytes to skip before the TIFF header. Those
// skipped bytes are kept as they are, and only the TIFF part goes through Exiv2. An empty item,
// such as a new one, is encoded from scratch in big-endian order.
std::variant<std::string, WriteError> editExif(const fs::path& file, std::string_view data,
                                               const HeifMetadataEdit& edit, bool primary) {
    std::uint32_t offset = 0;
    std::string prefix;
    std::string tiff;
    if (!data.empty()) {
        mp4::Reader in{data};
        offset = in.u32();
        // With fewer than 4 bytes the read fails first, so the subtraction never runs on a short
        // item. An offset equal to size - 4 leaves an empty TIFF part.
        if (!in.ok || offset > data.size() - 4) return corrupt(file, "a damaged Exif item");
        prefix = std::string(data.substr(4, offset));
        tiff = std::string(data.substr(4 + offset));
    }
    try {
        Exiv2::ExifData exif;
        Exiv2::ByteOrder order = Exiv2::bigEndian;
        if (!tiff.empty()) {
            order =
                Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                                          static_cast<std::uint32_t>(tiff.size()));
            if (order == Exiv2::invalidByteOrder) return corrupt(file, "a damaged Exif item");
        }
        edit.exif(exif, primary);
        Exiv2::Blob blob;
        // Given the old TIFF bytes, Exiv2 either updates them within `tiff` or, when it reports
        // wmIntrusive, builds a new TIFF in `blob`, which then replaces them.
        const auto method = Exiv2::ExifParser::encode(
            blob, tiff.empty() ? nullptr : reinterpret_cast<Exiv2::byte*>(tiff.data()),
            static_cast<std::uint32_t>(tiff.size()), order, exif);
        if (method == Exiv2::wmIntrusive) tiff.assign(blob.begin(), blob.end());
    } catch (const Exiv2::AnyError& error) {
        return corrupt(file, error.what());
    }
    // Rebuilds the item with the same skip count and prefix in front of the edited TIFF.
    std::string out;
    mp4::putU32(out, offset);
    out += prefix;
    out += tiff;
    return out;
}

std::variant<std::string, WriteError> editXmp(const fs::path& file, std::string_view data,
                                              const HeifMetadataEdit& edit, bool primary) {
    // Trailing zero bytes are stripped so that the parser sees only the packet text.
    std::string packet(data);
    while (!packet.empty() && packet.back() == '\0') packet.pop_back();
    try {
        Exiv2::XmpData xmp;
        if (Exiv2::XmpParser::decode(xmp, packet) != 0) return corrupt(file, "a damaged XMP item");
        edit.xmp(xmp, primary);
        if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::useCompactFormat) != 0) {
            return corrupt(file, "XMP that cannot be written back");
        }
    } catch (const Exiv2::AnyError& error) {
        return corrupt(file, error.what());
    }
    // Exiv2 writes an empty packet when no properties remain; a minimal packet takes its place so
    // the item does not become zero-length.
    return packet.empty() ? std::string(kEmptyXmp) : packet;
}

// Where an item's new bytes go.
struct NewPlace {
    enum class Where { oldPlace, tail } where = Where::tail;
    std::uint64_t offset = 0;  // in the file (old coordinates) or in the tail's body
    std::uint64_t length = 0;
};

// The new locations with the meta box grown or shrunk by `delta` and the tail's body starting
// at `tailBody` in the new file.
ItemLocations relocate(const ItemLocations& old, const std::vector<std::uint32_t>& edited,
                       const std::vector<NewPlace>& places, std::uint64_t metaEnd,
                       std::int64_t delta, std::uint64_t tailBody) {
    // Each edited item gets one extent at its new place, with construction method 0. A tail place
    // is offset by tailBody, the new file position of the tail's body. Other items built in idat
    // or from other items keep their extents, since those offsets are not file positions.
    ItemLocations out = old;
    for (auto& item : out.items) {
        // Base offsets are folded into the extents: Exiv2 finds an item's data only where
        // every entry is laid out alike, which a zero-sized base field gives in every version.
        for (auto& extent : item.extents) extent.offset += item.baseOffset;
        item.baseOffset = 0;
        const auto it = std::find(edited.begin(), edited.end(), item.id);
        if (it != edited.end()) {
            const NewPlace& place = places[static_cast<std::size_t>(it - edited.begin())];
            const bool tail = place.where == NewPlace::Where::tail;
            item.constructionMethod = 0;
            item.extents = {Extent{0, tail ? tailBody + place.offset : place.offset, place.length}};
            if (tail) continue;
        } else if (item.constructionMethod != 0) {
            continue;
        }
        for (auto& extent : item.extents) {
            // Extents before the old meta box end keep their offsets, and those at or after it
            // move by the meta box's change in size. With delta +24, an extent at 5000 moves to
            // 5024. Old places are in old file positions, so they move the same way.
            if (extent.offset >= metaEnd) {
                extent.offset =
                    static_cast<std::uint64_t>(static_cast<std::int64_t>(extent.offset) + delta);
            }
        }
    }
    return out;
}

}  // namespace

// The test ignores case, so photo.HEIC and photo.Avif both count.
bool isHeifExtension(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".heic" || ext == ".heif" || ext == ".hif" || ext == ".avif";
}

// Nothing is written here. The result is a rewrite plan, a refusal for a layout the function will
// not edit, or an error from reading.
std::variant<HeifRewrite, HeifRefusal, WriteError> planHeifEdit(int fd, std::uint64_t size,
                                                                const fs::path& file,
                                                                const HeifMetadataEdit& edit) {
    auto read = readLayout(fd, size, file);
    if (auto* refusal = std::get_if<HeifRefusal>(&read)) return *refusal;
    if (auto* error = std::get_if<WriteError>(&read)) return *error;
    HeifLayout& layout = std::get<HeifLayout>(read);

    // The metadata items and their bytes.
    std::vector<MetadataItem> items;
    // The largest id seen as the primary image, in infos or in locations, so that largestId + 1
    // collides with none of them.
    std::uint32_t largestId = layout.primary;
    for (const auto& info : layout.infos.items) largestId = std::max(largestId, info.id);
    for (const auto& item : layout.locations.items) largestId = std::max(largestId, item.id);
    for (const auto& info : layout.infos.items) {
        const bool exif = info.type == fourCC("Exif");
        // XMP is a `mime` item with content type application/rdf+xml; other `mime` items are left
        // alone.
        const bool xmp = info.type == fourCC("mime") && info.contentType == "application/rdf+xml";
        if (!exif && !xmp) continue;
        const ItemLocation* location = layout.locations.find(info.id);
        if (!location) return refuse("a metadata item without a location");
        if (location->constructionMethod == 2) return refuse("a metadata item built from others");
        MetadataItem item{info.id,
                          exif ? Kind::exif : Kind::xmp,
                          describes(layout.references, info.id, layout.primary),
                          {},
                          false};
        const bool inIdat = location->constructionMethod == 1;
        for (const auto& extent : location->extents) {
            // A zero length means the data runs to the end of the file or idat, which cannot be
            // read here or put back.
            if (extent.length == 0) return refuse("a metadata item running to the end");
            if (item.data.size() + extent.length > kMaxItemSize) {
                return refuse("a metadata item too large");
            }
            // Extent offsets count from the base offset, in the file or in idat depending on the
            // construction method.
            const std::uint64_t at = location->baseOffset + extent.offset;
            if (inIdat) {
                item.data += layout.idat.substr(static_cast<std::size_t>(at),
                                                static_cast<std::size_t>(extent.length));
            } else if (auto error = readAt(fd, at, static_cast<std::size_t>(extent.length),
                                           item.data, file)) {
                return *error;
            }
        }
        items.push_back(std::move(item));
    }
    const bool hasPrimaryExif = std::any_of(items.begin(), items.end(), [](const auto& item) {
        return item.kind == Kind::exif && item.primary;
    });
    // An Exif item is added only when none describes the primary image. It is hidden, gets an
    // empty location to be filled in by relocate, and gets a `cdsc` reference to the primary
    // image.
    if (edit.addExif && !hasPrimaryExif) {
        if (largestId == std::numeric_limits<std::uint32_t>::max())
            return refuse("no free item id");
        const std::uint32_t id = largestId + 1;
        if (layout.locations.version < 2 && id > 0xFFFF) return refuse("no free 16-bit item id");
        items.push_back(MetadataItem{id, Kind::exif, true, {}, true});
        layout.infos.items.push_back(makeItemInfo(id, fourCC("Exif"), true));
        layout.locations.items.push_back(ItemLocation{id, 0, 0, 0, {}});
        layout.references.references.push_back(Reference{fourCC("cdsc"), id, {layout.primary}});
    }

    // The bytes every other item uses, which must stay as they are.
    std::vector<ByteRange> fileInUse;
    // Byte ranges of unedited items, kept separately for the file and for idat. An edited item
    // that overlaps one of them is shared, and its old bytes are left in place.
    std::vector<ByteRange> idatInUse;
    const auto isEdited = [&](std::uint32_t id) {
        return std::any_of(items.begin(), items.end(),
                           [id](const auto& item) { return item.id == id; });
    };
    for (const auto& location : layout.locations.items) {
        // Extents of items built from other items (method 2) do not name byte ranges, so they are
        // not recorded.
        if (isEdited(location.id) || location.constructionMethod == 2) continue;
        const bool inIdat = location.constructionMethod == 1;
        for (const auto& extent : location.extents) {
            const auto range =
                extentRange(location, extent, inIdat ? layout.idat.size() : layout.fileSize);
            (inIdat ? idatInUse : fileInUse).push_back(*range);
        }
    }

    HeifRewrite rewrite;
    rewrite.fileSize = layout.fileSize;
    rewrite.metaStart = layout.metaStart;
    rewrite.metaEnd = layout.metaEnd;
    std::string tailBody;
    std::vector<std::uint32_t> edited;
    std::vector<NewPlace> places;
    for (const auto& item : items) {
        auto changed = item.kind == Kind::exif ? editExif(file, item.data, edit, item.primary)
                                               : editXmp(file, item.data, edit, item.primary);
        if (auto* error = std::get_if<WriteError>(&changed)) return *error;
        const std::string& bytes = std::get<std::string>(changed);
        const ItemLocation& location = *layout.locations.find(item.id);
        const bool inIdat = location.constructionMethod == 1;
        const auto& inUse = inIdat ? idatInUse : fileInUse;
        std::vector<ByteRange> ranges;
        bool shared = false;
        for (const auto& extent : location.extents) {
            const auto range =
                *extentRange(location, extent, inIdat ? layout.idat.size() : layout.fileSize);
            shared = shared || std::any_of(inUse.begin(), inUse.end(),
                                           [&](const ByteRange& r) { return r.overlaps(range); });
            ranges.push_back(range);
        }
        NewPlace place;
        place.length = bytes.size();
        // Exif and XMP in idat move to the file's data: exiftool and Exiv2 read them only there.
        const bool fits = !item.isNew && !inIdat && !shared && ranges.size() == 1 &&
                          bytes.size() <= ranges.front().end - ranges.front().start;
        // Clearing a shared range would damage the other item, so the plan records that old bytes
        // remain.
        if (shared) rewrite.oldBytesKept = true;
        // Old bytes are cleared, so that a removed coordinate does not linger in the file.
        for (std::size_t i = 0; i < ranges.size() && !shared; ++i) {
            std::string fill(static_cast<std::size_t>(ranges[i].end - ranges[i].start), '\0');
            // For example, 250 new bytes in a 300-byte range fill its first 250 bytes, and the
            // last 50 bytes become zeros.
            if (fits && i == 0) fill.replace(0, bytes.size(), bytes);
            if (inIdat) {
                layout.idat.replace(static_cast<std::size_t>(ranges[i].start), fill.size(), fill);
            } else {
                rewrite.patches.emplace_back(ranges[i].start, std::move(fill));
            }
        }
        // Bytes that do not fit go into the tail body at its current end. That covers new items,
        // items in idat, shared items, items spread over several extents, and items that grew.
        if (fits) {
            place.where = NewPlace::Where::oldPlace;
            place.offset = ranges.front().start;
        } else {
            place.where = NewPlace::Where::tail;
            place.offset = tailBody.size();
            tailBody += bytes;
        }
        edited.push_back(item.id);
        places.push_back(place);
    }
    // Sorted by offset so that writeHeif can stream the file in order, and so that overlaps show
    // between neighbours.
    std::sort(rewrite.patches.begin(), rewrite.patches.end());
    // An idat that only held the moved items goes: readers would take it for more.
    const bool idatUsed = !idatInUse.empty() ||
                          std::any_of(layout.locations.items.begin(), layout.locations.items.end(),
                                      [&](const ItemLocation& item) {
                                          return item.constructionMethod == 1 && !isEdited(item.id);
                                      });
    // The tail is a new `mdat` appended after the old end of the file; it exists only when
    // something was placed there.
    if (!tailBody.empty()) {
        rewrite.tail = makeBox(fourCC("mdat"), tailBody);
        // openEnded is the offset of a last box whose size is 0. Its size field is patched to run
        // to the old end of the file, so a box at 4000 in a 10000-byte file gets size 6000.
        if (layout.openEnded) {
            // The box that ran to the end of the file now ends before the tail.
            const std::uint64_t boxSize = layout.fileSize - *layout.openEnded;
            if (boxSize > std::numeric_limits<std::uint32_t>::max()) {
                return refuse("a last box too large to close");
            }
            std::string size;
            mp4::putU32(size, static_cast<std::uint32_t>(boxSize));
            rewrite.patches.emplace_back(*layout.openEnded, size);
            std::sort(rewrite.patches.begin(), rewrite.patches.end());
        }
    }
    // Each patch must end before the next one begins, because writeHeif writes them one after
    // another within a single pass over the file.
    for (std::size_t i = 1; i < rewrite.patches.size(); ++i) {
        const auto& [before, bytes] = rewrite.patches[i - 1];
        if (before + bytes.size() > rewrite.patches[i].first) return refuse("overlapping items");
    }

    // The meta box's size depends on the offsets inside it, which depend on its size.
    const std::uint64_t tailHeader = rewrite.tail.size() - tailBody.size();
    const auto oldMetaSize = static_cast<std::int64_t>(layout.metaEnd - layout.metaStart);
    std::int64_t delta = 0;
    // Fixed-point loop. Build the meta box with offsets shifted by delta, measure how much its
    // size changed, and repeat with that change as the new delta. If the new `iloc` needs wider
    // fields, the meta box grows, and the next round shifts the offsets again. Four rounds without
    // settling give a refusal.
    for (int round = 0;; ++round) {
        if (round == 4) return refuse("item offsets that do not settle");
        // The tail's body starts at the old end of the file, moved by delta, plus the tail's
        // header.
        const std::uint64_t tailBodyAt =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(layout.fileSize) + delta) +
            tailHeader;
        const auto iloc = serialize(
            relocate(layout.locations, edited, places, layout.metaEnd, delta, tailBodyAt));
        if (!iloc) return refuse("item locations that this version cannot hold");
        std::string body = layout.meta.versionAndFlags;
        bool referencesWritten = false;
        // Children keep their order. `iloc`, `iinf` and `iref` are rebuilt, and idat is rebuilt or
        // dropped; every other child is copied byte for byte.
        for (const auto& child : layout.meta.children) {
            switch (child.type) {
                case fourCC("iloc"):
                    body += *iloc;
                    break;
                case fourCC("iinf"):
                    body += serialize(layout.infos);
                    break;
                case fourCC("iref"):
                    body += serialize(layout.references);
                    referencesWritten = true;
                    break;
                case fourCC("idat"):
                    if (idatUsed) body += makeBox(fourCC("idat"), layout.idat);
                    break;
                default:
                    body += child.box;
            }
        }
        // When the meta box had no `iref`, one is appended if references exist, such as the `cdsc`
        // of a new Exif item.
        if (!referencesWritten && !layout.references.references.empty()) {
            body += serialize(layout.references);
        }
        rewrite.meta = makeBox(fourCC("meta"), body);
        const std::int64_t next = static_cast<std::int64_t>(rewrite.meta.size()) - oldMetaSize;
        if (next == delta) break;
        delta = next;
    }
    return rewrite;
}

// Writes the file in order: the old bytes before the meta box with patches applied, the new meta
// box, the old bytes after it with patches applied, then the tail. The patches must be sorted and
// disjoint, as planHeifEdit leaves them.
std::optional<WriteError> writeHeif(const HeifRewrite& rewrite, int fd, PendingFile& out) {
    const auto asBytes = [](std::string_view text) {
        return std::as_bytes(std::span(text.data(), text.size()));
    };
    // Copies the old range [from, to) from fd, putting each patch that starts inside the range in
    // place of the bytes under it.
    const auto copy = [&](std::uint64_t from, std::uint64_t to) -> std::optional<WriteError> {
        for (const auto& [at, bytes] : rewrite.patches) {
            if (at < from || at >= to) continue;
            if (at > from) {
                if (auto error = out.copyRange(fd, from, at - from)) return error;
            }
            if (auto error = out.write(asBytes(bytes))) return error;
            from = at + bytes.size();
        }
        return from < to ? out.copyRange(fd, from, to - from) : std::nullopt;
    };
    if (auto error = copy(0, rewrite.metaStart)) return error;
    if (auto error = out.write(asBytes(rewrite.meta))) return error;
    if (auto error = copy(rewrite.metaEnd, rewrite.fileSize)) return error;
    return out.write(asBytes(rewrite.tail));
}

}  // namespace kit::photos::detail
