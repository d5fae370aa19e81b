/*
 * Builds test videos for the writer's tests. ffmpeg makes the picture, sound, chapters and cover.
 * Where a feature has no ffmpeg option, the code appends hand-built ISO base media boxes to the
 * end of the movie box and puts their samples in a new media data box after it. The byte helpers
 * write and read big-endian 16- and 32-bit fields, `box()` wraps a body in its size-and-type
 * header, and `fullBox()` adds a version-and-flags word. `appendToMovie()` needs the movie box to
 * be the file's last top-level box, and it patches that box's size and next track number. The
 * remaining functions read results back through ffmpeg, ffprobe, exiftool or a scan of the raw
 * bytes.
 */
#include "VideoClips.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "Tools.h"

namespace writer_test {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

void put32(std::string& out, std::uint32_t value) {
    // Big-endian: 0x12345678 appends the bytes 12 34 56 78 in that order.
    for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xff);
}

void put16(std::string& out, std::uint16_t value) {
    out += char(value >> 8);
    out += char(value & 0xff);
}

std::uint32_t get32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // `bytes.at` throws std::out_of_range when fewer than four bytes remain at `at`, so scans of
    // short or damaged files stop with an exception instead of reading past the end.
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | std::uint8_t(bytes.at(at + i));
    return value;
}

void set32(std::string& bytes, std::size_t at, std::uint32_t value) {
    // Overwrites four existing bytes in place; the string's size does not change.
    for (std::size_t i = 0; i < 4; ++i) bytes.at(at + i) = char((value >> (24 - 8 * i)) & 0xff);
}

std::string box(const char* type, const std::string& body) {
    std::string out;
    // The size counts the 8-byte header as well: a 12-byte body gives 20.
    put32(out, std::uint32_t(body.size() + 8));
    // Exactly four bytes are copied, so a type with embedded zero bytes, like the key index in
    // `makeTimedMetadataClip`, is written whole.
    out.append(type, 4);
    return out + body;
}

std::string fullBox(const char* type, std::uint32_t flags, const std::string& body) {
    std::string head;
    // `flags` is the whole first word, with the version in its top byte and the flags below it. So
    // 1 means version 0 with flag 1.
    put32(head, flags);
    return box(type, head + body);
}

std::string littleEndianDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::string out;
    // Lowest byte first, taken from the double's bit pattern through bit_cast.
    for (int i = 0; i < 8; ++i) out += char((bits >> (8 * i)) & 0xff);
    return out;
}

// Type 5 of the camera motion metadata: latitude, longitude and altitude.
std::string cammPosition(kit::photos::GeoPoint point) {
    // Two zero bytes, then the type as a little-endian 16-bit 5. The three doubles follow with the
    // altitude fixed at 12.5, so each sample is 28 bytes.
    std::string sample("\0\0\5\0", 4);
    return sample + littleEndianDouble(point.latitude) + littleEndianDouble(point.longitude) +
           littleEndianDouble(12.5);
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file; a file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Checked after writing, so a failed open and a short write both throw.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void ffmpeg(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"ffmpeg", "-v", "error", "-y"});
    // By the callers' convention the output file is the last argument, which the message names.
    if (run(argv).exitCode != 0) throw std::runtime_error("ffmpeg cannot make " + argv.back());
}

// The top-level box of `type`: its offset, or npos.
std::size_t findTopBox(const std::string& bytes, const char* type) {
    // Steps from box to box by each declared size; `at + 8 <= size` requires a full header before
    // one is read.
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        const std::uint32_t size = get32(bytes, at);
        // The type is matched before the size is checked, so a matching box with size 0 or 1 is
        // still found. `compare` reads `type` up to its terminating zero.
        if (bytes.compare(at + 4, 4, type) == 0) return at;
        // Sizes below 8 end the walk, because no next offset can be taken from them (0 means the
        // box runs to the end, 1 means a 64-bit size follows).
        if (size < 8) break;
        at += size;
    }
    return std::string::npos;
}

}  // namespace

void makeRichClip(const fs::path& file) {
    // The cover and chapter files sit next to the clip and are removed at the end, so the folder
    // afterwards holds only the clip.
    const fs::path cover = file.parent_path() / "cover.png";
    const fs::path chapters = file.parent_path() / "chapters.txt";
    // An ffmetadata file with a global title and two chapters in milliseconds, 0 to 500 and 500 to
    // 1000.
    writeAll(chapters,
             ";FFMETADATA1\ntitle=Clip\n\n"
             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=Start\n\n"
             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=End\n");
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=32x32:rate=1", "-frames:v", "1", cover.string()});
    // Inputs are numbered in order: 0 is the pattern, 1 the tone, 2 the cover and 3 the chapters.
    // The first output video is H.264 and the second is the cover as PNG, marked attached_pic.
    // `-timecode` adds a timecode track, and +faststart moves the movie box ahead of the media.
    ffmpeg({"-f",
            "lavfi",
            "-i",
            "testsrc=size=96x64:rate=10",
            "-f",
            "lavfi",
            "-i",
            "sine=d=1",
            "-i",
            cover.string(),
            "-i",
            chapters.string(),
            "-map",
            "0:v",
            "-map",
            "1:a",
            "-map",
            "2:v",
            "-map_metadata",
            "3",
            "-map_chapters",
            "3",
            "-t",
            "1",
            "-c:v:0",
            "libx264",
            "-pix_fmt",
            "yuv420p",
            "-c:a",
            "aac",
            "-c:v:1",
            "png",
            "-disposition:v:1",
            "attached_pic",
            "-timecode",
            "01:00:00:00",
            "-movflags",
            "+faststart",
            file.string()});
    fs::remove(cover);
    fs::remove(chapters);
}

namespace {

// Adds the box `boxFor(offset of media)` to the end of the movie box of an ffmpeg clip and
// `media` in a media data box of its own after it. ffmpeg writes the movie box last, so the
// added box moves no media. Returns the new box's track number for boxes that are tracks.
void appendToMovie(
    const fs::path& file,
    const std::function<std::string(std::uint32_t trackId, std::uint32_t mediaOffset)>& boxFor,
    const std::string& media) {
    std::string bytes = readAll(file);
    const std::size_t moov = findTopBox(bytes, "moov");
    // The movie box must end exactly at the end of the file, or appended boxes would land outside
    // it.
    if (moov == std::string::npos || moov + get32(bytes, moov) != bytes.size()) {
        throw std::runtime_error("no movie box at the end of " + file.string());
    }
    const std::size_t movieHeader = moov + 8;
    // The movie header must be the movie box's first child and have version 0, the byte right
    // after its type, because the next offset depends on that field layout.
    if (bytes.compare(movieHeader + 4, 4, "mvhd") != 0 || bytes[movieHeader + 8] != 0) {
        throw std::runtime_error("unexpected movie header in " + file.string());
    }
    // next_track_ID sits 96 bytes past the header's size and type. That is version and flags (4),
    // four 32-bit times and scales (16), rate (4), volume (2), reserved (10), matrix (36) and
    // predefined (24).
    const std::size_t nextTrackAt = movieHeader + 8 + 96;
    const std::uint32_t trackId = get32(bytes, nextTrackAt);
    // The new box takes the current next track number, which is raised by one for any later track.
    set32(bytes, nextTrackAt, trackId + 1);
    // A first build with offset 0 yields the box's size. `boxFor` must therefore return the same
    // size whatever offset it is given.
    const std::size_t size = boxFor(trackId, 0).size();
    // The box goes at the old end of file, followed by an 8-byte media data header and then the
    // media. With a 10000-byte file and a 500-byte box, the media starts at 10000 + 500 + 8 =
    // 10508.
    bytes += boxFor(trackId, std::uint32_t(bytes.size() + size + 8));
    // The movie box grows by exactly the appended size, so it still encloses the new box.
    set32(bytes, moov, get32(bytes, moov) + std::uint32_t(size));
    // The media data box goes after the movie box, so no existing chunk offset changes.
    bytes += box("mdat", media);
    writeAll(file, bytes);
}

void makePlainClip(const fs::path& file) {
    // One second at 10 frames a second, picture only, laid out as `appendToMovie` expects.
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=10", "-t", "1", "-c:v", "libx264",
            "-pix_fmt", "yuv420p", file.string()});
}

// "4807.0380" for 48.1173: degrees and decimal minutes, as NMEA writes them.
std::string nmeaAngle(double degrees, int wholeDigits) {
    // For 11.5167 with 3 digits: whole is 11 and minutes is 31.002, printed as "011", "31" and
    // ".0020", giving "01131.0020".
    const int whole = int(degrees);
    const double minutes = (degrees - whole) * 60;
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%02d.%04d", wholeDigits, whole, int(minutes),
                  int((minutes - int(minutes)) * 10000 + 0.5));
    return text;
}

}  // namespace

namespace {

// A timed metadata track ("meta" handler) of `samples`, one chunk at `mediaOffset`, described
// by `sampleEntry`.
std::string metadataTrack(std::uint32_t trackId, std::uint32_t mediaOffset,
                          const std::string& sampleEntry, const std::vector<std::string>& samples) {
    const auto count = std::uint32_t(samples.size());
    // Version 0 track header fields after version and flags: creation and modification times,
    // track number, a reserved word, duration, 16 reserved bytes covering layer, group and volume,
    // then the matrix and a zero width and height.
    std::string trackHeader;
    put32(trackHeader, 0);  // created
    put32(trackHeader, 0);  // modified
    put32(trackHeader, trackId);
    put32(trackHeader, 0);
    put32(trackHeader, 1000);  // duration in the movie's time scale (ffmpeg's 1000)
    trackHeader.append(16, '\0');
    // The unity matrix: 1.0 in 16.16 fixed point on the first two diagonal entries and 1.0 in 2.30
    // on the last.
    for (std::uint32_t value : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) {
        put32(trackHeader, value);
    }
    put32(trackHeader, 0);
    put32(trackHeader, 0);

    std::string mediaHeader;
    // Media header: zero times, a time scale of 1000 and a duration of 1000, so the track lasts
    // one second.
    put32(mediaHeader, 0);
    put32(mediaHeader, 0);
    put32(mediaHeader, 1000);
    put32(mediaHeader, 1000);
    put16(mediaHeader, 0x55c4);  // "und"
    put16(mediaHeader, 0);

    std::string handler;
    // Handler: a zero predefined word, the type "meta", 12 reserved bytes and a zero-terminated
    // name.
    put32(handler, 0);
    handler += "meta";
    handler.append(12, '\0');
    handler += std::string("MetadataHandler") + '\0';

    std::string references;
    // One data reference whose flag 1 says the media lies in this same file.
    put32(references, 1);
    references += fullBox("url ", 1, "");

    std::string descriptions;
    put32(descriptions, 1);
    descriptions += sampleEntry;

    std::string times;
    // One run of `count` samples, each lasting 1000 / count ticks, so four samples last 250 each.
    // `samples` must not be empty, since the duration divides by its size.
    put32(times, 1);
    put32(times, count);
    put32(times, 1000 / count);
    std::string chunks;
    // One entry: from chunk 1 on there are `count` samples per chunk using description 1, so every
    // sample sits in the single chunk.
    put32(chunks, 1);
    put32(chunks, 1);
    put32(chunks, count);
    put32(chunks, 1);
    std::string sizes;
    // A default size of 0 means a size for each sample follows.
    put32(sizes, 0);
    put32(sizes, count);
    for (const auto& sample : samples) put32(sizes, std::uint32_t(sample.size()));
    std::string offsets;
    // The single chunk starts at `mediaOffset`, and the samples follow one another inside it in
    // the order of `samples`.
    put32(offsets, 1);
    put32(offsets, mediaOffset);

    const std::string table =
        box("stbl", fullBox("stsd", 0, descriptions) + fullBox("stts", 0, times) +
                        fullBox("stsc", 0, chunks) + fullBox("stsz", 0, sizes) +
                        fullBox("stco", 0, offsets));
    const std::string info =
        box("minf", fullBox("nmhd", 0, "") + box("dinf", fullBox("dref", 0, references)) + table);
    // Track header flag 1 marks the track as enabled.
    return box("trak", fullBox("tkhd", 1, trackHeader) +
                           box("mdia", fullBox("mdhd", 0, mediaHeader) +
                                           fullBox("hdlr", 0, handler) + info));
}

// A sample entry's fixed part: six reserved bytes and the data reference.
std::string sampleEntryHead() {
    // Data reference index 1 points at the single "url " entry of the track's dref.
    std::string head(6, '\0');
    put16(head, 1);
    return head;
}

void appendMetadataTrack(const fs::path& file, const std::string& sampleEntry,
                         const std::vector<std::string>& samples) {
    std::string media;
    // Samples are joined in the same order their sizes are listed, so each starts where the stsz
    // sizes put it.
    for (const auto& sample : samples) media += sample;
    appendToMovie(
        file,
        [&](std::uint32_t trackId, std::uint32_t mediaOffset) {
            return metadataTrack(trackId, mediaOffset, sampleEntry, samples);
        },
        media);
}

}  // namespace

void makeGpsTelemetryClip(const fs::path& file, kit::photos::GeoPoint point) {
    makePlainClip(file);
    std::vector<std::string> samples;
    // Four positions, the latitude rising by 1e-4 per sample. The first equals `point` exactly, so
    // its bytes can be searched for in the file.
    for (int i = 0; i < 4; ++i) {
        samples.push_back(cammPosition({point.latitude + i * 1e-4, point.longitude}));
    }
    // The camm sample entry holds only the fixed head.
    appendMetadataTrack(file, box("camm", sampleEntryHead()), samples);
}

void makeTimedMetadataClip(const fs::path& file, const std::string& key, const std::string& value) {
    makePlainClip(file);
    // Apple's metadata entry: a key table whose key 1 is `key`, typed as UTF-8 text.
    std::string name("mdta");
    // The key's name is the namespace "mdta" followed by `key`.
    name += key;
    std::string type;
    put32(type, 0);  // well-known types
    put32(type, 1);  // UTF-8
    // The key table holds one entry whose box type is the big-endian index 1. Inside it, keyd
    // names the key and dtyp types its value.
    const std::string keys = box("keys", box("\0\0\0\1", box("keyd", name) + box("dtyp", type)));
    std::string sample;
    // Each sample is itself a box: its size is the value's length plus 8, its type is the local
    // key index 1, and the text follows.
    put32(sample, std::uint32_t(value.size() + 8));
    put32(sample, 1);
    sample += value;
    // Two identical samples share the one chunk.
    appendMetadataTrack(file, box("mebx", sampleEntryHead() + keys), {sample, sample});
}

void makeDashcamClip(const fs::path& file, kit::photos::GeoPoint point) {
    makePlainClip(file);
    // A NextBase-style "freeGPS " block: its size, the tag, the camera's clock at 52, then an
    // NMEA sentence.
    std::string block;
    // The block is 256 bytes in all, and its first word is its size. Zero fill pads it out to the
    // clock at 52, to the sentence at 80 and to the end.
    put32(block, 256);
    block += "freeGPS ";
    block.resize(52, '\0');
    block += "20240102030405";
    block.resize(80, '\0');
    block += "$GPRMC,030405.00,A," + nmeaAngle(point.latitude, 2) + ",N," +
             nmeaAngle(point.longitude, 3) + ",E,0.0,0.0,020124,,,A*00\r\n";
    block.resize(256, '\0');
    // The list ignores the track number. Its body is a version word, a count of 1, then the
    // block's offset and size.
    const auto list = [&](std::uint32_t, std::uint32_t mediaOffset) {
        std::string body;
        put32(body, 0x101);  // version
        put32(body, 1);
        put32(body, mediaOffset);
        put32(body, std::uint32_t(block.size()));
        return box("gps ", body);
    };
    // `appendToMovie` supplies the block's offset inside the new media data box after the movie
    // box.
    appendToMovie(file, list, block);
}

std::string dashcamBlockAtListedOffset(const fs::path& file) {
    const std::string bytes = readAll(file);
    // `list` is the position of the type. The body follows with the version word at +4, the count
    // at +8, the offset at +12 and the size at +16, hence the 20-byte check.
    const std::size_t list = bytes.find("gps ");
    if (list == std::string::npos || list + 20 > bytes.size()) return {};
    const std::uint32_t offset = get32(bytes, list + 12);
    if (offset + 12 > bytes.size()) return {};
    // The first 12 bytes are the block's size word and its "freeGPS " tag.
    return bytes.substr(offset, 12);
}

void makeFragmentedClip(const fs::path& file, const std::string& layout) {
    // `-g 5` puts a keyframe every 5 frames, half a second at 10 frames a second, so the
    // frag_keyframe layouts cut the two seconds into several fragments.
    ffmpeg({"-f",         "lavfi", "-i",        "testsrc=size=96x64:rate=10",
            "-f",         "lavfi", "-i",        "sine=d=2",
            "-t",         "2",     "-c:v",      "libx264",
            "-g",         "5",     "-pix_fmt",  "yuv420p",
            "-c:a",       "aac",   "-movflags", layout,
            file.string()});
}

int fragmentIndexEntries(const fs::path& file) {
    const std::string bytes = readAll(file);
    int entries = 0;
    // Every occurrence of the bytes "tfra" is read as a box type.
    for (std::size_t at = bytes.find("tfra"); at != std::string::npos;
         at = bytes.find("tfra", at + 4)) {
        // The version byte follows the type. Version 1 widens each entry's time and offset to 64
        // bits.
        const bool wide = bytes.at(at + 4) == 1;
        // After version and flags come the track number at +8, the length-size word at +12 and the
        // entry count at +16.
        const std::uint32_t lengths = get32(bytes, at + 12);
        const std::uint32_t count = get32(bytes, at + 16);
        // Three 2-bit fields each give a number's size minus one (fragment, run and sample
        // number), so a length word of 0 means 3 bytes of numbers per entry.
        const std::size_t numbers = ((lengths >> 4) & 3) + ((lengths >> 2) & 3) + (lengths & 3) + 3;
        std::size_t pos = at + 20;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Skips the entry's time to reach its fragment offset.
            pos += wide ? 8 : 4;
            std::uint64_t offset = get32(bytes, pos);
            if (wide) offset = (offset << 32) | get32(bytes, pos + 4);
            pos += (wide ? 8 : 4) + numbers;
            // Each listed offset must land on a box whose type, 4 bytes in, is "moof"; otherwise
            // the index is reported as -1.
            if (offset + 8 > bytes.size() || bytes.compare(offset + 4, 4, "moof") != 0) return -1;
            ++entries;
        }
    }
    // Entries are summed over every index found; a file without an index gives 0.
    return entries;
}

std::string cammCoordinateBytes(double value) {
    // Uses the same encoding as the camm samples, so tests can search raw bytes for one
    // coordinate.
    return littleEndianDouble(value);
}

std::string streamHashes(const fs::path& file) {
    // `-c copy` hashes packets without decoding them, so any change to the coded bytes of any
    // stream shows up.
    const ToolRun result = run({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0", "-c",
                                "copy", "-f", "streamhash", "-"});
    if (result.exitCode != 0) throw std::runtime_error("ffmpeg cannot read " + file.string());
    return result.out;
}

json streamsAndChapters(const fs::path& file) {
    const ToolRun result =
        run({"ffprobe", "-v", "error", "-of", "json", "-show_entries",
             "stream=index,codec_type,codec_tag_string:stream_disposition=attached_pic:"
             "chapter=start_time,end_time:chapter_tags=title",
             "-show_chapters", file.string()});
    if (result.exitCode != 0) throw std::runtime_error("ffprobe cannot read " + file.string());
    return json::parse(result.out);
}

json embeddedTagsOf(const fs::path& file) {
    const ToolRun result =
        run({"exiftool", "-q", "-j", "-ee", "-G3", "-a", "-u", "-n", file.string()});
    if (result.out.empty()) throw std::runtime_error("exiftool printed nothing");
    return json::parse(result.out).at(0);
}

}  // namespace writer_test
