// Where a track's samples lie in the file, from its sample table ("stbl"). Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/photos/writer/detail/Mp4Boxes.h"

namespace kit::photos::detail {

struct ByteRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// The file offsets of a chunk-offset box ("stco" or "co64"); nullopt when it is damaged.
std::optional<std::vector<std::uint64_t>> chunkOffsets(const mp4::Box& table);

// Replaces the offsets of a chunk-offset box, as "co64" when `wide` or when one needs it.
void setChunkOffsets(mp4::Box& table, const std::vector<std::uint64_t>& offsets, bool wide);

// The bytes of every chunk of samples, in table order; nullopt when the tables are damaged or
// do not add up.
std::optional<std::vector<ByteRange>> sampleRanges(const mp4::Box& stbl);

}  // namespace kit::photos::detail
