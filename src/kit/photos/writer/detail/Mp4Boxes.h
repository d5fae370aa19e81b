// ISO base media (MP4, MOV, 3GP) boxes held in memory: the movie box and its descendants read
// into a tree, edited and written back. Media data never passes through here. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::photos::detail::mp4 {

using FourCC = std::uint32_t;

constexpr FourCC fourCC(const char (&name)[5]) {
    return (FourCC(std::uint8_t(name[0])) << 24) | (FourCC(std::uint8_t(name[1])) << 16) |
           (FourCC(std::uint8_t(name[2])) << 8) | FourCC(std::uint8_t(name[3]));
}

std::string fourCCText(FourCC type);

struct Box {
    FourCC type = 0;
    // A leaf's bytes after its header; a container's bytes before its children (a meta box's
    // version and flags).
    std::string body;
    std::vector<Box> children;
    // Zeros some writers leave after a container's last child (QuickTime user data ends so).
    std::string tail;
    bool container = false;

    Box* child(FourCC childType);
    const Box* child(FourCC childType) const;
    // The box at the end of a path of child types, or null.
    Box* find(std::initializer_list<FourCC> path);
    const Box* find(std::initializer_list<FourCC> path) const;
    void removeChildren(FourCC childType);
    std::uint64_t size() const;
};

Box leaf(FourCC type, std::string body);

// Reads `bytes` as the body of a box of type `type`: its children when `type` is a container
// this reader knows, else a leaf. Nullopt when a box overruns its parent or is shorter than its
// header. Containers that may hold private data in other layouts (user data, meta) fall back to
// leaves instead of failing.
std::optional<Box> parseBox(FourCC type, std::string_view body);

// Reads a run of sibling boxes. Nullopt as parseBox().
std::optional<std::vector<Box>> parseChildren(std::string_view bytes);

void appendBox(std::string& out, const Box& box);
std::string serialize(const Box& box);

// Box header fields as written at `offset`: 8 bytes, or 16 with a 64-bit size.
struct Header {
    FourCC type = 0;
    std::uint64_t size = 0;  // 0: to the end of the enclosing space
    unsigned headerSize = 8;
};
std::optional<Header> readHeader(std::string_view bytes);

// Big-endian numbers.
struct Reader {
    std::string_view bytes;
    std::size_t pos = 0;
    bool ok = true;

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    std::string_view take(std::size_t count);
    std::size_t left() const { return pos <= bytes.size() ? bytes.size() - pos : 0; }
};

void putU16(std::string& out, std::uint16_t value);
void putU32(std::string& out, std::uint32_t value);
void putU64(std::string& out, std::uint64_t value);
void setU32(std::string& out, std::size_t at, std::uint32_t value);
void setU64(std::string& out, std::size_t at, std::uint64_t value);

}  // namespace kit::photos::detail::mp4
