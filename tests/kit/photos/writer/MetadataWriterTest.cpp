#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "Tools.h"
#include "kit/photos/writer/MetadataWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using kit::photos::GeoPoint;
using kit::photos::WriteError;
using kit::photos::WriteErrorCode;
using kit::photos::Written;
using nlohmann::json;
using writer_test::tagsOf;
using writer_test::without;
using writer_test::withoutFileTags;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "lumora-writer-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(path_);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
}

// A photo as a camera and a previous tool would leave it: camera tags, a capture date, an old GPS
// fix in EXIF and XMP, keywords.
void tagLikeACamera(const fs::path& file) {
    std::vector<std::string> argv = {"exiftool",
                                     "-q",
                                     "-overwrite_original",
                                     "-EXIF:Make=LumoraCam",
                                     "-EXIF:Model=Test One",
                                     "-EXIF:Artist=Ada",
                                     "-EXIF:DateTimeOriginal=2019:06:07 08:09:10",
                                     "-EXIF:CreateDate=2019:06:07 08:09:10",
                                     "-EXIF:OffsetTimeOriginal=+01:00",
                                     "-EXIF:SubSecTimeOriginal=42",
                                     "-EXIF:GPSLatitude=10.5",
                                     "-EXIF:GPSLatitudeRef=N",
                                     "-EXIF:GPSLongitude=20.25",
                                     "-EXIF:GPSLongitudeRef=E",
                                     "-EXIF:GPSAltitude=120",
                                     "-EXIF:GPSAltitudeRef=0",
                                     "-EXIF:GPSTimeStamp=08:09:10",
                                     "-EXIF:GPSDateStamp=2019:06:07",
                                     "-XMP-exif:GPSLatitude=10.5",
                                     "-XMP-exif:GPSLongitude=20.25",
                                     "-XMP-dc:Subject=holiday",
                                     "-XMP-photoshop:DateCreated=2019:06:07 08:09:10+01:00",
                                     "-XMP-xmp:CreateDate=2019:06:07 08:09:10+01:00"};
    const std::string ext = file.extension().string();
    if (ext == ".jpg" || ext == ".tif") argv.push_back("-IPTC:Keywords=holiday");
    argv.push_back(file.string());
    ASSERT_EQ(writer_test::run(argv).exitCode, 0) << file;
}

bool mentionsLocation(const json& tags) {
    for (const auto& [key, value] : tags.items()) {
        if (key.find("GPS") != std::string::npos || key.find("Location") != std::string::npos) {
            return true;
        }
    }
    return false;
}

template <class T>
const WriteError* errorOf(const kit::photos::WriteResult<T>& result) {
    return std::get_if<WriteError>(&result);
}

template <class T>
std::string describe(const kit::photos::WriteResult<T>& result) {
    const auto* error = errorOf(result);
    return error ? error->localizedDescription : std::string("ok");
}

// Bytes and layout move when metadata is rewritten; these tags describe where things sit, not
// what the photo says.
const std::vector<std::string> kLayoutTags = {"Offset", "ByteCount", "XMP:XMPToolkit"};

const std::vector<std::string> kDateTags = {"DateTimeOriginal", "CreateDate", "DateCreated",
                                            "OffsetTime",       "SubSecTime", "SubSec"};

class ImageWriteTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        photo_ = folder_.path() / ("photo" + GetParam());
        writer_test::makeMedia(photo_);
        tagLikeACamera(photo_);
        fs::permissions(photo_, fs::perms(0640));
        tagsBefore_ = withoutFileTags(tagsOf(photo_));
        pixelsBefore_ = writer_test::pixelsOf(photo_);
    }

    // Everything but `changed` reads back as before, the pixels decode the same and nothing but
    // `expectedNames` is left in the folder.
    void expectOnlyChanged(const fs::path& file, const std::vector<std::string>& changed) {
        auto parts = changed;
        parts.insert(parts.end(), kLayoutTags.begin(), kLayoutTags.end());
        EXPECT_EQ(without(withoutFileTags(tagsOf(file)), parts), without(tagsBefore_, parts));
        EXPECT_EQ(writer_test::pixelsOf(file), pixelsBefore_);
        EXPECT_EQ(modeOf(file), 0640u);
    }

    TempFolder folder_;
    fs::path photo_;
    json tagsBefore_;
    std::string pixelsBefore_;
};

TEST_P(ImageWriteTest, NewLocationReplacesEveryOldCoordinate) {
    struct Case {
        GeoPoint point;
        const char* latRef;
        const char* lonRef;
    };
    for (const Case& c : {Case{{-33.85678441, -70.66926551}, "S", "W"},
                          Case{{48.8583701, 2.2944813}, "N", "E"}, Case{{0, 0}, "N", "E"}}) {
        const auto result = kit::photos::setLocation(photo_, c.point);
        ASSERT_FALSE(errorOf(result)) << describe(result);

        const json tags = tagsOf(photo_);
        EXPECT_NEAR(tags.at("Composite:GPSLatitude").get<double>(), c.point.latitude, 1e-7);
        EXPECT_NEAR(tags.at("Composite:GPSLongitude").get<double>(), c.point.longitude, 1e-7);
        EXPECT_EQ(tags.at("EXIF:GPSLatitudeRef"), c.latRef);
        EXPECT_EQ(tags.at("EXIF:GPSLongitudeRef"), c.lonRef);
        EXPECT_EQ(tags.at("EXIF:GPSVersionID"), "2 3 0 0");
        for (const char* stale : {"EXIF:GPSAltitude", "EXIF:GPSTimeStamp", "EXIF:GPSDateStamp",
                                  "XMP:GPSLatitude", "XMP:GPSLongitude"}) {
            EXPECT_FALSE(tags.contains(stale)) << stale;
        }
        expectOnlyChanged(photo_, {"GPS"});
    }
    EXPECT_EQ(namesIn(folder_.path()), std::vector<std::string>{photo_.filename().string()});
}

TEST_P(ImageWriteTest, RemovingTheLocationLeavesNoCoordinate) {
    const auto result = kit::photos::setLocation(photo_, std::nullopt);
    ASSERT_FALSE(errorOf(result)) << describe(result);

    EXPECT_FALSE(mentionsLocation(tagsOf(photo_)));
    expectOnlyChanged(photo_, {"GPS"});
}

TEST_P(ImageWriteTest, CreationDateIsTheWallTimeAtTheGivenOffset) {
    struct Case {
        sys_seconds instant;
        milliseconds fraction;
        minutes offset;
        const char* wallTime;
        const char* offsetText;
        const char* subSecond;  // empty: none written
    };
    // 2021-03-04 00:36:07 UTC.
    const sys_seconds instant = sys_days{year{2021} / 3 / 4} + hours(0) + minutes(36) + seconds(7);
    for (const Case& c :
         {Case{instant, milliseconds(0), minutes(330), "2021:03:04 06:06:07", "+05:30", ""},
          Case{instant, milliseconds(250), minutes(-300), "2021:03:03 19:36:07", "-05:00",
               "250"}}) {
        const auto result = kit::photos::setCreationDate(photo_, c.instant + c.fraction, c.offset);
        ASSERT_FALSE(errorOf(result)) << describe(result);

        const json tags = tagsOf(photo_);
        EXPECT_EQ(tags.at("EXIF:DateTimeOriginal"), c.wallTime);
        EXPECT_EQ(tags.at("EXIF:CreateDate"), c.wallTime);
        EXPECT_EQ(tags.at("EXIF:OffsetTimeOriginal"), c.offsetText);
        EXPECT_EQ(tags.at("EXIF:OffsetTimeDigitized"), c.offsetText);
        if (*c.subSecond) {
            EXPECT_EQ(tags.at("EXIF:SubSecTimeOriginal").dump(), c.subSecond);
        } else {
            EXPECT_FALSE(tags.contains("EXIF:SubSecTimeOriginal"));
        }
        const std::string xmpDate = std::string(c.wallTime) +
                                    (*c.subSecond ? "." + std::string(c.subSecond) : "") +
                                    c.offsetText;
        EXPECT_EQ(tags.at("XMP:DateCreated"), xmpDate);
        EXPECT_EQ(tags.at("XMP:CreateDate"), xmpDate);
        expectOnlyChanged(photo_, kDateTags);
    }
}

TEST_P(ImageWriteTest, CopyWithoutLocationLeavesTheOriginalAndTakesTheNextFreeName) {
    const std::string originalBytes = writer_test::bytesOf(photo_);

    const auto first = kit::photos::copyWithoutLocation(photo_);
    const auto second = kit::photos::copyWithoutLocation(photo_);
    ASSERT_FALSE(errorOf(first)) << describe(first);
    ASSERT_FALSE(errorOf(second)) << describe(second);

    EXPECT_EQ(std::get<fs::path>(first), folder_.path() / ("photo (no location)" + GetParam()));
    EXPECT_EQ(std::get<fs::path>(second), folder_.path() / ("photo (no location 2)" + GetParam()));
    EXPECT_EQ(writer_test::bytesOf(photo_), originalBytes);
    for (const auto& copy : {std::get<fs::path>(first), std::get<fs::path>(second)}) {
        EXPECT_FALSE(mentionsLocation(tagsOf(copy))) << copy;
        expectOnlyChanged(copy, {"GPS"});
    }
    EXPECT_EQ(namesIn(folder_.path()).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageWriteTest,
                         ::testing::Values(".jpg", ".png", ".tif", ".webp"),
                         [](const auto& info) { return info.param.substr(1); });

}  // namespace
