// Runs the real `lumora` photo commands on real files in a temporary folder and reads the
// results back with exiftool, independently of Lumora's own reader.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <optional>

#include "PhotoFiles.h"

namespace cli_test {
namespace {

// Converts with path.string(), the path's native narrow form, so paths built here compare equal to
// the ones the commands print.
QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Tags that leave a coordinate in a file, in every group exiftool knows.
QStringList gpsTagsIn(const fs::path& file) {
    // -a keeps duplicate tags and -G1 prefixes each key with its group (for example
    // XMP-exif:GPSLatitude), so one coordinate stored in two groups yields two keys; SourceFile is
    // dropped so an empty list means no coordinate tag at all.
    QJsonObject tags = readTags(file, {q("-a"), q("-G1"), q("-gps:all"), q("-xmp:gps*"),
                                       q("-quicktime:gps*"), q("-location*")});
    tags.remove(q("SourceFile"));
    return tags.keys();
}

class PhotoCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(haveTool(q("exiftool"))) << "exiftool is part of the build's test tools";
        // canonical, so the folder compared against printed paths is the resolved one even if the
        // temporary folder is reached through a symbolic link.
        photos = fs::canonical(home.path().toStdString()) / "Photos";
        fs::create_directories(photos);
        QProcessEnvironment environment = privateCommandEnvironment(home.path());
        // A fixed locale keeps number and date output the same whatever the desktop uses.
        environment.insert(q("LC_ALL"), q("C.UTF-8"));
        // Settings from the caller's shell would change what the commands log or which library
        // they read; the logging test adds a log level back through extra for its own runs.
        environment.remove(q("LUMORA_LOG_LEVEL"));
        environment.remove(q("LUMORA_LIBRARY_DIR"));
        this->environment = environment.toStringList();
    }

    ProcessResult lumora(const QStringList& arguments, const QStringList& extra = {}) {
        // extra adds entries, such as LUMORA_LOG_LEVEL=debug, for one run only.
        return runProcess(q(LUMORA_BINARY), arguments, environment + extra);
    }

    fs::path jpeg(const std::string& name, const QStringList& tags = {}) {
        const fs::path file = photos / name;
        writeImage(file, "JPG");
        // With no tags the JPEG is left exactly as writeImage made it.
        if (!tags.isEmpty()) setTags(file, tags);
        return file;
    }

    // A file that carries coordinates in EXIF and in XMP, as a phone and an editor leave them.
    fs::path locatedJpeg(const std::string& name) {
        // Later tests check that 48.8584 and 2.2945 and the date survive, or that the copy loses
        // both coordinate groups.
        return jpeg(
            name, {q("-GPSLatitude=48.8584"), q("-GPSLatitudeRef=N"), q("-GPSLongitude=2.2945"),
                   q("-GPSLongitudeRef=E"), q("-XMP-exif:GPSLatitude=48.8584"),
                   q("-XMP-exif:GPSLongitude=2.2945"), q("-DateTimeOriginal=2021:03:04 05:06:07")});
    }

    QTemporaryDir home;
    fs::path photos;
    QStringList environment;
};

TEST_F(PhotoCommandsTest, InfoReportsTypeDateAndLocationOfEachFile) {
    // ASSERT, not a skip: the video row of the expectations needs ffmpeg.
    ASSERT_TRUE(haveTool(q("ffmpeg")));
    const fs::path tagged = jpeg(
        "tagged.jpg", {q("-DateTimeOriginal=2021:03:04 05:06:07"), q("-OffsetTimeOriginal=-03:00"),
                       q("-GPSLatitude=33.8568"), q("-GPSLatitudeRef=S"),
                       q("-GPSLongitude=70.6483"), q("-GPSLongitudeRef=W")});
    const fs::path plain = jpeg("plain.jpg", {q("-DateTimeOriginal=2020:01:02 03:04:05")});
    writeVideo(photos / "clip.mp4", "2020-07-06T07:08:09Z", "+35.6895+139.6917/");

    struct Expected {
        const char* file;
        const char* mediaType;
        const char* creationDate;
        std::optional<std::pair<double, double>> location;
    };
    // The references S and W make both coordinates negative; for the video, 07:08:09Z in July is
    // 09:08:09 at +02:00.
    const Expected expected[] = {
        // 05:06:07 at -03:00 is 09:06:07 in Berlin's winter.
        {"tagged.jpg", "image", "2021-03-04T09:06:07+01:00", std::pair{-33.8568, -70.6483}},
        // No offset in the file: the device's zone, in winter.
        {"plain.jpg", "image", "2020-01-02T03:04:05+01:00", std::nullopt},
        {"clip.mp4", "video", "2020-07-06T09:08:09+02:00", std::pair{35.6895, 139.6917}},
    };
    QStringList files;
    // Files are passed in the order of expected, and both outputs must keep that order for the
    // index-based loop below.
    for (const Expected& e : expected) files << q(photos / e.file);

    const ProcessResult json = lumora(QStringList{q("info"), q("--json")} + files);
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    // A clean run writes nothing to stderr, so a warning there fails the test.
    EXPECT_TRUE(json.err.isEmpty()) << json.err.toStdString();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    const QJsonArray objects = document.array();
    // One JSON object per file given, with none skipped or merged.
    ASSERT_EQ(objects.size(), static_cast<qsizetype>(std::size(expected)));

    const ProcessResult text = lumora(QStringList{q("info")} + files);
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();

    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.file);
        const QJsonObject object = objects.at(static_cast<qsizetype>(i)).toObject();
        EXPECT_EQ(object.value(q("file")).toString(), q(photos / e.file));
        EXPECT_EQ(object.value(q("mediaType")).toString(), q(e.mediaType));
        if (e.creationDate) {
            EXPECT_EQ(object.value(q("creationDate")).toString(), q(e.creationDate));
            EXPECT_TRUE(text.out.contains(q("  creation date: ") + q(e.creationDate)));
        }
        if (e.location) {
            EXPECT_NEAR(object.value(q("latitude")).toDouble(), e.location->first, 1e-6);
            EXPECT_NEAR(object.value(q("longitude")).toDouble(), e.location->second, 1e-6);
        } else {
            EXPECT_TRUE(object.value(q("latitude")).isNull());
            EXPECT_TRUE(object.value(q("longitude")).isNull());
        }
        // Each file's block in the text form starts with its path, followed on the next line by
        // its media type.
        EXPECT_TRUE(text.out.contains(q(photos / e.file) + q("\n  media type: ") + q(e.mediaType)))
            << text.out.toStdString();
    }
    // Only plain.jpg has no location, so the text form prints null for both coordinates exactly
    // once.
    EXPECT_EQ(text.out.count(q("  latitude: null\n  longitude: null\n")), 1)
        << text.out.toStdString();
}

TEST_F(PhotoCommandsTest, FailuresExitOneWithOneStderrLineEachAndTheRestIsDone) {
    const fs::path good = locatedJpeg("good.jpg");
    const QString missing = q(photos / "missing.jpg");
    const QString folder = q(photos);
    writeWav(photos / "sound.wav");
    const QString sound = q(photos / "sound.wav");
    struct Case {
        QStringList arguments;
        int exitCode;
        QStringList failing;  // what the stderr lines name, in order
        int results;          // files reported on stdout
    };
    const Case cases[] = {
        {{q("info"), q(good)}, 0, {}, 1},
        {{q("info"), missing, q(good), folder}, 1, {missing, folder}, 1},
        {{q("info"), sound, q(good)}, 1, {sound}, 1},
        {{q("index"), folder}, 0, {}, 0},
        {{q("index"), missing}, 1, {missing}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ProcessResult result = lumora(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        const QStringList lines = result.errLines();
        // One stderr line per failure and nothing more, in argument order.
        ASSERT_EQ(lines.size(), c.failing.size()) << result.err.toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Each line reads "lumora COMMAND: PATH: reason", for example "lumora info:
            // …/missing.jpg: …".
            EXPECT_TRUE(lines.at(i).startsWith(q("lumora ") + c.arguments.front() + q(": ") +
                                               c.failing.at(i) + q(": ")))
                << lines.at(i).toStdString();
        }
        EXPECT_EQ(result.out.count(q("  media type: ")), c.results) << result.out.toStdString();
    }
}

TEST_F(PhotoCommandsTest, UsageErrorsExitTwoAndTouchNothing) {
    const fs::path good = locatedJpeg("good.jpg");
    const std::string before = bytesOf(good);
    const QString folder = q(photos);
    // Finer points of reading options, numbers and dates are covered by the argument tests.
    const QStringList cases[] = {
        {q("info")},
        {q("info"), q("--bogus"), q(good)},
        {q("index")},
        {q("index"), folder, folder},
        {q("copy-without-location")},
        {q("copy-without-location"), q("--all"), q(good)},
        {q("set-date"), q("2024-05-01T10:00:00")},
        {q("set-date"), q("yesterday"), q(good)},
        {q("set-date"), q("2023-02-29T10:00:00"), q(good)},
        {q("set-location"), q("--lat"), q("1"), q(good)},
        {q("set-location"), q("--lat"), q("1"), q("--lon"), q("2")},
        {q("set-location"), q("--lat"), q("north"), q("--lon"), q("2"), q(good)},
        {q("set-location"), q("--lat"), q("1"), q("--lon"), q("nan"), q(good)},
    };
    // Each case misses an argument, adds an unknown one or gives a value that is not valid:
    // 2023-02-29 is no date since 2023 is not a leap year, and "nan" is not accepted as a
    // coordinate.
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ProcessResult result = lumora(arguments);
        EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        // Exactly two stderr lines, the second of them the command's usage.
        ASSERT_EQ(result.errLines().size(), 2) << result.err.toStdString();
        EXPECT_TRUE(result.errLines().at(1).startsWith(q("usage: lumora ") + arguments.front()));
    }
    // No case may touch the file, and the folder must still hold only good.jpg: no copy or
    // temporary file is left behind.
    EXPECT_EQ(bytesOf(good), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(photos), fs::directory_iterator()), 1);
}

TEST_F(PhotoCommandsTest, CoordinatesOutsideTheirRangeAreUsageErrors) {
    const fs::path file = locatedJpeg("photo.jpg");
    const std::string before = bytesOf(file);
    struct Case {
        const char* latitude;
        const char* longitude;
        int exitCode;
    };
    // Ranges are inclusive (90 and 180 pass, 90.000001 fails), 1e3 is read as 1000 and fails, and
    // -12.25e0 shows that exponent notation is accepted; every refusal comes before the first
    // write, since before is taken once.
    const Case cases[] = {
        {"90.000001", "0", 2}, {"-91", "10", 2}, {"0", "180.0001", 2}, {"0", "-181", 2},
        {"1e3", "0", 2},       {"90", "180", 0}, {"-90", "-180", 0},   {"-12.25e0", "7", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.latitude) + " " + c.longitude);
        // The "--lat=VALUE" form is covered here, "--lon VALUE" as two arguments.
        const ProcessResult result = lumora(
            {q("set-location"), q("--lat=") + q(c.latitude), q("--lon"), q(c.longitude), q(file)});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        if (c.exitCode == 2) {
            // The error text names the allowed range.
            EXPECT_TRUE(result.err.contains(q("between"))) << result.err.toStdString();
            EXPECT_EQ(bytesOf(file), before);
        } else {
            const QJsonObject tags = readTags(file);
            EXPECT_NEAR(tags.value(q("GPSLatitude")).toDouble(), std::stod(c.latitude), 1e-6);
            EXPECT_NEAR(tags.value(q("GPSLongitude")).toDouble(), std::stod(c.longitude), 1e-6);
        }
    }
}

TEST_F(PhotoCommandsTest, SetLocationWritesEveryGoodFileAndReportsEachFailure) {
    const fs::path first = locatedJpeg("first.jpg");
    const fs::path second = jpeg("second.jpg");
    const fs::path png = photos / "third.png";
    writeImage(png, "PNG");
    writeText(photos / "notes.txt", "not a photo\n");
    ASSERT_TRUE(haveTool(q("ffmpeg")));
    const fs::path clip = photos / "clip.mp4";
    writeVideo(clip, "2020-07-06T07:08:09Z", "+35.6895+139.6917/");

    // Among the files, notes.txt is not a photo and missing.jpg does not exist; second.jpg has no
    // location yet, and the PNG and the video are written as well.
    const ProcessResult result =
        lumora({q("set-location"), q("--lat"), q("-33.8568"), q("--lon"), q("151.2153"), q(first),
                q(photos / "notes.txt"), q(second), q(photos / "missing.jpg"), q(png), q(clip)});

    // Exit 1 because some files failed, while stdout stays empty: set-location prints nothing for
    // the files it writes.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    const QStringList failures = result.errLines();
    // Exactly the two bad files fail, in argument order.
    ASSERT_EQ(failures.size(), 2) << result.err.toStdString();
    EXPECT_TRUE(failures.at(0).startsWith(q("lumora set-location: ") + q(photos / "notes.txt")))
        << failures.at(0).toStdString();
    EXPECT_TRUE(failures.at(1).startsWith(q("lumora set-location: ") + q(photos / "missing.jpg")))
        << failures.at(1).toStdString();

    for (const fs::path& file : {first, second, png, clip}) {
        SCOPED_TRACE(file.filename().string());
        const QJsonObject tags = readTags(file, {q("-a"), q("-G1")});
        // QuickTime keeps coordinates in 16.16 fixed point, about 1e-5 degrees.
        const double tolerance = file == clip ? 2e-5 : 1e-6;
        // Every coordinate the file holds now says the new place: the old XMP one is gone too.
        int coordinates = 0;
        for (auto it = tags.begin(); it != tags.end(); ++it) {
            if (it.key().endsWith(q(":GPSLatitude"))) {
                // abs, because a group may store only the magnitude and keep the hemisphere in a
                // separate reference tag; the sign is checked through the composite tag below.
                EXPECT_NEAR(std::abs(it.value().toDouble()), 33.8568, tolerance)
                    << it.key().toStdString();
                ++coordinates;
            }
            if (it.key().endsWith(q(":GPSLongitude"))) {
                EXPECT_NEAR(it.value().toDouble(), 151.2153, tolerance) << it.key().toStdString();
            }
        }
        // At least one latitude tag must exist, otherwise the loop above proves nothing.
        EXPECT_GE(coordinates, 1);
        const QJsonObject composite = readTags(file, {q("-Composite:GPSLatitude")});
        // The composite tag applies the reference, so south gives -33.8568.
        EXPECT_NEAR(composite.value(q("GPSLatitude")).toDouble(), -33.8568, tolerance);
    }
}

TEST_F(PhotoCommandsTest, SetDateTakesTheOffsetOrTheLocalZoneAtThatDate) {
    const fs::path file = locatedJpeg("photo.jpg");
    struct Case {
        const char* argument;
        const char* dateTimeOriginal;  // as the file records it, in Berlin
        const char* offset;
    };
    // Without an offset the local zone at that date applies (+02:00 in July, +01:00 in January);
    // with one, the instant is converted: 12:00+09:00 is 03:00Z, which is 05:00+02:00, and
    // 23:59:59-08:00 is 07:59:59Z on 1 January, which is 08:59:59+01:00, in the next year.
    const Case cases[] = {
        {"2024-07-01T12:00:00", "2024:07:01 12:00:00", "+02:00"},
        {"2024-01-15T08:30:00", "2024:01:15 08:30:00", "+01:00"},
        {"2024-05-01T12:00:00+09:00", "2024:05:01 05:00:00", "+02:00"},
        {"2024-05-01T06:30:00Z", "2024:05:01 08:30:00", "+02:00"},
        {"2023-12-31T23:59:59-08:00", "2024:01:01 08:59:59", "+01:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const ProcessResult result = lumora({q("set-date"), q(c.argument), q(file)});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
        const QJsonObject tags = readTags(file);
        EXPECT_EQ(tags.value(q("DateTimeOriginal")).toString(), q(c.dateTimeOriginal));
        EXPECT_EQ(tags.value(q("OffsetTimeOriginal")).toString(), q(c.offset));

        // The same instant comes back from info, in ISO 8601 with the offset.
        QString expected = q(c.dateTimeOriginal) + q(c.offset);
        // "2024:07:01 12:00:00+02:00" becomes "2024-07-01T12:00:00+02:00": characters 4 and 7 are
        // the date's colons, 10 the space.
        expected[4] = QLatin1Char('-');
        expected[7] = QLatin1Char('-');
        expected[10] = QLatin1Char('T');
        const ProcessResult info = lumora({q("info"), q("--json"), q(file)});
        ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(info.out.toUtf8())
                      .array()
                      .at(0)
                      .toObject()
                      .value(q("creationDate"))
                      .toString(),
                  expected);
    }
    // The date was rewritten five times, and the coordinates must still be those of locatedJpeg.
    EXPECT_NEAR(readTags(file).value(q("GPSLatitude")).toDouble(), 48.8584, 1e-6)
        << "a new date leaves the location alone";

    // A video keeps its creation time in UTC.
    ASSERT_TRUE(haveTool(q("ffmpeg")));
    const fs::path clip = photos / "clip.mp4";
    writeVideo(clip, "2020-07-06T07:08:09Z", "+35.6895+139.6917/");
    const ProcessResult video = lumora({q("set-date"), q("2024-05-01T12:00:00+09:00"), q(clip)});
    ASSERT_EQ(video.exitCode, 0) << video.err.toStdString();
    // 12:00 at +09:00 is 03:00 UTC, with no offset stored.
    EXPECT_EQ(readTags(clip, {q("-QuickTime:CreateDate")}).value(q("CreateDate")).toString(),
              q("2024:05:01 03:00:00"));
}

TEST_F(PhotoCommandsTest, CopyWithoutLocationPrintsEachCopyAndKeepsTheOriginals) {
    const fs::path first = locatedJpeg("first.jpg");
    const fs::path second = locatedJpeg("second.jpg");
    writeText(photos / "notes.txt", "not a photo\n");
    ASSERT_TRUE(haveTool(q("ffmpeg")));
    const fs::path clip = photos / "clip.mp4";
    writeVideo(clip, "2020-07-06T07:08:09Z", "+35.6895+139.6917/");
    const std::string firstBytes = bytesOf(first);
    const std::string clipBytes = bytesOf(clip);

    const ProcessResult result =
        lumora({q("copy-without-location"), q(first), q(photos / "notes.txt"), q(second), q(clip)});

    // Exit 1 for notes.txt alone; the other three files are still copied.
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_EQ(result.errLines().size(), 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(q(photos / "notes.txt")));
    const QStringList copies = result.outLines();
    // Copies are named "STEM (no location).EXT" beside the original, printed in argument order,
    // with the failed file left out.
    ASSERT_EQ(copies, (QStringList{q(photos / "first (no location).jpg"),
                                   q(photos / "second (no location).jpg"),
                                   q(photos / "clip (no location).mp4")}))
        << result.out.toStdString();
    for (const QString& copy : copies) {
        SCOPED_TRACE(copy.toStdString());
        ASSERT_TRUE(fs::exists(copy.toStdString()));
        // No coordinate tag in any group survives in a copy.
        EXPECT_EQ(gpsTagsIn(copy.toStdString()), QStringList());
    }
    EXPECT_EQ(readTags(copies.front().toStdString()).value(q("DateTimeOriginal")).toString(),
              q("2021:03:04 05:06:07"))
        << "only the location goes";
    // The originals are byte for byte unchanged, and second.jpg still holds both its EXIF and its
    // XMP coordinates.
    EXPECT_EQ(bytesOf(first), firstBytes);
    EXPECT_EQ(bytesOf(clip), clipBytes);
    EXPECT_NEAR(readTags(second).value(q("GPSLatitude")).toDouble(), 48.8584, 1e-6);
    EXPECT_NEAR(readTags(second, {q("-XMP:GPSLatitude")}).value(q("GPSLatitude")).toDouble(),
                48.8584, 1e-6);

    // A second copy does not overwrite the first one.
    const ProcessResult again = lumora({q("copy-without-location"), q(first)});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    ASSERT_EQ(again.outLines().size(), 1);
    // The new copy gets a name of its own instead of replacing the first copy.
    EXPECT_FALSE(copies.contains(again.outLines().front()));
    EXPECT_TRUE(fs::exists(again.outLines().front().toStdString()));
    EXPECT_EQ(gpsTagsIn(again.outLines().front().toStdString()), QStringList());
}

TEST_F(PhotoCommandsTest, IndexCountsByMediaTypeAndAlbum) {
    ASSERT_TRUE(haveTool(q("ffmpeg")));
    // Images counted are a.jpg, b.jpg, the screenshot PNG and Trip/c.jpg, with clip.mp4 the only
    // video; .hidden.jpg and .cache/d.jpg are expected to be left out, since the totals are 5
    // assets and 4 images.
    jpeg("a.jpg");
    jpeg("b.jpg");
    writeImage(photos / "Screenshot 2024-05-01.png", "PNG");
    writeVideo(photos / "clip.mp4", "2020-07-06T07:08:09Z", "+35.6895+139.6917/");
    writeWav(photos / "sound.wav");
    writeText(photos / "notes.txt", "not a photo\n");
    writeImage(photos / ".hidden.jpg", "JPG");
    writeImage(photos / "Trip" / "c.jpg", "JPG");
    writeImage(photos / ".cache" / "d.jpg", "JPG");

    const ProcessResult json = lumora({q("index"), q(photos), q("--json")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    QJsonParseError error{};
    const QJsonObject summary = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    EXPECT_EQ(summary.value(q("folder")).toString(), q(photos));
    // Music and notes are no assets.
    EXPECT_EQ(summary.value(q("assets")).toInt(), 5);
    const QJsonObject types = summary.value(q("mediaTypes")).toObject();
    EXPECT_EQ(types.value(q("image")).toInt(), 4);
    EXPECT_EQ(types.value(q("video")).toInt(), 1);
    EXPECT_EQ(types.value(q("audio")).toInt(), 0);
    EXPECT_EQ(types.value(q("unknown")).toInt(), 0);

    QMap<QString, int> counts;
    // Keys read "TYPE SUBTYPE TITLE", for example "smartAlbum 209 Recents"; comparing the whole
    // map also fails on an album that is not expected.
    for (const QJsonValue& album : summary.value(q("albums")).toArray()) {
        const QJsonObject object = album.toObject();
        const QString key = object.value(q("type")).toString() + q(" ") +
                            QString::number(object.value(q("subtype")).toInt()) + q(" ") +
                            object.value(q("title")).toString();
        counts[key] = object.value(q("count")).toInt();
    }
    // The Photos album counts the four assets directly in the folder (a, b, the screenshot, the
    // clip), and Trip only c.jpg.
    const QMap<QString, int> expected{
        {q("smartAlbum 209 Recents"), 5},
        {q("smartAlbum 202 Videos"), 1},
        {q("smartAlbum 211 Screenshots"), 1},
        {q("smartAlbum 217 RAW"), 0},
        {q("album 2 Photos"), 4},
        {q("album 2 Trip"), 1},
    };
    EXPECT_EQ(counts, expected);

    const ProcessResult text = lumora({q("index"), q(photos)});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    for (const char* line : {"assets: 5", "  image: 4", "  video: 1", "  audio: 0", "  unknown: 0",
                             "  Recents (smart album 209): 5", "  Videos (smart album 202): 1"}) {
        EXPECT_TRUE(text.outLines().contains(q(line))) << line << "\n" << text.out.toStdString();
    }
    // A folder album's line names its folder path.
    EXPECT_TRUE(text.outLines().contains(q("  Trip (folder ") + q(photos / "Trip") + q("): 1")));
}

TEST_F(PhotoCommandsTest, LogLinesGoToStderrSoStdoutCarriesOnlyResults) {
    const fs::path file = locatedJpeg("photo.jpg");
    // Debug level makes the commands log, which is what this test needs on stderr.
    const QStringList debug{q("LUMORA_LOG_LEVEL=debug")};

    const ProcessResult info = lumora({q("info"), q("--json"), q(file)}, debug);
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    QJsonParseError error{};
    const QJsonDocument infoJson = QJsonDocument::fromJson(info.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << info.out.toStdString();
    EXPECT_EQ(infoJson.array().size(), 1);
    // Log lines carry "Debug: " and go only to stderr; stdout still parses as a one-element array.
    EXPECT_TRUE(info.err.contains(q("Debug: "))) << info.err.toStdString();

    const ProcessResult copy = lumora({q("copy-without-location"), q(file)}, debug);
    ASSERT_EQ(copy.exitCode, 0) << copy.err.toStdString();
    EXPECT_EQ(copy.outLines(), QStringList{q(photos / "photo (no location).jpg")});
    EXPECT_TRUE(copy.err.contains(q("Debug: ")));

    const ProcessResult index = lumora({q("index"), q("--json"), q(photos)}, debug);
    ASSERT_EQ(index.exitCode, 0) << index.err.toStdString();
    const QJsonDocument indexJson = QJsonDocument::fromJson(index.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << index.out.toStdString();
    // Two assets: photo.jpg and "photo (no location).jpg", made by the copy step just above.
    EXPECT_EQ(indexJson.object().value(q("assets")).toInt(), 2);

    // The application keeps its log on standard output: here the refusal of a malformed link (a
    // valid one would start a window).
    const ProcessResult link = lumora({q("lumora://open?assetIds=broken")});
    EXPECT_EQ(link.exitCode, 1);
    EXPECT_TRUE(link.out.contains(q("Invalid URL or album path missing")))
        << link.out.toStdString();
    // The refusal shows on stdout only, not on stderr.
    EXPECT_FALSE(link.err.contains(q("Invalid URL or album path missing")));
}

TEST_F(PhotoCommandsTest, EveryCommandHasHelpAndTheTopLevelHelpListsThem) {
    const char* usages[][2] = {
        {"info", "info [--json] FILE…"},
        {"set-location", "set-location --lat LAT --lon LON FILE…"},
        {"set-date", "set-date DATETIME FILE…"},
        {"copy-without-location", "copy-without-location FILE…"},
        {"index", "index DIR [--json]"},
    };
    const ProcessResult top = lumora({q("--help")});
    EXPECT_EQ(top.exitCode, 0);
    for (const auto& [command, usage] : usages) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(top.out.contains(q("lumora ") + q(usage))) << top.out.toStdString();
        // --help after a file that does not exist still exits 0, so the missing file does not make
        // help fail.
        const ProcessResult help = lumora({q(command), q("/no/such/file"), q("--help")});
        EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
        EXPECT_TRUE(help.err.isEmpty());
        // A command's help goes to stdout and begins with the same usage line the top-level help
        // lists.
        EXPECT_TRUE(help.out.startsWith(q("usage: lumora ") + q(usage) + q("\n")))
            << help.out.toStdString();
    }
}

}  // namespace
}  // namespace cli_test
