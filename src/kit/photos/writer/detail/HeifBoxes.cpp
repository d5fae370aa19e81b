/*
 * Reads the `iloc`, `iinf` and `iref` boxes of a HEIF meta box into plain values and writes them
 * back, and splits the meta box's body into its children, each kept as raw bytes. Parsers read
 * through mp4::Reader and check its `ok` flag in their loops and once at the end, so a short read
 * anywhere turns the whole result into nullopt. The serializers choose the narrowest field widths,
 * or the lowest version, that the values allow, and wrap each body with makeBox. `infe` entries
 * and meta children this code does not model are stored whole, so their bytes go back unchanged.
 */
#include "kit/photos/writer/detail/HeifBoxes.h"

#include <algorithm>
#include <limits>

namespace kit::photos::detail::heif {

namespace {

using mp4::putU16;
using mp4::putU32;
using mp4::putU64;
using mp4::Reader;

// Reads one iloc field whose width in bytes comes from the box header. Width 0 means the field is
// absent and reads as 0. Any width other than 0, 4 or 8 marks the reader failed, so the caller's
// `ok` check rejects the box.
std::uint64_t readSized(Reader& in, unsigned size) {
    switch (size) {
        case 0:
            return 0;
        case 4:
            return in.u32();
        case 8:
            return in.u64();
        default:
            in.ok = false;
            return 0;
    }
}

// Writes `value` in 4 or 8 bytes, and nothing at all for width 0, so a zero-width field stays
// absent. For width 4, sizeFor has already picked a width that holds the value.
void putSized(std::string& out, unsigned size, std::uint64_t value) {
    if (size == 4) putU32(out, static_cast<std::uint32_t>(value));
    if (size == 8) putU64(out, value);
}

// The only widths readSized and putSized handle; parseItemLocations rejects a header that gives
// any other.
bool validSize(unsigned size) {
    return size == 0 || size == 4 || size == 8;
}

// 0 when every value is 0 and `zeroAllowed`, else 4 or 8.
unsigned sizeFor(std::uint64_t largest, bool zeroAllowed) {
    // For example, largest 0x100000000 gives 8 and largest 70000 gives 4. Largest 0 gives 0 for
    // base offsets and indexes, but 4 for offsets and lengths, which serialize always writes.
    if (largest == 0 && zeroAllowed) return 0;
    return largest > std::numeric_limits<std::uint32_t>::max() ? 8 : 4;
}

// Packs a full box's 8-bit version and 24-bit flags into one word. For example, version 2 with
// flags 1 gives 0x02000001.
std::string fullBoxHeader(std::uint8_t version, std::uint32_t flags) {
    std::string out;
    putU32(out, (std::uint32_t(version) << 24) | (flags & 0xFFFFFF));
    return out;
}

}  // namespace

// Linear search that returns the first item with this id, or null. The pointer lasts only until
// `items` grows.
ItemLocation* ItemLocations::find(std::uint32_t id) {
    for (auto& item : items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

// Versions above 2 and field widths other than 0, 4 or 8 give nullopt, as does any read past the
// end of `body`.
std::optional<ItemLocations> parseItemLocations(std::string_view body) {
    Reader in{body};
    ItemLocations out;
    out.version = static_cast<std::uint8_t>(in.u32() >> 24);
    if (out.version > 2) return std::nullopt;
    const std::uint8_t sizes = in.u8();
    const std::uint8_t more = in.u8();
    // The first byte packs the offset width in its high nibble and the length width in its low
    // nibble, so 0x44 gives 4 and 4.
    const unsigned offsetSize = sizes >> 4;
    const unsigned lengthSize = sizes & 0xF;
    const unsigned baseOffsetSize = more >> 4;
    // Extent index fields exist only from version 1 on; in version 0 the low nibble is not read as
    // a width.
    const unsigned indexSize = out.version >= 1 ? (more & 0xF) : 0;
    if (!validSize(offsetSize) || !validSize(lengthSize) || !validSize(baseOffsetSize) ||
        !validSize(indexSize)) {
        return std::nullopt;
    }
    // Kept so that serialize writes index fields at least this wide, even when every index is 0.
    out.indexSize = static_cast<std::uint8_t>(indexSize);
    // Version 2 widens both the item count and the item ids to 32 bits.
    const std::uint32_t count = out.version < 2 ? in.u16() : in.u32();
    // The loop stops at the first failed read, so a count larger than the data cannot run on; the
    // `ok` check below then gives nullopt.
    for (std::uint32_t i = 0; i < count && in.ok; ++i) {
        ItemLocation item;
        item.id = out.version < 2 ? in.u16() : in.u32();
        // Only the low 4 bits of this 16-bit field are kept as the construction method.
        if (out.version >= 1) item.constructionMethod = static_cast<std::uint8_t>(in.u16() & 0xF);
        item.dataReferenceIndex = in.u16();
        item.baseOffset = readSized(in, baseOffsetSize);
        const std::uint16_t extents = in.u16();
        for (std::uint16_t e = 0; e < extents && in.ok; ++e) {
            Extent extent;
            extent.index = readSized(in, indexSize);
            extent.offset = readSized(in, offsetSize);
            extent.length = readSized(in, lengthSize);
            item.extents.push_back(extent);
        }
        out.items.push_back(std::move(item));
    }
    if (!in.ok) return std::nullopt;
    return out;
}

// Writes the box in the version it was read in. A first pass over every value picks the width of
// each field and refuses what that version cannot hold: an id or item count above 65535 before
// version 2, a nonzero construction method or extent index in version 0, and more than 65535
// extents in any version.
std::optional<std::string> serialize(const ItemLocations& locations) {
    std::uint64_t largestOffset = 0;
    std::uint64_t largestLength = 0;
    std::uint64_t largestBase = 0;
    std::uint64_t largestIndex = 0;
    for (const auto& item : locations.items) {
        if (locations.version < 2 && item.id > 0xFFFF) return std::nullopt;
        if (locations.version == 0 && item.constructionMethod != 0) return std::nullopt;
        if (item.extents.size() > 0xFFFF) return std::nullopt;
        largestBase = std::max(largestBase, item.baseOffset);
        for (const auto& extent : item.extents) {
            largestOffset = std::max(largestOffset, extent.offset);
            largestLength = std::max(largestLength, extent.length);
            largestIndex = std::max(largestIndex, extent.index);
        }
    }
    if (locations.version < 2 && locations.items.size() > 0xFFFF) return std::nullopt;
    if (largestIndex > 0 && locations.version == 0) return std::nullopt;
    const unsigned offsetSize = sizeFor(largestOffset, false);
    const unsigned lengthSize = sizeFor(largestLength, false);
    const unsigned baseOffsetSize = sizeFor(largestBase, true);
    // The index width never drops below the parsed one. A box parsed with width 4 and all indexes
    // 0 is written with width 4.
    const unsigned indexSize = std::max<unsigned>(locations.indexSize, sizeFor(largestIndex, true));

    std::string body = fullBoxHeader(locations.version, 0);
    body.push_back(static_cast<char>((offsetSize << 4) | lengthSize));
    body.push_back(static_cast<char>((baseOffsetSize << 4) | indexSize));
    if (locations.version < 2) {
        putU16(body, static_cast<std::uint16_t>(locations.items.size()));
    } else {
        putU32(body, static_cast<std::uint32_t>(locations.items.size()));
    }
    for (const auto& item : locations.items) {
        if (locations.version < 2) {
            putU16(body, static_cast<std::uint16_t>(item.id));
        } else {
            putU32(body, item.id);
        }
        // The construction method goes back into the low bits of a 16-bit field whose high bits
        // are zero.
        if (locations.version >= 1) putU16(body, item.constructionMethod);
        putU16(body, item.dataReferenceIndex);
        putSized(body, baseOffsetSize, item.baseOffset);
        putU16(body, static_cast<std::uint16_t>(item.extents.size()));
        for (const auto& extent : item.extents) {
            putSized(body, indexSize, extent.index);
            putSized(body, offsetSize, extent.offset);
            putSized(body, lengthSize, extent.length);
        }
    }
    return makeBox(fourCC("iloc"), body);
}

// After the entry count (16 bits in version 0, else 32), each child box is stored whole. An `infe`
// child of version 2 or 3 also yields its id, item type and, for `mime`, its content type. Earlier
// `infe` versions yield only the id. Children of any other type keep id 0 and stay in their order.
std::optional<ItemInfos> parseItemInfos(std::string_view body) {
    Reader in{body};
    ItemInfos out;
    out.version = static_cast<std::uint8_t>(in.u32() >> 24);
    const std::uint32_t count = out.version == 0 ? in.u16() : in.u32();
    for (std::uint32_t i = 0; i < count && in.ok; ++i) {
        // The min keeps substr from throwing if pos has passed the end.
        const auto header = mp4::readHeader(in.bytes.substr(std::min(in.pos, in.bytes.size())));
        // A child must hold at least its header plus 4 bytes of version and flags, and must not
        // overrun the `iinf` body.
        if (!header || header->size < header->headerSize + 4 || header->size > in.left()) {
            return std::nullopt;
        }
        ItemInfo info;
        info.box = std::string(in.take(static_cast<std::size_t>(header->size)));
        if (header->type != fourCC("infe")) {
            out.items.push_back(std::move(info));
            continue;
        }
        Reader entry{std::string_view(info.box).substr(header->headerSize)};
        const std::uint8_t version = static_cast<std::uint8_t>(entry.u32() >> 24);
        // Version 2 carries a 16-bit id and version 3 a 32-bit one; both are followed by a
        // protection index and the item type.
        if (version >= 2) {
            info.id = version == 2 ? entry.u16() : entry.u32();
            entry.u16();  // protection index
            info.type = entry.u32();
            const std::string_view rest = entry.take(entry.left());
            // The name, then for `mime` items the content type, each ending in a zero.
            const std::size_t nameEnd = rest.find('\0');
            // For example, rest "\0application/rdf+xml\0" gives an empty name and the content type
            // application/rdf+xml. If the closing zero is missing, the type simply runs to the end
            // of the entry.
            if (info.type == fourCC("mime") && nameEnd != std::string_view::npos) {
                const std::string_view after = rest.substr(nameEnd + 1);
                info.contentType = std::string(after.substr(0, after.find('\0')));
            }
        } else {
            info.id = entry.u16();
        }
        if (!entry.ok) return std::nullopt;
        out.items.push_back(std::move(info));
    }
    if (!in.ok) return std::nullopt;
    return out;
}

// Version 0 is kept only when it was the parsed version and the count fits 16 bits; otherwise the
// box is written as version 1 with a 32-bit count. The entries are their stored boxes, so only the
// count is computed here.
std::string serialize(const ItemInfos& infos) {
    const bool wide = infos.version != 0 || infos.items.size() > 0xFFFF;
    std::string body = fullBoxHeader(wide ? 1 : 0, 0);
    if (wide) {
        putU32(body, static_cast<std::uint32_t>(infos.items.size()));
    } else {
        putU16(body, static_cast<std::uint16_t>(infos.items.size()));
    }
    for (const auto& item : infos.items) body += item.box;
    return makeBox(fourCC("iinf"), body);
}

// Builds an `infe` of version 2, or 3 when the id needs 32 bits, with protection index 0 and an
// empty name. A hidden item gets flags value 1. contentType stays empty.
ItemInfo makeItemInfo(std::uint32_t id, FourCC type, bool hidden) {
    const bool wide = id > 0xFFFF;
    std::string body = fullBoxHeader(wide ? 3 : 2, hidden ? 1 : 0);
    if (wide) {
        putU32(body, id);
    } else {
        putU16(body, static_cast<std::uint16_t>(id));
    }
    putU16(body, 0);
    putU32(body, type);
    body.push_back('\0');  // no name
    ItemInfo info;
    info.id = id;
    info.type = type;
    info.box = makeBox(fourCC("infe"), body);
    return info;
}

// Reads an `iref` body: version and flags, then child boxes up to the end of the body, one per
// reference type and source item. Version 0 uses 16-bit ids and version 1 uses 32-bit ids. A child
// must be read exactly to its end, so a count that disagrees with the child's size gives nullopt.
std::optional<References> parseReferences(std::string_view body) {
    Reader in{body};
    const std::uint8_t version = static_cast<std::uint8_t>(in.u32() >> 24);
    if (version > 1) return std::nullopt;
    References out;
    while (in.ok && in.left() > 0) {
        const auto header = mp4::readHeader(in.bytes.substr(in.pos));
        if (!header || header->size < header->headerSize || header->size > in.left()) {
            return std::nullopt;
        }
        Reader box{in.take(static_cast<std::size_t>(header->size))};
        // Skips the child's header; the child's box type is the reference type, such as `cdsc`.
        box.take(header->headerSize);
        Reference reference;
        reference.type = header->type;
        reference.from = version == 0 ? box.u16() : box.u32();
        const std::uint16_t count = box.u16();
        for (std::uint16_t i = 0; i < count; ++i) {
            reference.to.push_back(version == 0 ? box.u16() : box.u32());
        }
        if (!box.ok || box.left() != 0) return std::nullopt;
        out.references.push_back(std::move(reference));
    }
    if (!in.ok) return std::nullopt;
    return out;
}

// Picks version 1 when any source or target id anywhere is above 65535, else version 0, and writes
// every id at that width.
std::string serialize(const References& references) {
    bool wide = false;
    for (const auto& reference : references.references) {
        wide = wide || reference.from > 0xFFFF ||
               std::any_of(reference.to.begin(), reference.to.end(),
                           [](std::uint32_t id) { return id > 0xFFFF; });
    }
    const auto putId = [wide](std::string& out, std::uint32_t id) {
        if (wide) {
            putU32(out, id);
        } else {
            putU16(out, static_cast<std::uint16_t>(id));
        }
    };
    std::string body = fullBoxHeader(wide ? 1 : 0, 0);
    for (const auto& reference : references.references) {
        std::string entry;
        putId(entry, reference.from);
        putU16(entry, static_cast<std::uint16_t>(reference.to.size()));
        for (const std::uint32_t id : reference.to) putId(entry, id);
        body += makeBox(reference.type, entry);
    }
    return makeBox(fourCC("iref"), body);
}

// Returns the first child of this type, or null. The pointer lasts only until `children` changes.
MetaChild* MetaBody::child(FourCC type) {
    for (auto& child : children) {
        if (child.type == type) return &child;
    }
    return nullptr;
}

// Each child is kept as its exact bytes, header included. Nullopt comes from a body shorter than
// its 4-byte version and flags, from an unreadable header, and from a child that overruns the
// body.
std::optional<MetaBody> parseMetaBody(std::string_view body) {
    if (body.size() < 4) return std::nullopt;
    MetaBody out;
    out.versionAndFlags = std::string(body.substr(0, 4));
    std::size_t pos = 4;
    while (pos < body.size()) {
        const auto header = mp4::readHeader(body.substr(pos));
        if (!header) return std::nullopt;
        // Size 0 means the box runs to the end of its container, here the meta body.
        const std::uint64_t size = header->size == 0 ? body.size() - pos : header->size;
        if (size < header->headerSize || size > body.size() - pos) return std::nullopt;
        MetaChild child;
        child.type = header->type;
        child.headerSize = header->headerSize;
        child.box = std::string(body.substr(pos, static_cast<std::size_t>(size)));
        if (header->size == 0) {
            // Written back with its size spelled out, since children may follow it then.
            const std::string box = makeBox(child.type, child.body());
            // The rewritten header may differ in length from the old one, so headerSize is the new
            // box length minus the unchanged body. A 100-byte body rewrapped into 108 bytes gives
            // 8.
            child.headerSize = box.size() - (child.box.size() - child.headerSize);
            child.box = box;
        }
        out.children.push_back(std::move(child));
        pos += static_cast<std::size_t>(size);
    }
    return out;
}

// The 32-bit size form is used when the body plus an 8-byte header fits in it. Otherwise the size
// field holds 1 and a 64-bit size follows that counts the 16-byte header, so the total is the body
// length plus 16.
std::string makeBox(FourCC type, std::string_view body) {
    std::string out;
    const std::uint64_t size = body.size() + 8;
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        putU32(out, 1);
        putU32(out, type);
        putU64(out, body.size() + 16);
    } else {
        putU32(out, static_cast<std::uint32_t>(size));
        putU32(out, type);
    }
    out.append(body);
    return out;
}

}  // namespace kit::photos::detail::heif
