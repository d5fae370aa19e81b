// The item boxes of a HEIF file's `meta` box (locations, info, references) read into values and
// written back. Coded image data never passes through here. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/photos/writer/detail/Mp4Boxes.h"

namespace kit::photos::detail::heif {

using mp4::FourCC;
using mp4::fourCC;

struct Extent {
    std::uint64_t index = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // 0: to the end of the file or item data

    friend bool operator==(const Extent&, const Extent&) = default;
};

// Where an item's bytes are: in the file (0), in the meta box's `idat` (1), or built from
// other items (2).
struct ItemLocation {
    std::uint32_t id = 0;
    std::uint8_t constructionMethod = 0;
    std::uint16_t dataReferenceIndex = 0;  // 0: this file
    std::uint64_t baseOffset = 0;
    std::vector<Extent> extents;

    friend bool operator==(const ItemLocation&, const ItemLocation&) = default;
};

struct ItemLocations {
    std::uint8_t version = 0;
    std::uint8_t indexSize = 0;
    std::vector<ItemLocation> items;

    ItemLocation* find(std::uint32_t id);
};

// `body` is what follows the box header (version and flags first).
std::optional<ItemLocations> parseItemLocations(std::string_view body);
// The whole `iloc` box, with the smallest field sizes that hold its values. Nullopt when a value
// does not fit the version (an item id above 65535 before version 2).
std::optional<std::string> serialize(const ItemLocations& locations);

struct ItemInfo {
    std::uint32_t id = 0;
    FourCC type = 0;          // 0 for the item entries before version 2, which name no type
    std::string contentType;  // of `mime` items
    std::string box;          // the whole `infe` box, written back as it was
};

struct ItemInfos {
    std::uint8_t version = 0;
    std::vector<ItemInfo> items;
};

std::optional<ItemInfos> parseItemInfos(std::string_view body);
std::string serialize(const ItemInfos& infos);
// A new entry; hidden items are not meant to be shown as images.
ItemInfo makeItemInfo(std::uint32_t id, FourCC type, bool hidden);

struct Reference {
    FourCC type = 0;
    std::uint32_t from = 0;
    std::vector<std::uint32_t> to;
};

struct References {
    std::vector<Reference> references;
};

std::optional<References> parseReferences(std::string_view body);
// Version 0 (16-bit ids) unless an id needs version 1.
std::string serialize(const References& references);

// A child of the meta box, kept whole.
struct MetaChild {
    FourCC type = 0;
    std::string box;  // header included
    std::size_t headerSize = 8;
    std::string_view body() const { return std::string_view(box).substr(headerSize); }
};

// The meta box's body (after its header): its version and flags, then its children. Nullopt
// when a child overruns the box.
struct MetaBody {
    std::string versionAndFlags;
    std::vector<MetaChild> children;

    MetaChild* child(FourCC type);
};
std::optional<MetaBody> parseMetaBody(std::string_view body);

// A box of `type` around `body`, with a 64-bit size only when needed.
std::string makeBox(FourCC type, std::string_view body);

}  // namespace kit::photos::detail::heif
