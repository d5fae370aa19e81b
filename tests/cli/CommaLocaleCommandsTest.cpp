// The real `lumora` executable on a desktop whose locale writes numbers with a decimal comma
// (German, from the locale built into the build tree): a location written into a photo and a
// video reads back whole with exiftool, and every coordinate the commands print has a point.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "PhotoFiles.h"
#include "support/CommaDecimalLocale.h"

namespace cli_test {
namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

class CommaLocaleCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(haveTool(q("exiftool"))) << "exiftool is part of the build's test tools";
        {
            // The same locale the command is about to get; the build makes it.
            const CommaDecimalLocale german;
            ASSERT_TRUE(german.active()) << "no de_DE.UTF-8 in " << LUMORA_TEST_LOCALES;
        }
        photos = fs::canonical(home.path().toStdString()) / "Photos";
        fs::create_directories(photos);
        QProcessEnvironment environment = privateCommandEnvironment(home.path());
        environment.insert(q("LOCPATH"), q(LUMORA_TEST_LOCALES));
        environment.insert(q("LANG"), q("de_DE.UTF-8"));
        environment.insert(q("LC_ALL"), q("de_DE.UTF-8"));
        // glibc keeps the LOCPATH it parsed when setlocale() finds a locale there; a desktop
        // has no LOCPATH, so only this test meets that allocation.
        const QString suppressions = home.filePath(q("lsan-suppressions.txt"));
        QFile file(suppressions);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("leak:__argz_add_sep\n");
        file.close();
        QString lsan = environment.value(q("LSAN_OPTIONS"));
        if (!lsan.isEmpty()) lsan += QLatin1Char(':');
        environment.insert(q("LSAN_OPTIONS"), lsan + q("suppressions=") + suppressions);
        environment.remove(q("LUMORA_LOG_LEVEL"));
        environment.remove(q("LUMORA_LIBRARY_DIR"));
        this->environment = environment.toStringList();
    }

    ProcessResult lumora(const QStringList& arguments) {
        return runProcess(q(LUMORA_BINARY), arguments, environment);
    }

    QTemporaryDir home;
    fs::path photos;
    QStringList environment;
};

TEST_F(CommaLocaleCommandsTest, ALocationWrittenAndReadUnderADecimalCommaKeepsItsFractions) {
    struct Case {
        const char* file;
        bool video;
    };
    std::vector<Case> cases = {{"photo.jpg", false}};
    if (haveTool(q("ffmpeg"))) {
        cases.push_back({"clip.mp4", true});
    } else {
        ADD_FAILURE() << "no ffmpeg to make the video; only the photo is checked";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = photos / c.file;
        if (c.video) {
            writeVideo(file, "2020-07-06T07:08:09Z", "+35.6895+139.6917/");
        } else {
            writeImage(file, "JPG");
        }

        const ProcessResult written = lumora(
            {q("set-location"), q("--lat"), q("48.85837"), q("--lon"), q("2.29448"), q(file)});
        ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();

        const QJsonObject tags =
            readTags(file, {q("-Composite:GPSLatitude"), q("-Composite:GPSLongitude")});
        EXPECT_NEAR(tags.value(q("GPSLatitude")).toDouble(), 48.85837, 1e-6);
        EXPECT_NEAR(tags.value(q("GPSLongitude")).toDouble(), 2.29448, 1e-6);

        const ProcessResult text = lumora({q("info"), q(file)});
        ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
        EXPECT_TRUE(text.outLines().contains(q("  latitude: 48.85837"))) << text.out.toStdString();
        EXPECT_TRUE(text.outLines().contains(q("  longitude: 2.29448"))) << text.out.toStdString();

        const ProcessResult json = lumora({q("info"), q("--json"), q(file)});
        ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
        const QJsonObject object =
            QJsonDocument::fromJson(json.out.toUtf8()).array().at(0).toObject();
        EXPECT_NEAR(object.value(q("latitude")).toDouble(), 48.85837, 1e-9)
            << json.out.toStdString();
        EXPECT_NEAR(object.value(q("longitude")).toDouble(), 2.29448, 1e-9);
    }
}

TEST_F(CommaLocaleCommandsTest, PlacesAndTheirCoordinatesArePrintedWithAPoint) {
    const ProcessResult search = lumora({q("search"), q("Paris")});
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    ASSERT_FALSE(search.outLines().isEmpty());
    const QRegularExpression coordinates(q("\\t-?\\d+\\.\\d+, -?\\d+\\.\\d+$"));
    for (const QString& line : search.outLines())
        EXPECT_TRUE(coordinates.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(search.outLines().front().contains(q("\t48.85"))) << search.out.toStdString();

    // A coordinate typed with a point is read whole, not cut at the point.
    const ProcessResult reverse = lumora({q("reverse"), q("--json"), q("48.85837"), q("2.29448")});
    ASSERT_EQ(reverse.exitCode, 0) << reverse.err.toStdString();
    EXPECT_EQ(
        QJsonDocument::fromJson(reverse.out.toUtf8()).object().value(q("locality")).toString(),
        q("Paris"))
        << reverse.out.toStdString();
}

}  // namespace
}  // namespace cli_test
