/*
 * Parses ISO and QuickTime box bytes into a tree of Box values and writes the tree back. parseBox
 * splits only known container types. Strict containers fail the parse when damaged, lenient ones
 * (udta, meta, ilst) fall back to a leaf holding the raw body, and every other type is a leaf.
 * Each Box keeps leading bytes in body (a meta box's version and flags), its children, and
 * trailing zero padding in tail. appendBox writes them back in that order, with header sizes
 * recomputed by Box::size. Reader reads big-endian numbers and clears ok at the first overrun,
 * after which every read yields zero or empty.
 */
#include "kit/photos/writer/detail/Mp4Boxes.h"

#include <algorithm>

namespace kit::photos::detail::mp4 {

namespace {

// Boxes whose body is nothing but boxes; a damaged one makes the file unreadable.
bool isStrictContainer(FourCC type) {
    switch (type) {
        case fourCC("moov"):
        case fourCC("trak"):
        case fourCC("mdia"):
        case fourCC("minf"):
        case fourCC("stbl"):
        case fourCC("edts"):
        case fourCC("dinf"):
        case fourCC("mvex"):
        case fourCC("moof"):
        case fourCC("traf"):
        case fourCC("mfra"):
            return true;
        default:
            return false;
    }
}

// Boxes that hold boxes in every file seen, but whose contents vendors fill freely.
bool isLenientContainer(FourCC type) {
    return type == fourCC("udta") || type == fourCC("meta") || type == fourCC("ilst");
}

// Empty input counts as all zero.
bool allZero(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

bool parseInto(std::vector<Box>& children, std::string& tail, std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::string_view rest = bytes.substr(pos);
        // A run of zeros reaching the end is kept as tail and written back unchanged: either fewer
        // than 8 zero bytes remain, or the whole rest is zero. Fewer than 8 bytes that are not all
        // zero fail in readHeader.
        if (allZero(rest.substr(0, 8)) && (rest.size() < 8 || allZero(rest))) {
            tail = std::string(rest);
            return true;
        }
        const auto header = readHeader(rest);
        if (!header) return false;
        // Size 0 means the box runs to the end of the bytes.
        const std::uint64_t size = header->size == 0 ? rest.size() : header->size;
        // One bad size fails the whole level, and the caller then decides between failing and a
        // leaf.
        if (size < header->headerSize || size > rest.size()) return false;
        auto box = parseBox(
            header->type,
            rest.substr(header->headerSize, static_cast<std::size_t>(size) - header->headerSize));
        if (!box) return false;
        children.push_back(std::move(*box));
        pos += static_cast<std::size_t>(size);
    }
    return true;
}

}  // namespace

std::string fourCCText(FourCC type) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((type >> shift) & 0xff);
        // Bytes outside printable ASCII show as '?', so "©xyz" prints as "?xyz".
        text += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return text;
}

// Returns the first child of that type only.
Box* Box::child(FourCC childType) {
    for (auto& box : children) {
        if (box.type == childType) return &box;
    }
    return nullptr;
}

// const is cast away only to share the lookup; nothing is changed.
const Box* Box::child(FourCC childType) const {
    return const_cast<Box*>(this)->child(childType);
}

// An empty path returns this box itself.
Box* Box::find(std::initializer_list<FourCC> path) {
    Box* box = this;
    for (FourCC type : path) {
        box = box->child(type);
        if (!box) return nullptr;
    }
    return box;
}

const Box* Box::find(std::initializer_list<FourCC> path) const {
    return const_cast<Box*>(this)->find(path);
}

void Box::removeChildren(FourCC childType) {
    std::erase_if(children, [&](const Box& box) { return box.type == childType; });
}

std::uint64_t Box::size() const {
    std::uint64_t content = body.size() + tail.size();
    for (const auto& box : children) content += box.size();
    // The header is 8 bytes, or 16 when 8 would push the total past 32 bits. For example, content
    // of 0xfffffff8 gives 0x100000000 with 8, so 16 is used. This matches the test in appendBox,
    // and a box's original header form is not kept.
    return content + (content + 8 > 0xffffffffu ? 16 : 8);
}

Box leaf(FourCC type, std::string body) {
    Box box;
    box.type = type;
    box.body = std::move(body);
    return box;
}

std::optional<Box> parseBox(FourCC type, std::string_view body) {
    Box box;
    box.type = type;
    const bool strict = isStrictContainer(type);
    if (!strict && !isLenientContainer(type)) {
        box.body = std::string(body);
        return box;
    }
    std::size_t prefix = 0;
    // ISO meta boxes start with a version and flags; QuickTime's go straight to their handler.
    if (type == fourCC("meta") && !(body.size() >= 8 && body.substr(4, 4) == "hdlr")) {
        prefix = std::min<std::size_t>(4, body.size());
    }
    box.container = true;
    box.body = std::string(body.substr(0, prefix));
    if (parseInto(box.children, box.tail, body.substr(prefix))) return box;
    // Damage in a strict container fails the parse; a lenient one becomes a leaf with its original
    // bytes.
    if (strict) return std::nullopt;
    return leaf(type, std::string(body));
}

std::optional<std::vector<Box>> parseChildren(std::string_view bytes) {
    std::vector<Box> children;
    std::string tail;
    // Unlike nested parsing, trailing zero padding is refused here.
    if (!parseInto(children, tail, bytes) || !tail.empty()) return std::nullopt;
    return children;
}

void appendBox(std::string& out, const Box& box) {
    const std::uint64_t size = box.size();
    // Size field 1 marks a 64-bit size after the type.
    if (size > 0xffffffffu) {
        putU32(out, 1);
        putU32(out, box.type);
        putU64(out, size);
    } else {
        putU32(out, static_cast<std::uint32_t>(size));
        putU32(out, box.type);
    }
    out += box.body;
    for (const auto& child : box.children) appendBox(out, child);
    out += box.tail;
}

std::string serialize(const Box& box) {
    std::string out;
    // Reserving Box::size avoids regrowth, since appendBox writes exactly that many bytes.
    out.reserve(static_cast<std::size_t>(box.size()));
    appendBox(out, box);
    return out;
}

std::optional<Header> readHeader(std::string_view bytes) {
    Reader in{bytes};
    Header header;
    const std::uint32_t size = in.u32();
    header.type = in.u32();
    header.size = size;
    // Size 1 reads a 64-bit size; sizes 2 to 7 cannot hold their own header and are refused.
    if (size == 1) {
        header.size = in.u64();
        header.headerSize = 16;
        if (header.size < 16) return std::nullopt;
    } else if (size != 0 && size < 8) {
        return std::nullopt;
    }
    // A truncated header leaves ok false and fails here.
    if (!in.ok) return std::nullopt;
    return header;
}

std::uint8_t Reader::u8() {
    const auto bytes = take(1);
    return ok ? std::uint8_t(bytes[0]) : 0;
}

std::uint16_t Reader::u16() {
    const auto bytes = take(2);
    if (!ok) return 0;
    return std::uint16_t((std::uint8_t(bytes[0]) << 8) | std::uint8_t(bytes[1]));
}

std::uint32_t Reader::u32() {
    const auto bytes = take(4);
    if (!ok) return 0;
    std::uint32_t value = 0;
    for (char c : bytes) value = (value << 8) | std::uint8_t(c);
    return value;
}

std::uint64_t Reader::u64() {
    const auto bytes = take(8);
    if (!ok) return 0;
    std::uint64_t value = 0;
    for (char c : bytes) value = (value << 8) | std::uint8_t(c);
    return value;
}

std::string_view Reader::take(std::size_t count) {
    // Once failed, the reader stays failed, so callers can check ok once after a series of reads.
    if (!ok || count > left()) {
        ok = false;
        return {};
    }
    const auto piece = bytes.substr(pos, count);
    pos += count;
    return piece;
}

void putU16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xff);
}

void putU32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

void putU64(std::string& out, std::uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

void setU32(std::string& out, std::size_t at, std::uint32_t value) {
    // No bounds check: the caller must make sure at + 4 fits in out, as setHeaderTimes does before
    // writing.
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

void setU64(std::string& out, std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out[at + i] = static_cast<char>((value >> (56 - 8 * i)) & 0xff);
}

}  // namespace kit::photos::detail::mp4
