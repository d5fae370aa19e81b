// Real media files for the photo commands' tests, and the independent tools that make and read
// them: Qt for JPEG and PNG, ffmpeg for video, a WAV written by hand, exiftool to tag and read.
// Blocking; any thread.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>

namespace cli_test {

namespace fs = std::filesystem;

struct ProcessResult {
    int exitCode = -1;
    QString out;
    QString err;

    QStringList errLines() const;
    QStringList outLines() const;
};

// Runs `program` from PATH (or a path) and collects both channels apart.
ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QStringList& environment = {});

bool haveTool(const QString& name);

// The environment a command under test runs in: its XDG folders inside `home` (the runtime one
// private, as the window's socket needs), the offscreen platform and the Europe/Berlin zone,
// whose summer and winter offsets differ.
QProcessEnvironment privateCommandEnvironment(const QString& home);

void writeImage(const fs::path& file, const char* format);  // "JPG" or "PNG"
void writeWav(const fs::path& file);
// A short clip with a creation time and an ISO 6709 location.
void writeVideo(const fs::path& file, const std::string& creationTime, const std::string& iso6709);
void writeText(const fs::path& file, const std::string& text);
std::string bytesOf(const fs::path& file);

// exiftool -overwrite_original with tag assignments such as "-GPSLatitude=48.85".
void setTags(const fs::path& file, const QStringList& assignments);
// `exiftool -j -n [arguments] FILE`: the object of the one file.
QJsonObject readTags(const fs::path& file, const QStringList& arguments = {});

}  // namespace cli_test
