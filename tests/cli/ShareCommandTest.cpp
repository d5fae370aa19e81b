// `lumora share`: the descriptors it makes from real files, the link they travel in, and the
// real executable handing that link to a window listening in this process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include "InstanceChannel.h"
#include "PhotoFiles.h"
#include "ShareCommand.h"
#include "lumora/Library/OpeningLinkHandler.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::system_clock;

// Milliseconds from the epoch, so 0 is the epoch itself and a negative value lies before it.
SharedImageInfo info(std::string name, std::int64_t ms) {
    return {std::move(name), system_clock::time_point(milliseconds(ms))};
}

void setModificationTime(const fs::path& file, std::int64_t ms) {
    // Splits milliseconds into seconds and nanoseconds: 1'600'000'000'123 becomes 1'600'000'000 s
    // and 123'000'000 ns.
    const timespec at{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
    // Access and modification times are both set to the same instant.
    const timespec times[2] = {at, at};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

class ShareCommandTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder, removed with the fixture.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    fs::path path(const char* name) const { return fs::path(folder.path().toStdString()) / name; }

    QTemporaryDir folder;
};

// With offset +02:00, local 05:06:07 is 03:06:07 UTC; the text form is the name without extension,
// '*', and those UTC milliseconds.
TEST_F(ShareCommandTest, DescriptorCarriesTheCaptureDateWithItsOffset) {
    if (!cli_test::haveTool(QStringLiteral("exiftool"))) GTEST_SKIP() << "needs exiftool";
    const fs::path photo = path("IMG_0042.jpg");
    cli_test::writeImage(photo, "JPG");
    cli_test::setTags(photo, {QStringLiteral("-DateTimeOriginal=2021:03:04 05:06:07"),
                              QStringLiteral("-OffsetTimeOriginal=+02:00")});
    // A modification time far from the capture date, to show it is not what counts.
    setModificationTime(photo, 1'000'000'000'000);

    std::string error;
    const auto descriptor = cli::sharedImageInfo(photo, &error);
    ASSERT_TRUE(descriptor) << error;
    const std::int64_t utc =
        QDateTime(QDate(2021, 3, 4), QTime(3, 6, 7), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(descriptor->textForm(), "IMG_0042*" + std::to_string(utc));
}

// A PNG carries no capture date, so the modification time is used, down to its 123 ms.
TEST_F(ShareCommandTest, DescriptorOfAFileWithoutMetadataUsesItsModificationTime) {
    const fs::path photo = path("holiday.png");
    cli_test::writeImage(photo, "PNG");
    setModificationTime(photo, 1'600'000'000'123);
    std::string error;
    const auto descriptor = cli::sharedImageInfo(photo, &error);
    ASSERT_TRUE(descriptor) << error;
    EXPECT_EQ(descriptor->textForm(), "holiday*1600000000123");
}

// ',' and '*' are the separators of the link (between files, and between name and time), so names
// holding them are refused instead of carried.
TEST_F(ShareCommandTest, FilesThatCannotBeNamedFailWithAReason) {
    cli_test::writeImage(path("a,b.jpg"), "JPG");
    cli_test::writeImage(path("star*.jpg"), "JPG");
    fs::create_directory(path("folder.jpg"));
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"missing.jpg", "no such file"},
        {"folder.jpg", "not a regular file"},
        {"a,b.jpg", "cannot be carried"},
        {"star*.jpg", "cannot be carried"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(cli::sharedImageInfo(path(c.name), &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// Spaces, '+', '%', non-ASCII letters and the query characters & = # ? must be escaped so the
// app's own parser returns the same names and times, including a negative one.
TEST(ShareUrlTest, RoundTripsThroughTheAppsLinkParser) {
    const std::vector<SharedImageInfo> images = {
        info("IMG_0001", 1'614'827'167'000),
        info("Ferien am Meer", 0),
        info("été+100%", -86'400'000),
        info("a&b=c#d?", 42),
    };
    const std::string url = cli::shareUrl(images);
    // rfind from position 0 is a prefix check; the space shows up escaped as %20.
    EXPECT_EQ(url.rfind("lumora://share?assetIds=IMG_0001*1614827167000,Ferien%20am%20Meer*0,", 0),
              0u)
        << url;
    const auto components = URLComponents::parse(url);
    ASSERT_TRUE(components) << url;
    EXPECT_EQ(components->scheme, "lumora");
    EXPECT_EQ(OpeningLinkHandler::parse(*components), images);
}

// The real executable, with this process playing the running window.
class ShareHandOverTest : public ShareCommandTest {
protected:
    void SetUp() override {
        ShareCommandTest::SetUp();
        ASSERT_TRUE(runtime.isValid());
        // The runtime folder is limited to its owner, as the channel requires.
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // Set in this process first so the channel listening here and the child, whose environment
        // is copied right after, use the same runtime folder.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    // Restores the runtime folder so later tests see the value from before.
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", savedRuntime); }

    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    // Runs `lumora share ARGS` while this process's event loop answers the channel.
    Run share(const QStringList& arguments) {
        // An event loop instead of a blocking wait lets the channel in this process accept and
        // answer the child while it runs.
        QProcess process;
        process.setProcessEnvironment(environment);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // A start failure ends the loop as well, so a missing executable does not wait for the
        // timer.
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        // A guard against a hung child, not a timing rule.
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        process.start(QStringLiteral(LUMORA_BINARY),
                      QStringList{QStringLiteral("share")} + arguments);
        loop.exec();
        // Still running means the timer ended the loop, and the child is then destroyed with the
        // QProcess.
        EXPECT_EQ(process.state(), QProcess::NotRunning);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QString file(const char* name) const { return QString::fromStdString(path(name).string()); }

    QTemporaryDir runtime;
    QByteArray savedRuntime;
    QProcessEnvironment environment;
};

// Modification times 1000 and 2000 ms give a*1000 and b*2000; exactly one link must arrive, in
// argument order, and the same link is printed to stdout.
TEST_F(ShareHandOverTest, DeliversOneLinkNamingEveryFile) {
    cli_test::writeImage(path("a.jpg"), "JPG");
    cli_test::writeImage(path("b.jpg"), "JPG");
    setModificationTime(path("a.jpg"), 1'000);
    setModificationTime(path("b.jpg"), 2'000);
    std::vector<std::string> received;
    InstanceChannel channel;
    // Returning true accepts the link; the refusal case below returns false.
    ASSERT_TRUE(channel.listen([&received](const std::string& url) {
        received.push_back(url);
        return true;
    }));

    const Run run = share({file("a.jpg"), file("b.jpg")});
    const std::string expected = "lumora://share?assetIds=a*1000,b*2000";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(received, std::vector<std::string>{expected});
    EXPECT_EQ(run.out.toStdString(), expected + "\n");
}

// A missing file fails with 1 and a bad command line with 2; in every case stdout stays empty and
// the listener is never reached, even though a.jpg exists, so files are checked before anything is
// sent.
TEST_F(ShareHandOverTest, SendsNothingWhenAFileIsMissingOrTheCommandLineIsWrong) {
    cli_test::writeImage(path("a.jpg"), "JPG");
    int received = 0;
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen([&received](const std::string&) {
        ++received;
        return true;
    }));
    const struct {
        QStringList arguments;
        int exitCode;
        QString inError;
    } cases[] = {
        {{file("a.jpg"), file("missing.jpg")},
         1,
         file("missing.jpg") + QStringLiteral(": no such file")},
        {{}, 2, QStringLiteral("usage: lumora share")},
        {{QStringLiteral("--force"), file("a.jpg")}, 2, QStringLiteral("unknown option --force")},
    };
    for (const auto& c : cases) {
        const Run run = share(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.inError)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    EXPECT_EQ(received, 0);
}

// A listener that rejects the link makes the command exit with 1 and say it was refused.
TEST_F(ShareHandOverTest, RefusedLinkFailsTheCommand) {
    cli_test::writeImage(path("a.jpg"), "JPG");
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen([](const std::string&) { return false; }));
    const Run run = share({file("a.jpg")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("refused"))) << run.err.toStdString();
}

}  // namespace
