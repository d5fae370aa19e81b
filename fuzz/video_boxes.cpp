// The video metadata editor: the movie box read into a tree and written back, and the whole
// edit of a file, once setting a location and a creation time and once making a copy without
// location (tracks and blocks that carry positions dropped). A file the edit accepted must come
// out as one it accepts again.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "kit/photos/writer/detail/Mp4Boxes.h"
#include "kit/photos/writer/detail/PendingFile.h"
#include "kit/photos/writer/detail/VideoMetadata.h"

namespace fs = std::filesystem;
using namespace kit::photos::detail;

namespace {

fs::path folder;

void writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each top-level movie box parses, serializes, and parses again to the same bytes.
void roundTripMovieBoxes(std::string_view file) {
    std::size_t pos = 0;
    while (file.size() - pos >= 8) {
        const auto header = mp4::readHeader(file.substr(pos, 16));
        if (!header) return;
        const std::uint64_t size = header->size == 0 ? file.size() - pos : header->size;
        if (size < header->headerSize || size > file.size() - pos) return;
        if (header->type == mp4::fourCC("moov")) {
            const auto body = file.substr(pos + header->headerSize, size - header->headerSize);
            if (const auto moov = mp4::parseBox(header->type, body)) {
                const std::string bytes = mp4::serialize(*moov);
                const auto again = mp4::parseBox(
                    header->type,
                    std::string_view(bytes).substr(mp4::readHeader(bytes)->headerSize));
                if (!again || mp4::serialize(*again) != bytes) std::abort();
            }
        }
        pos += size;
    }
}

// Whether every top-level box has a type of printable characters, as in any file a camera
// wrote. The editor checks only the first one, so a copy that leaves out the first box of a
// file without this may begin with a box it no longer takes for a movie.
bool printableTopLevelTypes(std::string_view file) {
    std::size_t pos = 0;
    while (file.size() - pos >= 8) {
        const auto header = mp4::readHeader(file.substr(pos, 16));
        if (!header) return false;
        for (int shift = 24; shift >= 0; shift -= 8) {
            const unsigned c = (header->type >> shift) & 0xff;
            if (c < 0x20 || c > 0x7e) return false;
        }
        const std::uint64_t size = header->size == 0 ? file.size() - pos : header->size;
        if (size < header->headerSize || size > file.size() - pos) return false;
        pos += size;
    }
    return true;
}

// The edited file, or none when the edit refused the source; the reason goes to `why`.
std::optional<std::string> edit(const fs::path& source, const VideoEdit& change,
                                std::string* why = nullptr) {
    const fs::path destination = folder / "edited.mp4";
    auto created = PendingFile::create(destination);
    if (!std::holds_alternative<std::unique_ptr<PendingFile>>(created)) std::abort();
    const auto& pending = std::get<std::unique_ptr<PendingFile>>(created);
    if (const auto error = writeEditedVideo(source, *pending, change)) {
        if (why) *why = error->localizedDescription;
        return std::nullopt;
    }
    std::ifstream in(pending->tempPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/lumora-fuzz-video-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    folder = pattern;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(folder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    roundTripMovieBoxes(bytes);

    const fs::path source = folder / "source.mov";
    writeFile(source, bytes);

    VideoEdit place;
    place.location = VideoEdit::Location::set;
    place.point = {48.8584, 2.2945};
    place.creationTime = std::chrono::system_clock::time_point(std::chrono::seconds(1'600'000'000));
    place.utcOffset = std::chrono::minutes(120);

    VideoEdit withoutLocation;
    withoutLocation.location = VideoEdit::Location::remove;
    withoutLocation.dropLocationTracks = true;

    for (const VideoEdit& change : {place, withoutLocation}) {
        const auto edited = edit(source, change);
        if (!edited) continue;
        const fs::path again = folder / "again.mov";
        writeFile(again, *edited);
        std::string why;
        if (!edit(again, VideoEdit{}, &why) && printableTopLevelTypes(bytes)) {
            std::fprintf(stderr, "the edited file is refused: %s\n", why.c_str());
            std::abort();
        }
    }
    return 0;
}
