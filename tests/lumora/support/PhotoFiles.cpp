/*
 * Makes real, dated photo files for tests: localTime turns local wall-clock fields into an instant
 * through mktime, and writePhoto creates the folders, saves a one-colour image through Qt and only
 * then, if it saved, stamps the file's modification time.
 */
#include "support/PhotoFiles.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <ctime>

namespace photo_files {

namespace fs = std::filesystem;

std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour, int minute,
                                                int second) {
    std::tm local{};
    // struct tm counts years from 1900 and months from 0.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // −1 lets mktime work out whether daylight saving applies on that date.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

bool writePhoto(const fs::path& file, const char* format, int width, int height,
                std::optional<std::chrono::system_clock::time_point> modified) {
    fs::create_directories(file.parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    // Saves at quality 90; on failure it returns before touching the file's time.
    if (!image.save(QString::fromStdString(file.string()), format, 90)) return false;
    // file_clock::from_sys converts the system-clock instant into a file time.
    if (modified) fs::last_write_time(file, std::chrono::file_clock::from_sys(*modified));
    return true;
}

}  // namespace photo_files
