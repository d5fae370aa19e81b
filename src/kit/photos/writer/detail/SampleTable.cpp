/*
 * Reads an MP4 sample table to find the byte ranges of the file that its samples occupy, and reads
 * and rewrites chunk offset tables. sampleRanges() joins three tables: chunk offsets (stco or
 * co64), runs of chunks with a sample count (stsc) and sample sizes (stsz or the compact stz2). It
 * walks the chunks in order and adds up the sizes of the samples each chunk holds.
 * setChunkOffsets() rebuilds an offset table and widens it to 64-bit entries when any offset needs
 * them.
 */
#include "kit/photos/writer/detail/SampleTable.h"

#include <algorithm>

namespace kit::photos::detail {

using mp4::Box;
using mp4::fourCC;

namespace {

// One stsc entry: from firstChunk (1-based) on, each chunk holds samplesPerChunk samples, until
// the next entry's firstChunk.
struct ChunkRun {
    std::uint32_t firstChunk;
    std::uint32_t samplesPerChunk;
};

// Sample sizes: one for all ("stsz" with a size), or one each.
struct SampleSizes {
    std::uint32_t uniform = 0;
    std::uint32_t count = 0;
    std::vector<std::uint32_t> each;

    // A nonzero uniform size is used for every sample; otherwise `sample` must be below
    // each.size().
    std::uint64_t of(std::uint32_t sample) const { return uniform ? uniform : each[sample]; }
};

// stsz holds version and flags, a uniform size and a count, then one 32-bit size per sample only
// when the uniform size is 0. The count is checked against the bytes left before reserving, so a
// huge count in a short table fails instead of allocating.
std::optional<SampleSizes> readSizes(const Box& stbl) {
    SampleSizes sizes;
    if (const Box* table = stbl.child(fourCC("stsz"))) {
        mp4::Reader in{table->body};
        in.take(4);
        sizes.uniform = in.u32();
        sizes.count = in.u32();
        if (!in.ok) return std::nullopt;
        if (sizes.uniform == 0) {
            if (in.left() / 4 < sizes.count) return std::nullopt;
            sizes.each.reserve(sizes.count);
            for (std::uint32_t i = 0; i < sizes.count; ++i) sizes.each.push_back(in.u32());
        }
        return sizes;
    }
    // stz2 holds version, flags and reserved bytes, then a field width of 4, 8 or 16 bits, then
    // the count. Width times count, rounded up to whole bytes, must fit: 5 samples of 4 bits need
    // 3 bytes. When neither table is present, the result is nullopt.
    if (const Box* table = stbl.child(fourCC("stz2"))) {
        mp4::Reader in{table->body};
        in.take(7);
        const std::uint8_t bits = in.u8();
        sizes.count = in.u32();
        if (!in.ok || (bits != 4 && bits != 8 && bits != 16)) return std::nullopt;
        if (in.left() < (std::uint64_t(sizes.count) * bits + 7) / 8) return std::nullopt;
        sizes.each.reserve(sizes.count);
        for (std::uint32_t i = 0; i < sizes.count; ++i) {
            if (bits == 16) {
                sizes.each.push_back(in.u16());
            } else if (bits == 8) {
                sizes.each.push_back(in.u8());
            } else {
                const std::uint8_t pair = std::uint8_t(in.bytes[in.pos + i / 2]);
                sizes.each.push_back(i % 2 == 0 ? pair >> 4 : pair & 0x0f);
            }
        }
        return sizes;
    }
    return std::nullopt;
}

}  // namespace

// Only stco (32-bit entries) and co64 (64-bit entries) are accepted. The count must fit in the
// body: 3 entries need 12 bytes in stco and 24 in co64.
std::optional<std::vector<std::uint64_t>> chunkOffsets(const Box& table) {
    const bool wide = table.type == fourCC("co64");
    if (!wide && table.type != fourCC("stco")) return std::nullopt;
    mp4::Reader in{table.body};
    in.take(4);
    const std::uint32_t count = in.u32();
    if (!in.ok || in.left() / (wide ? 8 : 4) < count) return std::nullopt;
    std::vector<std::uint64_t> offsets;
    offsets.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) offsets.push_back(wide ? in.u64() : in.u32());
    return offsets;
}

// Keeps the first 4 bytes (version and flags) and may change the box type. A request for 32-bit
// entries still becomes co64 when any offset exceeds 0xffffffff; a co64 request stays co64 even
// when every offset is small.
void setChunkOffsets(Box& table, const std::vector<std::uint64_t>& offsets, bool wide) {
    wide = wide || std::any_of(offsets.begin(), offsets.end(),
                               [](std::uint64_t offset) { return offset > 0xffffffffu; });
    std::string body = table.body.substr(0, 4);
    mp4::putU32(body, static_cast<std::uint32_t>(offsets.size()));
    for (std::uint64_t offset : offsets) {
        if (wide) {
            mp4::putU64(body, offset);
        } else {
            mp4::putU32(body, static_cast<std::uint32_t>(offset));
        }
    }
    table.type = wide ? fourCC("co64") : fourCC("stco");
    table.body = std::move(body);
}

// Prefers stco when both offset tables exist. stsc runs must start at chunk 1 or later and rise
// strictly, else the result is nullopt.
std::optional<std::vector<ByteRange>> sampleRanges(const Box& stbl) {
    const Box* offsetTable = stbl.child(fourCC("stco"));
    if (!offsetTable) offsetTable = stbl.child(fourCC("co64"));
    const Box* chunkTable = stbl.child(fourCC("stsc"));
    if (!offsetTable || !chunkTable) return std::nullopt;
    const auto offsets = chunkOffsets(*offsetTable);
    const auto sizes = readSizes(stbl);
    if (!offsets || !sizes) return std::nullopt;

    std::vector<ChunkRun> runs;
    mp4::Reader in{chunkTable->body};
    in.take(4);
    const std::uint32_t count = in.u32();
    if (!in.ok || in.left() / 12 < count) return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
        ChunkRun run{in.u32(), in.u32()};
        in.u32();  // sample description
        if (run.firstChunk == 0 || (!runs.empty() && run.firstChunk <= runs.back().firstChunk)) {
            return std::nullopt;
        }
        runs.push_back(run);
    }

    std::vector<ByteRange> ranges;
    std::uint32_t sample = 0;
    const std::size_t chunks = offsets->size();
    // Each run covers chunks up to the one before the next run's first, capped at the chunk count;
    // the last run reaches the last chunk. Samples are handed out in order, never more than
    // remain. With runs (1,2) and (3,1) over 4 chunks and 5 samples, chunks 1 and 2 get 2 samples
    // each, chunk 3 gets 1, and the walk ends.
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::size_t last = r + 1 < runs.size()
                                     ? std::min<std::size_t>(runs[r + 1].firstChunk - 1, chunks)
                                     : chunks;
        for (std::size_t chunk = runs[r].firstChunk; chunk <= last; ++chunk) {
            const std::uint64_t begin = (*offsets)[chunk - 1];
            const std::uint32_t taken = std::min(runs[r].samplesPerChunk, sizes->count - sample);
            std::uint64_t length = 0;
            if (sizes->uniform) {
                // A table of one size may count billions of samples that take no bytes.
                length = std::uint64_t{sizes->uniform} * taken;
            } else {
                for (std::uint32_t i = 0; i < taken; ++i) length += sizes->of(sample + i);
            }
            sample += taken;
            // A range whose end would pass 2^64 fails the read. Chunks whose samples take no bytes
            // add no range.
            if (begin + length < begin) return std::nullopt;
            if (length > 0) ranges.push_back({begin, begin + length});
            // Returns as soon as every sample is placed, ignoring any chunks beyond. Running out
            // of chunks first fails below.
            if (sample >= sizes->count) return ranges;
        }
    }
    if (sample < sizes->count) return std::nullopt;
    return ranges;
}

}  // namespace kit::photos::detail
