// The layout of a HEIF file as far as its metadata edits need it: the top-level boxes, the meta
// box and its item boxes, checked so that a rewrite can account for every byte it moves.
// Blocking file reads; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "kit/photos/writer/MetadataWriter.h"
#include "kit/photos/writer/detail/HeifBoxes.h"
#include "kit/photos/writer/detail/PendingFile.h"

namespace kit::photos::detail {

// A layout the rewrite does not handle safely; the file keeps its edits in a sidecar.
struct HeifRefusal {
    std::string reason;
};

inline HeifRefusal refuse(std::string reason) {
    return HeifRefusal{std::move(reason)};
}

struct ByteRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool overlaps(const ByteRange& other) const { return start < other.end && other.start < end; }
};

struct HeifLayout {
    std::uint64_t fileSize = 0;
    std::uint64_t metaStart = 0;
    std::uint64_t metaEnd = 0;
    heif::MetaBody meta;
    std::uint32_t primary = 0;
    heif::ItemLocations locations;
    heif::ItemInfos infos;
    heif::References references;
    std::string idat;
    // The last top-level box when its size is written as "to the end of the file".
    std::optional<std::uint64_t> openEnded;
};

using HeifLayoutResult = std::variant<HeifLayout, HeifRefusal, WriteError>;

// Reads and checks the layout of the file open at `fd`, `size` bytes long.
HeifLayoutResult readLayout(int fd, std::uint64_t size, const std::filesystem::path& file);

// The bytes an extent covers: in the file for construction method 0, in `idat` for 1, with
// `spaceSize` the size of that space. Nullopt when the extent leaves it.
std::optional<ByteRange> extentRange(const heif::ItemLocation& item, const heif::Extent& extent,
                                     std::uint64_t spaceSize);

// Why the file at `fd` (`size` bytes) cannot be edited in place; std::nullopt when it can.
std::optional<std::string> heifLayoutProblem(int fd, std::uint64_t size,
                                             const std::filesystem::path& file);

}  // namespace kit::photos::detail
