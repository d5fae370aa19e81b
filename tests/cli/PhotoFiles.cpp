/*
 * Makes real media files for tests and drives outside tools over them. runProcess starts a
 * program, closes its input, waits at most two minutes and returns the exit code and both outputs
 * as text; writeVideo, setTags and readTags go through it to call ffmpeg and exiftool. Images come
 * from QImage, the WAV from hand-built bytes and text from plain streams. Failures are reported
 * with gtest assertions inside the helpers, so a fatal one returns only from the helper and the
 * calling test goes on.
 */
#include "PhotoFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <fstream>
#include <iterator>

namespace cli_test {
namespace {

QString pathText(const fs::path& file) {
    return QString::fromStdString(file.string());
}

QStringList nonEmptyLines(const QString& text) {
    // Blank lines are dropped, so a trailing newline adds no empty entry.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

QStringList ProcessResult::errLines() const {
    return nonEmptyLines(err);
}

QStringList ProcessResult::outLines() const {
    return nonEmptyLines(out);
}

ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QStringList& environment) {
    QProcess process;
    // An empty list leaves the child with this process's own environment.
    if (!environment.isEmpty()) process.setEnvironment(environment);
    process.start(program, arguments);
    // Closing stdin gives a child that reads input an immediate end of file instead of a wait.
    process.closeWriteChannel();
    // On timeout the failure is non-fatal; the child is killed and reaped so the output read below
    // is whatever it wrote before.
    if (!process.waitForFinished(120'000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        process.kill();
        process.waitForFinished();
    }
    ProcessResult result;
    // A crashed or killed child reports -1, so it never passes for exit code 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

bool haveTool(const QString& name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}

void writeImage(const fs::path& file, const char* format) {
    fs::create_directories(file.parent_path());
    // The gradient stays within 0..255: x*5 reaches 235 and y*7 reaches 217, giving a non-uniform
    // picture the encoders store as real data.
    QImage image(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 5, y * 7, 120));
    }
    ASSERT_TRUE(image.save(pathText(file), format, 90)) << file;
}

void writeWav(const fs::path& file) {
    fs::create_directories(file.parent_path());
    // 800 samples at 8000 Hz make a tenth of a second of silence.
    const std::uint32_t samples = 800;
    auto le32 = [](std::uint32_t v) {
        return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff),
                           char(v >> 24)};
    };
    auto le16 = [](std::uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; };
    // Standard PCM header: RIFF size is 36 header bytes plus 1600 data bytes, a 16-byte fmt chunk,
    // format 1, one channel, 8000 Hz, byte rate 16000 (8000 × 2), block align 2, 16 bits.
    const std::string wav = "RIFF" + le32(36 + samples * 2) + "WAVEfmt " + le32(16) + le16(1) +
                            le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16) + "data" +
                            le32(samples * 2) + std::string(samples * 2, '\0');
    std::ofstream(file, std::ios::binary) << wav;
}

void writeVideo(const fs::path& file, const std::string& creationTime, const std::string& iso6709) {
    fs::create_directories(file.parent_path());
    // A 0.2 s blue 32×32 clip from ffmpeg's lavfi source, with creation_time and location stored
    // as container metadata; -y overwrites and -v error keeps stderr to real errors for the
    // message below.
    const ProcessResult made =
        runProcess(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("color=c=blue:s=32x32:d=0.2"), QStringLiteral("-c:v"),
                    QStringLiteral("mpeg4"), QStringLiteral("-metadata"),
                    QStringLiteral("creation_time=") + QString::fromStdString(creationTime),
                    QStringLiteral("-metadata"),
                    QStringLiteral("location=") + QString::fromStdString(iso6709), pathText(file)});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
}

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A file that cannot be opened yields an empty string.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void setTags(const fs::path& file, const QStringList& assignments) {
    // -overwrite_original leaves no backup copy beside the file, so the folder holds only what the
    // test made.
    const ProcessResult tagged =
        runProcess(QStringLiteral("exiftool"),
                   QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")} +
                       assignments + QStringList{pathText(file)});
    ASSERT_EQ(tagged.exitCode, 0) << tagged.err.toStdString();
}

QJsonObject readTags(const fs::path& file, const QStringList& arguments) {
    // -j prints a JSON array with one object per file and -n gives numbers instead of formatted
    // text, so values compare as plain numbers.
    const ProcessResult read = runProcess(QStringLiteral("exiftool"),
                                          QStringList{QStringLiteral("-j"), QStringLiteral("-n")} +
                                              arguments + QStringList{pathText(file)});
    const QJsonDocument document = QJsonDocument::fromJson(read.out.toUtf8());
    EXPECT_TRUE(document.isArray()) << read.out.toStdString() << read.err.toStdString();
    return document.array().at(0).toObject();
}

QProcessEnvironment privateCommandEnvironment(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QDir folder(home);
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        // Each variable points to a subfolder named in lower case, so XDG_RUNTIME_DIR becomes
        // home/xdg_runtime_dir, the folder made below.
        environment.insert(QString::fromLatin1(name),
                           folder.filePath(QString::fromLatin1(name).toLower()));
    }
    const QString runtime = folder.filePath(QStringLiteral("xdg_runtime_dir"));
    QDir().mkpath(runtime);
    // Only the runtime folder is created, and it is limited to its owner.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    return environment;
}

}  // namespace cli_test
