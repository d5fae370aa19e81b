/*
 * Reads a HEIF file's top-level boxes one header at a time, loads the body of its single meta box,
 * and parses the handler, primary item, item locations, infos, references and idat into a
 * HeifLayout. Each failed check ends the read with a HeifRefusal naming the reason, while a failed
 * read passes its WriteError through. checkLocations runs last and confirms that every item's
 * extents stay inside their byte space and outside the meta box, so rebuilding the meta box moves
 * no item data.
 */
#include "kit/photos/writer/detail/HeifLayout.h"

#include <cctype>
#include <set>

namespace kit::photos::detail {

namespace fs = std::filesystem;
using namespace heif;

namespace {

// The whole meta body is read into one string, so its size is bounded first: 64 << 20 is
// 67,108,864 bytes.
constexpr std::uint64_t kMaxMetaSize = 64ULL << 20;

// Box types go into refusal reasons as text; any unprintable byte shows as '?', so the reason
// stays readable.
std::string typeName(FourCC type) {
    std::string name = mp4::fourCCText(type);
    for (char& c : name) {
        if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
    }
    return name;
}

// Boxes whose contents are known to hold no offsets and no metadata. Anything else, a `uuid` box
// with XMP among them, could keep a coordinate the edit would not reach.
bool isKnownTopLevel(FourCC type) {
    switch (type) {
        case fourCC("ftyp"):
        case fourCC("meta"):
        case fourCC("mdat"):
        case fourCC("free"):
        case fourCC("skip"):
        case fourCC("wide"):
            return true;
        default:
            return false;
    }
}

// Returns the first problem as text, in iloc order, or nullopt when every item passes; a repeated
// id fails the set insert at its second appearance.
std::optional<std::string> checkLocations(const HeifLayout& layout) {
    std::set<std::uint32_t> ids;
    for (const auto& item : layout.locations.items) {
        if (!ids.insert(item.id).second) return "item " + std::to_string(item.id) + " twice";
        if (item.dataReferenceIndex != 0) {
            return "item " + std::to_string(item.id) + " has its data in another file";
        }
        if (item.constructionMethod > 2) return "an unknown item construction method";
        // Extents of construction method 2 are not measured against any byte space here.
        if (item.constructionMethod == 2) continue;
        const bool inIdat = item.constructionMethod == 1;
        const std::uint64_t space = inIdat ? layout.idat.size() : layout.fileSize;
        for (const auto& extent : item.extents) {
            const auto range = extentRange(item, extent, space);
            if (!range) return "item " + std::to_string(item.id) + " points past its data";
            // Ranges are half-open: with meta at [100, 500), an extent [480, 520) overlaps, since
            // 480 < 500 and 100 < 520, while one starting at 500 does not.
            if (!inIdat && range->overlaps(ByteRange{layout.metaStart, layout.metaEnd})) {
                return "item " + std::to_string(item.id) + " has data inside the meta box";
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// The bytes an extent covers: in the file for construction method 0, in `idat` for 1.
std::optional<ByteRange> extentRange(const ItemLocation& item, const Extent& extent,
                                     std::uint64_t spaceSize) {
    // A sum past 2^64 wraps below baseOffset, which the first test catches; the same holds for
    // start + length further down.
    const std::uint64_t start = item.baseOffset + extent.offset;
    if (start < item.baseOffset || start > spaceSize) return std::nullopt;
    // Length 0 means the rest of the space: base 1000, offset 24 and a 5000-byte space give [1024,
    // 5000).
    if (extent.length == 0) return ByteRange{start, spaceSize};
    const std::uint64_t end = start + extent.length;
    if (end < start || end > spaceSize) return std::nullopt;
    return ByteRange{start, end};
}

HeifLayoutResult readLayout(int fd, std::uint64_t size, const fs::path& file) {
    HeifLayout layout;
    layout.fileSize = size;
    bool metaFound = false;
    for (std::uint64_t pos = 0; pos < size;) {
        std::string head;
        // Sixteen bytes hold a 32-bit size, the type and a 64-bit large size, the longest plain
        // box header.
        if (auto error = readAt(fd, pos, 16, head, file)) return *error;
        const auto header = mp4::readHeader(head);
        if (!header) return refuse("a damaged box at byte " + std::to_string(pos));
        // Size 0 means the box runs to the end of the file: at pos 3000 in a 10000-byte file it is
        // 7000 bytes.
        const std::uint64_t boxSize = header->size == 0 ? size - pos : header->size;
        // Written as size - pos, which cannot wrap because pos < size, rather than as pos +
        // boxSize.
        if (boxSize < header->headerSize || boxSize > size - pos) {
            return refuse("a box running past the end of the file");
        }
        if (pos == 0 && header->type != fourCC("ftyp")) return refuse("no file type box first");
        if (!isKnownTopLevel(header->type)) {
            return refuse("a top-level " + typeName(header->type) + " box");
        }
        // Such a box reaches the end of the file, so the loop stops right after it.
        if (header->size == 0) layout.openEnded = pos;
        if (header->type == fourCC("meta")) {
            if (metaFound) return refuse("more than one meta box");
            metaFound = true;
            if (boxSize > kMaxMetaSize) return refuse("a meta box too large");
            layout.metaStart = pos;
            layout.metaEnd = pos + boxSize;
            std::string body;
            if (auto error =
                    readAt(fd, pos + header->headerSize,
                           static_cast<std::size_t>(boxSize - header->headerSize), body, file)) {
                return *error;
            }
            auto meta = parseMetaBody(body);
            if (!meta) return refuse("a damaged meta box");
            layout.meta = std::move(*meta);
        }
        pos += boxSize;
    }
    if (!metaFound) return refuse("no meta box");
    // openEnded only keeps a box other than the meta box.
    if (layout.openEnded == layout.metaStart) layout.openEnded.reset();

    // hdlr is a full box: four bytes of version and flags and four more precede the handler type
    // at offset 8, so 12 bytes is the least that holds it.
    const MetaChild* handler = layout.meta.child(fourCC("hdlr"));
    if (!handler || handler->body().size() < 12 ||
        mp4::Reader{handler->body().substr(8, 4)}.u32() != fourCC("pict")) {
        return refuse("a meta box that holds no pictures");
    }
    const MetaChild* primary = layout.meta.child(fourCC("pitm"));
    const MetaChild* iloc = layout.meta.child(fourCC("iloc"));
    const MetaChild* iinf = layout.meta.child(fourCC("iinf"));
    if (!primary || !iloc || !iinf) return refuse("no primary item, item locations or item info");
    mp4::Reader pitm{primary->body()};
    // The top byte of the version-and-flags word is the version; version 0 stores a 16-bit item
    // id, later versions a 32-bit one.
    const std::uint8_t pitmVersion = static_cast<std::uint8_t>(pitm.u32() >> 24);
    layout.primary = pitmVersion == 0 ? pitm.u16() : pitm.u32();
    if (!pitm.ok) return refuse("a damaged primary item box");

    auto locations = parseItemLocations(iloc->body());
    if (!locations) return refuse("item locations of an unknown version or layout");
    layout.locations = std::move(*locations);
    auto infos = parseItemInfos(iinf->body());
    if (!infos) return refuse("damaged item info");
    for (const auto& info : infos->items) {
        // An entry parsed with type 0 is taken as item info older than version 2, and the whole
        // file is refused.
        if (info.type == 0) return refuse("item info older than version 2");
    }
    layout.infos = std::move(*infos);
    if (const MetaChild* iref = layout.meta.child(fourCC("iref"))) {
        auto references = parseReferences(iref->body());
        if (!references) return refuse("item references of an unknown version or layout");
        layout.references = std::move(*references);
    }
    // Copied so that checkLocations can measure method-1 extents against the idat size.
    if (const MetaChild* idat = layout.meta.child(fourCC("idat"))) {
        layout.idat = std::string(idat->body());
    }
    if (auto problem = checkLocations(layout)) return refuse(*problem);
    return layout;
}

// Folds both failure kinds into one string, a refusal's reason or a read error's description;
// nullopt only when readLayout returns a layout.
std::optional<std::string> heifLayoutProblem(int fd, std::uint64_t size, const fs::path& file) {
    auto layout = readLayout(fd, size, file);
    if (auto* refusal = std::get_if<HeifRefusal>(&layout)) return refusal->reason;
    if (auto* error = std::get_if<WriteError>(&layout)) return error->localizedDescription;
    return std::nullopt;
}

}  // namespace kit::photos::detail
