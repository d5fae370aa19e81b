// Videos whose boxes contradict each other, as the video fuzz target found them: an edit either
// refuses the file or writes one with the source's top-level boxes that edits again.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "LibraryFixture.h"
#include "kit/photos/writer/detail/PendingFile.h"
#include "kit/photos/writer/detail/VideoMetadata.h"

namespace kit::photos::testing {
namespace {

using detail::VideoEdit;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The types of the top-level boxes, as far as their sizes lead.
std::vector<std::string> topLevelTypes(const std::string& bytes) {
    std::vector<std::string> types;
    for (std::size_t pos = 0; bytes.size() - pos >= 8;) {
        std::uint64_t size = 0;
        for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<unsigned char>(bytes[pos + i]);
        types.push_back(bytes.substr(pos + 4, 4));
        if (size < 8) break;
        pos += size;
        if (pos > bytes.size()) break;
    }
    return types;
}

// The edited file, or none when the edit refused the source.
std::optional<std::string> edited(const fs::path& source, const VideoEdit& edit) {
    auto created = detail::PendingFile::create(source.parent_path() / "edited.mov");
    const auto* pending = std::get_if<std::unique_ptr<detail::PendingFile>>(&created);
    if (!pending) return std::nullopt;
    if (detail::writeEditedVideo(source, **pending, edit)) return std::nullopt;
    return readAll((*pending)->tempPath());
}

TEST(DamagedVideoEdit, AnAcceptedEditKeepsTheTopLevelBoxesAndEditsAgain) {
    struct Case {
        const char* file;
        const char* damage;
    };
    const Case cases[] = {
        {"location-samples-in-file-type-box.mov",
         "a track whose sample entry names GPS has its one sample over the file-type box"},
        // Read sample by sample, its table took tens of seconds.
        {"billions-of-uniform-samples.mov",
         "a sample table of one size for 1.3 billion samples, 2.3 billion a chunk"},
    };
    VideoEdit place;
    place.location = VideoEdit::Location::set;
    place.point = {48.8584, 2.2945};
    place.creationTime = std::chrono::system_clock::time_point(std::chrono::seconds(1'600'000'000));
    VideoEdit copyWithoutLocation;
    copyWithoutLocation.location = VideoEdit::Location::remove;
    copyWithoutLocation.dropLocationTracks = true;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        TempDir dir;
        const fs::path source = dir.path() / c.file;
        const std::string original = readAll(fs::path(LUMORA_TEST_DATA) / "video" / c.file);
        ASSERT_FALSE(original.empty());
        writeBytes(source, original);
        for (const VideoEdit& edit : {place, copyWithoutLocation}) {
            const auto result = edited(source, edit);
            if (!result) continue;
            EXPECT_EQ(topLevelTypes(*result), topLevelTypes(original));
            const fs::path again = dir.path() / "again.mov";
            writeBytes(again, *result);
            EXPECT_TRUE(edited(again, VideoEdit{}));
        }
    }
}

}  // namespace
}  // namespace kit::photos::testing
