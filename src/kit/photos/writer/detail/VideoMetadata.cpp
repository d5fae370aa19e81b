// Kept whole: one MP4/QuickTime rewrite whose steps share its box layout and offset tables.
#include "kit/photos/writer/detail/VideoMetadata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kit/photos/writer/detail/LocationTracks.h"
#include "kit/photos/writer/detail/MovieMetadata.h"
#include "kit/photos/writer/detail/Mp4Boxes.h"
#include "kit/photos/writer/detail/PendingFile.h"
#include "kit/photos/writer/detail/SampleTable.h"
#include "kit/photos/writer/detail/VideoXmp.h"

namespace kit::photos::detail {

namespace fs = std::filesystem;
using mp4::Box;
using mp4::fourCC;

namespace {

// A movie box larger than this is not a phone's or a camera's.
constexpr std::uint64_t kMaxMovieBox = 512ull << 20;

// Read-only descriptor closed on destruction; fd() is negative when open failed, and
// writeEditedVideo checks it before any read. Copying is deleted so that the descriptor is closed
// only once.
class SourceFile {
public:
    explicit SourceFile(const fs::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~SourceFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    int fd() const { return fd_; }

    // Exactly `length` bytes from `offset`, or an errno.
    int read(std::uint64_t offset, std::size_t length, std::string& out) const {
        // The string is resized first, then filled by pread until full. EINTR is retried, and a
        // zero-length read before the end means the file is shorter than asked, reported as EIO.
        out.resize(length);
        std::size_t have = 0;
        while (have < length) {
            const ssize_t n =
                ::pread(fd_, out.data() + have, length - have, static_cast<off_t>(offset + have));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (n == 0) return EIO;
            have += static_cast<std::size_t>(n);
        }
        return 0;
    }

private:
    int fd_;
};

// One top-level box as it lies in the source. offset and size stay those of the source; removed
// drops it from the output; replacement holds the whole new box, header included.
struct TopBox {
    mp4::FourCC type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    unsigned headerSize = 8;
    bool removed = false;
    std::optional<std::string> replacement;  // the whole box, when edited

    std::uint64_t newSize() const { return replacement ? replacement->size() : size; }
};

WriteError damaged(const fs::path& file, const std::string& why) {
    return makeError(WriteErrorCode::corruptFile, file.string() + " is damaged: " + why);
}

WriteError unsupported(const fs::path& file, const std::string& why) {
    return makeError(WriteErrorCode::unsupportedFormat,
                     "cannot edit the video " + file.string() + ": " + why);
}

// All four bytes of the type must be printable ASCII.
bool isPrintable(mp4::FourCC type) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned c = (type >> shift) & 0xff;
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

// Walks the top-level boxes in file order, so the result is sorted by offset, which moved() relies
// on.
std::variant<std::vector<TopBox>, WriteError> readTopLevel(const SourceFile& source,
                                                           std::uint64_t fileSize,
                                                           const fs::path& file) {
    std::vector<TopBox> boxes;
    std::string header;
    for (std::uint64_t pos = 0; pos < fileSize;) {
        const std::uint64_t left = fileSize - pos;
        if (left < 8) return damaged(file, "it ends inside a box");
        // Up to 16 bytes are read so that a header with a 64-bit size can be parsed.
        if (const int error =
                source.read(pos, std::size_t(std::min<std::uint64_t>(16, left)), header)) {
            return ioError("cannot read", file, error);
        }
        const auto parsed = mp4::readHeader(header);
        // The first box tells an MP4 or QuickTime file from anything else named like one.
        if (boxes.empty() && (!parsed || !isPrintable(parsed->type))) {
            return unsupported(file, "it is not an MP4 or QuickTime file");
        }
        if (!parsed) return damaged(file, "a box at " + std::to_string(pos) + " has no size");
        TopBox box;
        box.type = parsed->type;
        box.offset = pos;
        // Size 0 means the box runs to the end of the file: at offset 992 of a 1000-byte file it
        // gets size 8.
        box.size = parsed->size == 0 ? left : parsed->size;
        box.headerSize = parsed->headerSize;
        if (box.size > left) {
            return damaged(file, "the " + mp4::fourCCText(box.type) + " box runs past the end");
        }
        boxes.push_back(box);
        pos += box.size;
    }
    return boxes;
}

// Every reference from the movie to the file's bytes that moves when boxes before it change
// size: the chunk offsets of each track and a dashcam's GPS block list.
struct OffsetTable {
    // Points into the movie tree, so tables are collected only after every edit that reshapes that
    // tree. offsets are the source file's values; wide tells whether the box is currently "co64".
    Box* box;
    std::vector<std::uint64_t> offsets;
    bool wide;
};

// Reads every chunk-offset box of every track. A track with "saio" is refused, because its offsets
// into the file would be left unmoved.
std::optional<WriteError> collectOffsets(Box& moov, const fs::path& file,
                                         std::vector<OffsetTable>& tables) {
    for (auto& track : moov.children) {
        if (track.type != fourCC("trak")) continue;
        Box* sampleTable = track.find({fourCC("mdia"), fourCC("minf"), fourCC("stbl")});
        if (!sampleTable) return damaged(file, "a track has no sample table");
        if (sampleTable->child(fourCC("saio"))) {
            return unsupported(file, "it holds sample information at absolute offsets");
        }
        for (auto& box : sampleTable->children) {
            if (box.type != fourCC("stco") && box.type != fourCC("co64")) continue;
            auto offsets = chunkOffsets(box);
            if (!offsets) return damaged(file, "a chunk offset table is cut short");
            tables.push_back({&box, std::move(*offsets), box.type == fourCC("co64")});
        }
    }
    return std::nullopt;
}

// A dashcam's list of its GPS blocks, which lie among the media data: version, count, then
// each block's 32-bit offset and size. Blocks it cannot place keep their offsets, and a box of
// that name that is no such list stays as it is.
void moveListedBlocks(Box& list,
                      const std::function<std::optional<std::uint64_t>(std::uint64_t)>& to) {
    // The 4-byte version is skipped. A count larger than the remaining bytes can hold at 8 bytes
    // an entry makes the whole list stay as it is.
    mp4::Reader in{list.body};
    in.take(4);
    const std::uint32_t count = in.u32();
    if (!in.ok || count > in.left() / 8) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = in.pos;
        // Each entry's offset is mapped, and its size is read past unchanged.
        const auto offset = to(in.u32());
        in.u32();
        // An offset that cannot be placed, or that would not fit in 32 bits, keeps its old value.
        if (offset && *offset <= 0xffffffffu) mp4::setU32(list.body, at, std::uint32_t(*offset));
    }
}

// Calls `visit(type, offset of body, size of body)` for each box in `bytes`; false when one
// overruns them.
bool forEachBox(std::string_view bytes,
                const std::function<bool(mp4::FourCC, std::size_t, std::size_t)>& visit) {
    // Stops at the first header that cannot be read, is smaller than its own header or runs past
    // the bytes, or when visit returns false.
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto header = mp4::readHeader(bytes.substr(pos));
        if (!header) return false;
        // Size 0 means the box takes the rest of the bytes.
        const std::uint64_t size = header->size == 0 ? bytes.size() - pos : header->size;
        if (size < header->headerSize || size > bytes.size() - pos) return false;
        if (!visit(header->type, pos + header->headerSize,
                   std::size_t(size) - header->headerSize)) {
            return false;
        }
        pos += std::size_t(size);
    }
    return true;
}

// Fragments may name absolute file offsets: a track fragment's base data offset and the random
// access index's fragment offsets. They are moved in place; the boxes keep their size.
std::optional<WriteError> moveFragmentOffsets(
    std::vector<TopBox>& boxes, const SourceFile& file, const fs::path& source,
    const std::function<std::optional<std::uint64_t>(std::uint64_t)>& to) {
    // Shared with the move lambda. changed is reset after each box; outside is not, but it ends
    // the call at the first box that sets it.
    bool outside = false;
    bool changed = false;
    // Rewrites the 32- or 64-bit offset at `at` within the whole box's bytes. The box keeps its
    // length, so layouts computed beforehand stay valid.
    const auto move = [&](std::string& bytes, std::size_t at, bool wide) {
        changed = true;
        mp4::Reader in{std::string_view(bytes).substr(at)};
        const std::uint64_t offset = wide ? in.u64() : in.u32();
        const auto moved = to(offset);
        // Fails when the offset lies in no box that keeps its place, or when a 32-bit field cannot
        // hold the new value.
        if (!moved || (!wide && *moved > 0xffffffffu)) {
            outside = true;
        } else if (wide) {
            mp4::setU64(bytes, at, *moved);
        } else {
            mp4::setU32(bytes, at, std::uint32_t(*moved));
        }
    };
    for (auto& box : boxes) {
        const bool fragment = box.type == fourCC("moof");
        // Only fragments ("moof") and the fragment index ("mfra") are read; removed boxes are
        // skipped.
        if (box.removed || (!fragment && box.type != fourCC("mfra"))) continue;
        if (box.size > kMaxMovieBox) return unsupported(source, "a fragment is too large");
        std::string bytes;
        if (const int error = file.read(box.offset, std::size_t(box.size), bytes)) {
            return ioError("cannot read", source, error);
        }
        const std::string_view body = std::string_view(bytes).substr(box.headerSize);
        // Positions found within body are shifted by the header size to address `bytes`.
        const std::size_t base = box.headerSize;
        const bool readable =
            forEachBox(body, [&](mp4::FourCC type, std::size_t at, std::size_t size) {
                // Track fragment index entries are looked for only inside "mfra".
                const bool index = !fragment && type == fourCC("tfra");
                if (type != fourCC("traf") && !index) return true;
                if (index) {
                    mp4::Reader in{body.substr(at, size)};
                    // Version 1 gives 64-bit time and offset fields. The 7 bytes skipped are the
                    // rest of the version and flags plus the track ID.
                    const bool wide = in.u8() == 1;
                    in.take(7);
                    const std::uint32_t lengths = in.u32();
                    const std::uint32_t count = in.u32();
                    // Each 2-bit field holds a byte length minus one, so lengths 0x3F gives 4+4+4
                    // = 12 bytes per entry after time and offset, and 0 gives 3.
                    const std::size_t numbers =
                        ((lengths >> 4) & 3) + ((lengths >> 2) & 3) + (lengths & 3) + 3;
                    for (std::uint32_t i = 0; i < count && in.ok; ++i) {
                        in.take(wide ? 8 : 4);  // time
                        const std::size_t offsetAt = base + at + in.pos;
                        in.take((wide ? 8 : 4) + numbers);
                        // Only entries lying wholly inside the box are moved.
                        if (in.ok) move(bytes, offsetAt, wide);
                    }
                    return in.ok;
                }
                return forEachBox(body.substr(at, size), [&](mp4::FourCC inner, std::size_t innerAt,
                                                             std::size_t innerSize) {
                    if (inner != fourCC("tfhd")) return true;
                    mp4::Reader in{body.substr(at + innerAt, innerSize)};
                    // Only a "tfhd" with flag 1 carries an absolute base data offset; without it
                    // the fragment's data offsets are relative and nothing moves.
                    const std::uint32_t flags = in.u32() & 0xffffff;
                    in.u32();  // track
                    if ((flags & 1) == 0) return in.ok;
                    if (in.left() < 8) return false;
                    // The 64-bit base offset follows the 4-byte version and flags and the 4-byte
                    // track ID.
                    move(bytes, base + at + innerAt + 8, true);
                    return true;
                });
            });
        if (!readable) return damaged(source, "a fragment's boxes overrun it");
        if (outside) return damaged(source, "a fragment's data lies outside the file");
        // The replacement has the source's size, so moved() still treats the box as unresized.
        if (changed) box.replacement = std::move(bytes);
        changed = false;
    }
    return std::nullopt;
}

// A segment index gives sizes of what follows it, which must stay as they are.
std::optional<WriteError> checkSegmentIndex(const std::vector<TopBox>& boxes, std::size_t movie,
                                            std::uint64_t movieSize, const fs::path& source) {
    // Once a "sidx" has been seen, every later box must stay and keep its size; the index itself
    // and the boxes before it may change.
    bool indexed = false;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const TopBox& box = boxes[i];
        const std::uint64_t size = i == movie ? movieSize : box.newSize();
        if (indexed && (box.removed || size != box.size)) {
            return unsupported(source, "its segment index would no longer match its fragments");
        }
        indexed = indexed || box.type == fourCC("sidx");
    }
    return std::nullopt;
}

// Media data in other files keeps its offsets in those files, which this edit cannot follow.
bool refersToOtherFiles(const Box& moov) {
    // Reads each track's "dref" entries: size, type, then version and flags. Flag 1 means the
    // media is in this file.
    for (const auto& track : moov.children) {
        if (track.type != fourCC("trak")) continue;
        const Box* references =
            track.find({fourCC("mdia"), fourCC("minf"), fourCC("dinf"), fourCC("dref")});
        if (!references) continue;
        mp4::Reader in{references->body};
        in.take(4);
        const std::uint32_t count = in.u32();
        for (std::uint32_t i = 0; i < count && in.ok; ++i) {
            const std::uint32_t size = in.u32();
            in.u32();  // type
            const std::uint32_t flags = in.u32() & 0xffffff;
            // A malformed entry counts as referring elsewhere, so an unreadable table leads to
            // refusal rather than a guess.
            if (!in.ok || size < 12) return true;
            if ((flags & 1) == 0) return true;
            in.take(size - 12);
        }
        if (!in.ok) return true;
    }
    return false;
}

// Where each kept box starts in the new file, the movie box taking `movieSize` bytes.
struct Layout {
    // starts has one entry per box, removed ones included (they share the next box's start); end
    // is the new file's length.
    std::vector<std::uint64_t> starts;
    std::uint64_t end = 0;
};

// For example, ftyp 32 bytes, a movie box grown to 1200 and mdat 5000 bytes give starts 0, 32,
// 1232 and end 6232.
Layout layOut(const std::vector<TopBox>& boxes, std::size_t movie, std::uint64_t movieSize) {
    Layout layout;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        layout.starts.push_back(layout.end);
        if (boxes[i].removed) continue;
        layout.end += i == movie ? movieSize : boxes[i].newSize();
    }
    return layout;
}

std::optional<std::uint64_t> moved(std::uint64_t offset, const std::vector<TopBox>& boxes,
                                   std::size_t movie, const Layout& layout,
                                   std::uint64_t fileSize) {
    // An offset equal to the file's end maps to the new file's end.
    if (offset == fileSize) return layout.end;
    // The box holding the offset is the last one starting at or before it; the boxes must be in
    // file order.
    const auto after =
        std::upper_bound(boxes.begin(), boxes.end(), offset,
                         [](std::uint64_t value, const TopBox& box) { return value < box.offset; });
    if (after == boxes.begin()) return std::nullopt;
    const auto index = std::size_t(after - boxes.begin()) - 1;
    const TopBox& box = boxes[index];
    const bool resized = box.replacement && box.replacement->size() != box.size;
    // Offsets into the movie box, into a removed or resized box, or past the last box have no new
    // place. In the example above, an offset of 1500 in an mdat that started at 1032 maps to 1232
    // + 468 = 1700.
    if (index == movie || box.removed || resized || offset >= box.offset + box.size) {
        return std::nullopt;
    }
    return layout.starts[index] + (offset - box.offset);
}

// The sorted, merged ranges.
std::vector<ByteRange> merged(std::vector<ByteRange> ranges) {
    // Empty ranges are dropped, and overlapping or touching ranges are joined: [10,20), [15,30)
    // and [30,40) become [10,40).
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    std::vector<ByteRange> out;
    for (const auto& range : ranges) {
        if (range.begin >= range.end) continue;
        if (!out.empty() && range.begin <= out.back().end) {
            out.back().end = std::max(out.back().end, range.end);
        } else {
            out.push_back(range);
        }
    }
    return out;
}

// `ranges` (sorted and merged) less the headers of the top-level boxes: the samples of a
// damaged file may claim any bytes, and zeros over a header would break the copy's structure.
std::vector<ByteRange> outsideHeaders(const std::vector<ByteRange>& ranges,
                                      const std::vector<TopBox>& boxes) {
    // The boxes are in offset order, so the scan stops at the first box starting past the range.
    // Example: range [0,100) and a box at 40 with an 8-byte header give [0,40) and [48,100).
    std::vector<ByteRange> out;
    for (ByteRange range : ranges) {
        for (const TopBox& box : boxes) {
            if (box.offset >= range.end) break;
            const std::uint64_t headerEnd = box.offset + box.headerSize;
            if (headerEnd <= range.begin) continue;
            if (box.offset > range.begin) out.push_back({range.begin, box.offset});
            range.begin = headerEnd;
        }
        if (range.begin < range.end) out.push_back(range);
    }
    return out;
}

std::optional<WriteError> writeZeros(PendingFile& out, std::uint64_t length) {
    // One shared 64 KiB buffer of zeros is written as often as needed.
    static const std::vector<std::byte> zeros(64 * 1024);
    while (length > 0) {
        const auto piece = std::min<std::uint64_t>(length, zeros.size());
        if (auto error = out.write(std::span(zeros.data(), std::size_t(piece)))) return error;
        length -= piece;
    }
    return std::nullopt;
}

// Copies `range` of the source, writing zeros over the parts in `zeroed`.
std::optional<WriteError> copyWithZeros(PendingFile& out, int fd, ByteRange range,
                                        const std::vector<ByteRange>& zeroed) {
    // zeroed must be sorted and non-overlapping, as outsideHeaders returns it. Example: range
    // [0,100) with zeroed [20,30) and [90,120) copies 0–20, writes 10 zeros, copies 30–90, then
    // writes 10 zeros.
    std::uint64_t at = range.begin;
    for (const auto& zero : zeroed) {
        if (zero.end <= at || zero.begin >= range.end) continue;
        const std::uint64_t begin = std::max(zero.begin, at);
        const std::uint64_t end = std::min(zero.end, range.end);
        if (begin > at) {
            if (auto error = out.copyRange(fd, at, begin - at)) return error;
        }
        if (auto error = writeZeros(out, end - begin)) return error;
        at = end;
    }
    if (at < range.end) return out.copyRange(fd, at, range.end - at);
    return std::nullopt;
}

// QuickTime files name their brand "qt  ", or, when old, none at all.
bool isQuickTime(const SourceFile& source, const std::vector<TopBox>& boxes) {
    const auto brand = std::find_if(boxes.begin(), boxes.end(),
                                    [](const TopBox& box) { return box.type == fourCC("ftyp"); });
    // A file without "ftyp" is taken for QuickTime; a failed read of the brand counts as MP4.
    if (brand == boxes.end()) return true;
    std::string major;
    return source.read(brand->offset + brand->headerSize, 4, major) == 0 && major == "qt  ";
}

// The packet edited, or left as it is when it cannot be read and holds nothing the edit must
// change (a copy without location drops such a box later if it names a location).
std::optional<WriteError> editPacket(std::string& packet, const VideoEdit& edit) {
    // A failure is returned only when the edit must change the location in a packet that names one
    // and no location tracks are dropped, or when the arguments are invalid. Otherwise the packet
    // stays as it is.
    auto edited = editedXmpPacket(packet, edit);
    if (auto* error = std::get_if<WriteError>(&edited)) {
        const bool mustChange = edit.location != VideoEdit::Location::keep &&
                                !edit.dropLocationTracks && mentionsLocation(packet);
        if (mustChange ||
            error->code == static_cast<std::int64_t>(WriteErrorCode::invalidArgument)) {
            return *error;
        }
        return std::nullopt;
    }
    packet = std::move(std::get<std::string>(edited));
    return std::nullopt;
}

std::optional<WriteError> editXmp(Box& moov, std::vector<TopBox>& boxes, const SourceFile& file,
                                  const fs::path& source, const VideoEdit& edit) {
    // Collects the user data boxes of the movie and of each track; their "XMP_" leaves are edited
    // in place in the tree.
    std::vector<Box*> userData;
    if (Box* box = moov.child(fourCC("udta"))) userData.push_back(box);
    for (auto& track : moov.children) {
        if (track.type != fourCC("trak")) continue;
        if (Box* box = track.child(fourCC("udta"))) userData.push_back(box);
    }
    for (Box* holder : userData) {
        for (auto& box : holder->children) {
            if (box.type != fourCC("XMP_") || box.container) continue;
            if (auto error = editPacket(box.body, edit)) return error;
        }
    }
    for (auto& box : boxes) {
        // The size check guarantees that the identifier bytes read next lie inside the box.
        if (box.type != fourCC("uuid") || box.size < box.headerSize + kXmpUuid.size()) continue;
        std::string bytes;
        if (const int error = file.read(box.offset + box.headerSize, kXmpUuid.size(), bytes)) {
            return ioError("cannot read", source, error);
        }
        // `bytes` first holds the box's identifier; only an XMP one goes on, and its body is then
        // read into the same string.
        if (bytes != kXmpUuid) continue;
        if (box.size > kMaxMovieBox) return unsupported(source, "its XMP box is too large");
        if (const int error =
                file.read(box.offset + box.headerSize + kXmpUuid.size(),
                          std::size_t(box.size - box.headerSize - kXmpUuid.size()), bytes)) {
            return ioError("cannot read", source, error);
        }
        if (auto error = editPacket(bytes, edit)) return error;
        Box edited = mp4::leaf(fourCC("uuid"), std::string(kXmpUuid) + bytes);
        // The rebuilt box may differ in size, so offsets into it get no new place from moved().
        box.replacement = mp4::serialize(edited);
    }
    return std::nullopt;
}

// Boxes that hold media, its description or nothing.
bool isMediaOrPadding(mp4::FourCC type) {
    // None of these types is ever removed when location data is dropped below.
    switch (type) {
        case fourCC("ftyp"):
        case fourCC("styp"):
        case fourCC("moov"):
        case fourCC("mdat"):
        case fourCC("moof"):
        case fourCC("mfra"):
        case fourCC("sidx"):
        case fourCC("free"):
        case fourCC("skip"):
        case fourCC("wide"):
        case fourCC("pnot"):
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<WriteError> writeEditedVideo(const fs::path& source, PendingFile& out,
                                           const VideoEdit& edit) {
    const SourceFile file(source);
    // The size comes from fstat on the same descriptor that is read, not from the path.
    if (file.fd() < 0) return ioError("cannot open", source, errno);
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) return ioError("cannot open", source, errno);
    const auto fileSize = std::uint64_t(st.st_size);

    auto read = readTopLevel(file, fileSize, source);
    if (auto* error = std::get_if<WriteError>(&read)) return *error;
    auto& boxes = std::get<std::vector<TopBox>>(read);
    // boxes.size() marks "no movie box yet"; finding a second one reports damage.
    std::size_t movie = boxes.size();
    bool fragmented = false;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        fragmented = fragmented || boxes[i].type == fourCC("moof");
        if (boxes[i].type != fourCC("moov")) continue;
        if (movie != boxes.size()) return damaged(source, "it has two movie boxes");
        movie = i;
    }
    if (movie == boxes.size()) return damaged(source, "it has no movie box");
    const TopBox& movieBox = boxes[movie];
    // The limit is checked before the movie box's body is read into memory.
    if (movieBox.size > kMaxMovieBox) return unsupported(source, "its movie box is too large");

    std::string bytes;
    if (const int error = file.read(movieBox.offset + movieBox.headerSize,
                                    std::size_t(movieBox.size - movieBox.headerSize), bytes)) {
        return ioError("cannot read", source, error);
    }
    auto parsed = mp4::parseBox(fourCC("moov"), bytes);
    if (!parsed) return damaged(source, "a box in its movie box overruns it");
    Box& moov = *parsed;
    bytes.clear();
    fragmented = fragmented || moov.child(fourCC("mvex"));
    // External media is refused before any edit is made.
    if (refersToOtherFiles(moov)) return unsupported(source, "its media lies in other files");

    // Every edit of the movie tree happens here, before the offset tables are collected.
    if (edit.creationTime) {
        if (auto error = setCreationTime(moov, *edit.creationTime, edit.utcOffset)) return error;
    }
    if (auto error = editLocation(moov, edit, isQuickTime(file, boxes))) return error;
    if (editsXmp(edit)) {
        if (auto error = editXmp(moov, boxes, file, source, edit)) return error;
    }
    std::vector<ByteRange> toZero;
    if (edit.dropLocationTracks) {
        // stripLocationTracks is given toZero, whose ranges are later written as zeros during the
        // copy.
        if (auto error = stripLocationTracks(moov, file.fd(), fileSize, fragmented, toZero)) {
            return error;
        }
        for (auto& box : boxes) {
            if (isMediaOrPadding(box.type)) continue;
            // Any other top-level box is dropped when it is typed "GPS " or when its bytes (edited
            // or as in the source) mention a location.
            if (box.type == fourCC("GPS ") ||
                (box.replacement
                     ? mentionsLocation(*box.replacement)
                     : rangeMentionsLocation(file.fd(), {box.offset, box.offset + box.size}))) {
                box.removed = true;
            }
        }
    }
    toZero = outsideHeaders(merged(std::move(toZero)), boxes);

    std::vector<OffsetTable> tables;
    if (auto error = collectOffsets(moov, source, tables)) return error;
    // Wider offset tables make the movie box larger, which may move the media data past 4 GiB.
    std::uint64_t movieSize = moov.size();
    // Widening a table to "co64" grows the movie box and shifts all media after it, which can push
    // more offsets past 32 bits. Each round recomputes from the original offsets, so shifts never
    // compound, until the movie size settles; after five rounds the file is refused.
    for (int round = 0;; ++round) {
        const Layout layout = layOut(boxes, movie, movieSize);
        for (auto& table : tables) {
            std::vector<std::uint64_t> offsets;
            offsets.reserve(table.offsets.size());
            for (std::uint64_t offset : table.offsets) {
                const auto to = moved(offset, boxes, movie, layout, fileSize);
                if (!to) return damaged(source, "a chunk of samples lies outside the media data");
                offsets.push_back(*to);
            }
            setChunkOffsets(*table.box, offsets, table.wide);
            // A table once made wide stays wide in later rounds, so the movie size can only grow
            // and the loop tends to settle.
            table.wide = table.box->type == fourCC("co64");
        }
        const std::uint64_t size = moov.size();
        if (size == movieSize) break;
        if (round == 4) return unsupported(source, "its chunk offsets do not settle");
        movieSize = size;
    }

    // The final layout uses the settled movie size, which later steps must not change.
    const Layout layout = layOut(boxes, movie, movieSize);
    const auto to = [&](std::uint64_t offset) {
        return moved(offset, boxes, movie, layout, fileSize);
    };
    for (auto& box : moov.children) {
        // Only the movie's direct children are searched. The list keeps its length, so the movie
        // size stays as settled.
        if (box.type == fourCC("gps ")) moveListedBlocks(box, to);
    }
    if (auto error = moveFragmentOffsets(boxes, file, source, to)) return error;
    // Runs last, once every box's final size and removal are known.
    if (auto error = checkSegmentIndex(boxes, movie, movieSize, source)) return error;

    // Boxes are written in source order, so the output follows the layout. Removed boxes are
    // skipped, the movie box is serialized, replacements are written whole, and the rest is copied
    // with the collected ranges zeroed.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const TopBox& box = boxes[i];
        if (box.removed) continue;
        if (i == movie) {
            const std::string movieBytes = mp4::serialize(moov);
            if (auto error = out.write(std::as_bytes(std::span(movieBytes)))) return error;
            continue;
        }
        if (box.replacement) {
            if (auto error = out.write(std::as_bytes(std::span(*box.replacement)))) return error;
            continue;
        }
        if (auto error =
                copyWithZeros(out, file.fd(), {box.offset, box.offset + box.size}, toZero)) {
            return error;
        }
    }
    return std::nullopt;
}

}  // namespace kit::photos::detail
