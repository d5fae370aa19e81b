/*
 * Checks the writer's edits for what they do to the file on disk rather than to its tags. The
 * edits are setLocation, setCreationDate and copyWithoutLocation. The tests cover an existing
 * sidecar whose other values must survive, a symbolic link that must stay a link, mode, owner and
 * extended attributes that must carry over, a hard-linked file that must be refused, and another
 * program changing the file just before the writer replaces it. Helpers from Tools.h make the
 * media and read their tags back. OtherProgram hooks the writer's replace step and must be alive
 * while the edit runs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "Tools.h"
#include "kit/photos/writer/MetadataWriter.h"
#include "kit/photos/writer/detail/PendingFile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using kit::photos::GeoPoint;
using kit::photos::WriteErrorCode;
using writer_test::bytesOf;
using writer_test::describe;
using writer_test::errorOf;
using writer_test::namesIn;
using writer_test::tagsOf;
using writer_test::TempFolder;

// A southern latitude, while the foreign sidecar holds a northern one, so a hemisphere kept from
// the old value would show as a wrong sign.
constexpr GeoPoint kSydney{-33.8568, 151.2153};

void writeText(const fs::path& file, const std::string& text) {
    // The temporary stream truncates the file and closes it at the end of the statement. Binary
    // mode writes the text without newline translation.
    std::ofstream(file, std::ios::binary) << text;
}

// A sidecar as another photo tool leaves it: a rating and keywords beside an old location and
// an old date.
void writeForeignSidecar(const fs::path& file) {
    // Written at the path the library itself derives, so each edit finds this sidecar as already
    // present instead of creating its own.
    writeText(kit::photos::sidecarPathFor(file),
              R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
 xmlns:exif="http://ns.adobe.com/exif/1.0/" xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmp:Rating="4" exif:GPSLatitude="10,30.0N" exif:GPSLongitude="20,15.0E"
 exif:DateTimeOriginal="2001-02-03T04:05:06+01:00">
<dc:subject><rdf:Bag><rdf:li>kept</rdf:li></rdf:Bag></dc:subject>
</rdf:Description></rdf:RDF></x:xmpmeta>
<?xpacket end="w"?>
)");
}

// Whatever program reads the file or its sidecar sees the new values, and the sidecar keeps
// what the edit did not touch.
TEST(ExistingSidecarTest, EditsReachTheFileAndItsSidecar) {
    // One JPEG, one PNG and one MP4, so each container the writer handles meets the same existing
    // sidecar.
    for (const char* name : {"photo.jpg", "photo.png", "clip.mp4"}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const fs::path file = folder.path() / name;
        writer_test::makeMedia(file);
        // The sidecar must exist before the first edit, or the writer would start a fresh one and
        // the kept values would never be tested.
        writeForeignSidecar(file);

        const auto located = kit::photos::setLocation(file, kSydney);
        ASSERT_FALSE(errorOf(located)) << describe(located);
        const auto dated =
            kit::photos::setCreationDate(file, sys_days{year{2022} / 5 / 1} + hours(12), hours(10));
        ASSERT_FALSE(errorOf(dated)) << describe(dated);

        const auto fileTags = tagsOf(file);
        // The file's coordinates are checked more loosely (1e-4) than the sidecar's (1e-7).
        EXPECT_NEAR(fileTags.at("Composite:GPSLatitude").get<double>(), kSydney.latitude, 1e-4);
        EXPECT_NEAR(fileTags.at("Composite:GPSLongitude").get<double>(), kSydney.longitude, 1e-4);
        const auto sidecar = tagsOf(kit::photos::sidecarPathFor(file));
        EXPECT_NEAR(sidecar.at("XMP:GPSLatitude").get<double>(), kSydney.latitude, 1e-7);
        EXPECT_NEAR(sidecar.at("XMP:GPSLongitude").get<double>(), kSydney.longitude, 1e-7);
        EXPECT_EQ(sidecar.at("XMP:DateTimeOriginal"), "2022:05:01 22:00:00+10:00");
        // The rating and keyword come from the foreign sidecar, which neither edit touched.
        EXPECT_EQ(sidecar.at("XMP:Rating"), 4);
        EXPECT_EQ(sidecar.at("XMP:Subject"), "kept");

        // nullopt removes the location. The sidecar must lose the coordinates it was given above.
        const auto removed = kit::photos::setLocation(file, std::nullopt);
        ASSERT_FALSE(errorOf(removed)) << describe(removed);
        EXPECT_FALSE(writer_test::mentionsLocation(tagsOf(kit::photos::sidecarPathFor(file))));
        // Only the media file and its sidecar remain, so no temporary or backup file was left
        // behind.
        EXPECT_EQ(namesIn(folder.path()),
                  (std::vector<std::string>{name, std::string(name) + ".xmp"}));
    }
}

TEST(LinkedFileTest, EditThroughASymbolicLinkChangesTheFileAndKeepsTheLink) {
    TempFolder folder;
    fs::create_directories(folder.path() / "originals");
    fs::create_directories(folder.path() / "library");
    const fs::path real = folder.path() / "originals" / "photo.jpg";
    const fs::path link = folder.path() / "library" / "photo.jpg";
    writer_test::makeMedia(real);
    // The target is relative and resolves from the library folder, so a writer that replaced the
    // link with a file would lose this exact text.
    fs::create_symlink("../originals/photo.jpg", link);

    const auto located = kit::photos::setLocation(link, kSydney);
    ASSERT_FALSE(errorOf(located)) << describe(located);
    const auto copied = kit::photos::copyWithoutLocation(link);
    ASSERT_FALSE(errorOf(copied)) << describe(copied);

    // The link itself is still a link with its original target text, so the edit went through it
    // to the real file.
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../originals/photo.jpg");
    // The location landed in the real file reached through the link.
    EXPECT_NEAR(tagsOf(real).at("Composite:GPSLatitude").get<double>(), kSydney.latitude, 1e-7);
    // No temporary file was left beside the real file.
    EXPECT_EQ(namesIn(folder.path() / "originals"), std::vector<std::string>{"photo.jpg"});
    // The copy goes where the user looks: beside the name they chose.
    EXPECT_EQ(std::get<fs::path>(copied), folder.path() / "library" / "photo (no location).jpg");
    // The copy is a regular file, not a second link to the original.
    EXPECT_FALSE(fs::is_symlink(std::get<fs::path>(copied)));
    EXPECT_FALSE(writer_test::mentionsLocation(tagsOf(std::get<fs::path>(copied))));
}

std::string attributeOf(const fs::path& file, const char* name) {
    // getxattr fails if the value is larger than this buffer. That failure, like a missing
    // attribute, reads as "(none)".
    char value[256];
    const ssize_t size = ::getxattr(file.c_str(), name, value, sizeof value);
    return size < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(size));
}

TEST(LinkedFileTest, PermissionsOwnerAndExtendedAttributesSurviveEveryEdit) {
    for (const char* name : {"photo.jpg", "clip.mov"}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const fs::path file = folder.path() / name;
        writer_test::makeMedia(file);
        // A replacement file made fresh would get the process's default mode, so keeping 0640
        // shows the mode was carried over.
        fs::permissions(file, fs::perms(0640));
        // Some filesystems refuse user attributes. The attribute check is then skipped rather than
        // failing the test.
        const bool attributes = ::setxattr(file.c_str(), "user.xdg.tags", "family", 6, 0) == 0;
        const bool root = ::geteuid() == 0;
        // Only root may hand a file to other ids, so ownership is checked only when running as
        // root.
        if (root) {
            ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
        }

        ASSERT_FALSE(errorOf(kit::photos::setLocation(file, kSydney)));
        ASSERT_FALSE(errorOf(kit::photos::setCreationDate(file, system_clock::now(), hours(1))));
        const auto copied = kit::photos::copyWithoutLocation(file);
        ASSERT_FALSE(errorOf(copied)) << describe(copied);

        // The edited original and the new copy must both carry the mode, attribute and owner.
        for (const fs::path& result : {file, std::get<fs::path>(copied)}) {
            SCOPED_TRACE(result.filename().string());
            EXPECT_EQ(writer_test::modeOf(result), 0640u);
            if (attributes) {
                EXPECT_EQ(attributeOf(result, "user.xdg.tags"), "family");
            }
            struct stat st {};
            ASSERT_EQ(::stat(result.c_str(), &st), 0);
            if (root) {
                EXPECT_EQ(st.st_uid, 4321u);
                EXPECT_EQ(st.st_gid, 4322u);
            }
        }
    }
}

// Replacing one name of a file with several would split it: the others would keep the old
// version. Such a file is refused whole; a copy, which changes nothing, is still made.
TEST(LinkedFileTest, AFileWithSeveralNamesIsNotSplit) {
    for (const char* name : {"photo.jpg", "clip.mp4"}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const fs::path file = folder.path() / name;
        const fs::path other = folder.path() / ("other-" + std::string(name));
        writer_test::makeMedia(file);
        // The file now has a second name, and both names share one set of bytes.
        fs::create_hard_link(file, other);
        const std::string before = bytesOf(file);

        const auto located = kit::photos::setLocation(file, kSydney);
        // Editing through the second name must be refused just like editing through the first.
        const auto dated = kit::photos::setCreationDate(other, system_clock::now(), hours(0));

        for (const auto* error : {errorOf(located), errorOf(dated)}) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, static_cast<std::int64_t>(WriteErrorCode::hardLinked));
            // The message must name the file so the user can tell which one was refused.
            EXPECT_NE(error->localizedDescription.find(name), std::string::npos)
                << error->localizedDescription;
        }
        EXPECT_EQ(bytesOf(file), before);
        // A link count still at 2 shows the names were not split into separate files.
        EXPECT_EQ(fs::hard_link_count(file), 2u);
        // A copy leaves the shared file unchanged, so it is allowed.
        EXPECT_FALSE(errorOf(kit::photos::copyWithoutLocation(file)));
    }
}

// Plays another program that touches the file once, at the moment the writer is about to put
// its new version in place.
class OtherProgram {
public:
    explicit OtherProgram(std::function<void(const fs::path&)> act) {
        // The hook is installed for the writer as a whole, not for one file, so its lifetime
        // decides which edits it affects.
        kit::photos::detail::setBeforeReplaceHook(
            [act = std::move(act), done = false](const fs::path& file) mutable {
                // std::exchange returns the old flag and sets it to true, so only the first
                // replace triggers the other program.
                if (!std::exchange(done, true)) act(file);
            });
    }
    // Clearing the hook keeps later edits, and later tests, free of it.
    ~OtherProgram() { kit::photos::detail::setBeforeReplaceHook({}); }
};

TEST(ConcurrentChangeTest, AnotherProgramsVersionStaysAndTheEditReportsIt) {
    struct Case {
        const char* name;
        const char* fileName;
        std::function<void(const fs::path&)> act;
        std::optional<std::string> left;  // what the file holds afterwards; nullopt: gone
    };
    const std::string theirs = "another program's version";
    // The cases cover the same file rewritten, a new file renamed over the name, and the name
    // removed. The last case checks that a video is handled too.
    const Case cases[] = {
        {"rewritten in place", "photo.jpg", [&](const fs::path& f) { writeText(f, theirs); },
         theirs},
        {"replaced by a rename", "photo.jpg",
         [&](const fs::path& f) {
             writeText(f.string() + ".new", theirs);
             // The rename puts a different file under the same name, so only the file's identity
             // changes and the name does not.
             fs::rename(f.string() + ".new", f);
         },
         theirs},
        {"removed", "photo.png", [](const fs::path& f) { fs::remove(f); }, std::nullopt},
        {"video rewritten", "clip.mp4", [&](const fs::path& f) { writeText(f, theirs); }, theirs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.path() / c.fileName;
        writer_test::makeMedia(file);
        const auto result = [&] {
            // Scoping the hook to this lambda limits it to this one setLocation call.
            OtherProgram other(c.act);
            return kit::photos::setLocation(file, kSydney);
        }();

        ASSERT_TRUE(errorOf(result));
        EXPECT_EQ(errorOf(result)->code,
                  static_cast<std::int64_t>(WriteErrorCode::changedMeanwhile))
            << errorOf(result)->localizedDescription;
        EXPECT_NE(errorOf(result)->localizedDescription.find(c.fileName), std::string::npos);
        if (c.left) {
            // The writer must not overwrite the other program's bytes.
            EXPECT_EQ(bytesOf(file), *c.left);
            // No temporary file is left behind either.
            EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{c.fileName});
        } else {
            // A removed file must stay removed; the writer must not recreate it.
            EXPECT_TRUE(namesIn(folder.path()).empty());
        }
    }
}

bool namesAPlace(const nlohmann::json& tags) {
    if (writer_test::mentionsLocation(tags)) return true;
    for (const auto& [key, value] : tags.items()) {
        // Matching is by substring of the tag name. For example,
        // "IPTC:Country-PrimaryLocationName" matches through "Country" and
        // "XMP-iptcExt:LocationShownCity" through "City".
        for (const char* part : {"City", "State", "Country", "Province"}) {
            if (key.find(part) != std::string::npos) return true;
        }
    }
    return false;
}

// Names of the place give it away as well as coordinates do; a copy keeps neither.
TEST(CopyWithoutLocationTest, PlaceNamesGoWithTheCoordinates) {
    for (const char* name : {"photo.jpg", "photo.png"}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const fs::path file = folder.path() / name;
        writer_test::makeMedia(file);
        writer_test::tagLikeACamera(file);
        std::vector<std::string> argv = {"exiftool",
                                         "-q",
                                         "-overwrite_original",
                                         "-XMP-photoshop:City=Paris",
                                         "-XMP-photoshop:Country=France",
                                         "-XMP-iptcCore:Location=Trocadero",
                                         "-XMP-iptcExt:LocationShownCity=Paris"};
        // IPTC place names are added only to the JPEG.
        if (fs::path(name).extension() == ".jpg") {
            argv.insert(argv.end(),
                        {"-IPTC:City=Paris", "-IPTC:Country-PrimaryLocationName=France"});
        }
        argv.push_back(file.string());
        ASSERT_EQ(writer_test::run(argv).exitCode, 0);
        // Without place names in the original, the check on the copy would pass for nothing.
        ASSERT_TRUE(namesAPlace(writer_test::everyTagOf(file)));

        const auto copied = kit::photos::copyWithoutLocation(file);
        ASSERT_FALSE(errorOf(copied)) << describe(copied);

        const auto tags = writer_test::everyTagOf(std::get<fs::path>(copied));
        EXPECT_FALSE(namesAPlace(tags)) << tags.dump(1);
        // value returns an empty string when the tag is missing, so a dropped keyword fails here
        // too.
        EXPECT_EQ(tags.value("XMP-dc:Subject", ""), "holiday") << "the rest stays";
    }
}

// A second picture after the first (as multi-picture JPEGs store their previews) has its own
// Exif, with the same coordinates, which the rewrite does not reach: no copy is better than a
// copy that still tells where the photo was taken.
TEST(CopyWithoutLocationTest, ALocationTheRewriteCannotReachStopsTheCopy) {
    TempFolder folder;
    const fs::path file = folder.path() / "photo.jpg";
    writer_test::makeMedia(file);
    writer_test::tagLikeACamera(file);
    const std::string single = bytesOf(file);
    // The second copy of the bytes carries the same Exif, with the same coordinates, behind the
    // first image.
    writeText(file, single + single);

    const auto copied = kit::photos::copyWithoutLocation(file);

    ASSERT_TRUE(errorOf(copied));
    EXPECT_EQ(errorOf(copied)->code,
              static_cast<std::int64_t>(WriteErrorCode::locationNotRemovable));
    // A refused copy must leave the original untouched and create no partial copy.
    EXPECT_EQ(bytesOf(file), single + single);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"photo.jpg"});
}

}  // namespace
