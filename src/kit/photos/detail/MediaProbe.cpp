#include "kit/photos/detail/MediaProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace kit::photos::detail {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool startsWith(const unsigned char* data, std::size_t size, std::string_view magic,
                std::size_t at = 0) {
    return size >= at + magic.size() && std::memcmp(data + at, magic.data(), magic.size()) == 0;
}

std::mutex xmpMutex;

void lockXmp(void*, bool lock) {
    if (lock) {
        xmpMutex.lock();
    } else {
        xmpMutex.unlock();
    }
}

// Exiv2's XMP toolkit is not thread-safe until initialised with a lock.
void initExiv2Once() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmp, nullptr);
        Exiv2::enableBMFF(true);
        av_log_set_level(AV_LOG_QUIET);
    });
}

int fromDigits(std::string_view s, std::size_t pos, std::size_t count, bool& ok) {
    int value = 0;
    if (pos + count > s.size()) {
        ok = false;
        return 0;
    }
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
            ok = false;
            return 0;
        }
        value = value * 10 + (s[i] - '0');
    }
    return value;
}

// "+02:00", "-0530", "Z" -> seconds east of UTC.
std::optional<long> parseOffset(std::string_view offset) {
    if (offset == "Z" || offset == "z") return 0;
    if (offset.size() < 3 || (offset[0] != '+' && offset[0] != '-')) return std::nullopt;
    bool ok = true;
    const int hours = fromDigits(offset, 1, 2, ok);
    int minutes = 0;
    if (offset.size() >= 6 && offset[3] == ':') {
        minutes = fromDigits(offset, 4, 2, ok);
    } else if (offset.size() >= 5) {
        minutes = fromDigits(offset, 3, 2, ok);
    }
    if (!ok || hours > 18 || minutes > 59) return std::nullopt;
    const long seconds = hours * 3600L + minutes * 60L;
    return offset[0] == '-' ? -seconds : seconds;
}

std::optional<double> rationalCoordinate(const Exiv2::Value& value) {
    if (value.count() < 1) return std::nullopt;
    double result = 0;
    double scale = 1;
    for (long i = 0; i < std::min(value.count(), 3L); ++i) {
        const Exiv2::Rational r = value.toRational(i);
        if (r.second == 0) return std::nullopt;
        result += static_cast<double>(r.first) / r.second / scale;
        scale *= 60;
    }
    return result;
}

std::optional<GeoPoint> exifLocation(const Exiv2::ExifData& exif) {
    const auto lat = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"));
    const auto latRef = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitudeRef"));
    const auto lon = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"));
    const auto lonRef = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitudeRef"));
    if (lat == exif.end() || lon == exif.end()) return std::nullopt;
    auto latitude = rationalCoordinate(lat->value());
    auto longitude = rationalCoordinate(lon->value());
    if (!latitude || !longitude) return std::nullopt;
    if (latRef != exif.end() && latRef->toString().starts_with("S")) *latitude = -*latitude;
    if (lonRef != exif.end() && lonRef->toString().starts_with("W")) *longitude = -*longitude;
    if (std::abs(*latitude) > 90 || std::abs(*longitude) > 180) return std::nullopt;
    return GeoPoint{*latitude, *longitude};
}

std::optional<std::int64_t> exifDate(const Exiv2::ExifData& exif) {
    static const std::array<std::pair<const char*, const char*>, 3> keys{{
        {"Exif.Photo.DateTimeOriginal", "Exif.Photo.OffsetTimeOriginal"},
        {"Exif.Photo.DateTimeDigitized", "Exif.Photo.OffsetTimeDigitized"},
        {"Exif.Image.DateTime", "Exif.Photo.OffsetTime"},
    }};
    for (const auto& [dateKey, offsetKey] : keys) {
        const auto date = exif.findKey(Exiv2::ExifKey(dateKey));
        if (date == exif.end()) continue;
        const auto offset = exif.findKey(Exiv2::ExifKey(offsetKey));
        const std::string offsetText = offset == exif.end() ? std::string() : offset->toString();
        if (auto ms = parseExifDate(date->toString(), offsetText)) return ms;
    }
    return std::nullopt;
}

std::optional<GeoPoint> xmpLocation(const Exiv2::XmpData& xmp) {
    const auto lat = xmp.findKey(Exiv2::XmpKey("Xmp.exif.GPSLatitude"));
    const auto lon = xmp.findKey(Exiv2::XmpKey("Xmp.exif.GPSLongitude"));
    if (lat == xmp.end() || lon == xmp.end()) return std::nullopt;
    auto latitude = parseXmpCoordinate(lat->toString());
    auto longitude = parseXmpCoordinate(lon->toString());
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180) {
        return std::nullopt;
    }
    return GeoPoint{*latitude, *longitude};
}

std::optional<std::int64_t> xmpDate(const Exiv2::XmpData& xmp) {
    for (const char* key :
         {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"}) {
        const auto it = xmp.findKey(Exiv2::XmpKey(key));
        if (it == xmp.end()) continue;
        const std::string text = it->toString();
        // XMP dates carry their offset after the seconds, if at all.
        const std::string_view view(text);
        const std::string_view dateTime = view.substr(0, std::min<std::size_t>(19, view.size()));
        std::string_view rest = view.size() > 19 ? view.substr(19) : std::string_view();
        if (!rest.empty() && rest.front() == '.') {
            const auto end = rest.find_first_of("+-Zz");
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        }
        if (auto ms = parseExifDate(dateTime, rest)) return ms;
    }
    return std::nullopt;
}

void readImage(const std::filesystem::path& file, ProbeResult& result) {
    try {
        auto image = Exiv2::ImageFactory::open(file.string());
        if (image.get() == nullptr) return;
        image->readMetadata();
        result.creationMs = exifDate(image->exifData());
        result.location = exifLocation(image->exifData());
        if (!result.creationMs) result.creationMs = xmpDate(image->xmpData());
        if (!result.location) result.location = xmpLocation(image->xmpData());
    } catch (const std::exception&) {
        // Unreadable metadata leaves the file's own time and no location.
    }
}

void readSidecar(const std::filesystem::path& sidecar, ProbeResult& result) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(sidecar, ec)) return;
    try {
        auto image = Exiv2::ImageFactory::open(sidecar.string());
        if (image.get() == nullptr) return;
        image->readMetadata();
        if (auto ms = xmpDate(image->xmpData())) result.creationMs = ms;
        if (auto location = xmpLocation(image->xmpData())) result.location = location;
    } catch (const std::exception&) {
    }
}

void readContainer(const std::filesystem::path& file, ProbeResult& result) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) != 0) return;
    const AVDictionary* metadata = context->metadata;
    if (const AVDictionaryEntry* e = av_dict_get(metadata, "creation_time", nullptr, 0)) {
        result.creationMs = parseIsoDate(e->value);
    }
    for (const char* key : {"location", "com.apple.quicktime.location.ISO6709"}) {
        if (const AVDictionaryEntry* e = av_dict_get(metadata, key, nullptr, 0)) {
            if ((result.location = parseIso6709(e->value))) break;
        }
    }
    avformat_close_input(&context);
}

}  // namespace

Sniffed sniff(const std::filesystem::path& file) {
    std::array<unsigned char, 32> head{};
    std::size_t size = 0;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t n = ::read(fd, head.data(), head.size());
    ::close(fd);
    if (n > 0) size = static_cast<std::size_t>(n);
    const unsigned char* d = head.data();
    const std::string ext = lower(file.extension().string());

    Sniffed s;
    if (startsWith(d, size, "\xFF\xD8\xFF")) {
        s.type = MediaType::image;
    } else if (startsWith(d, size, "\x89PNG\r\n\x1A\n")) {
        s.type = MediaType::image;
        s.png = true;
    } else if (startsWith(d, size, std::string_view("II*\0", 4)) ||
               startsWith(d, size, std::string_view("MM\0*", 4))) {
        s.type = MediaType::image;
        s.raw = ext == ".cr2" || ext == ".nef" || ext == ".arw" || ext == ".dng" || ext == ".nrw" ||
                ext == ".pef" || ext == ".srw" || ext == ".erf";
    } else if (startsWith(d, size, "IIRO") || startsWith(d, size, "IIU") ||
               startsWith(d, size, "FUJIFILMCCD-RAW")) {
        s.type = MediaType::image;  // Olympus, Panasonic and Fujifilm raw
        s.raw = true;
    } else if (startsWith(d, size, "RIFF") && startsWith(d, size, "WEBP", 8)) {
        s.type = MediaType::image;
    } else if (startsWith(d, size, "RIFF") && startsWith(d, size, "WAVE", 8)) {
        s.type = MediaType::audio;
    } else if (startsWith(d, size, "ftyp", 4)) {
        const std::string brand(reinterpret_cast<const char*>(d + 8),
                                std::min<std::size_t>(4, size - 8));
        if (brand == "heic" || brand == "heix" || brand == "hevc" || brand == "hevx" ||
            brand == "heim" || brand == "heis" || brand == "mif1" || brand == "msf1" ||
            brand == "avif") {
            s.type = MediaType::image;
        } else if (brand == "crx ") {
            s.type = MediaType::image;
            s.raw = true;
        } else if (brand == "M4A " || brand == "M4B " || brand == "M4P ") {
            s.type = MediaType::audio;
        } else {
            s.type = MediaType::video;
        }
    } else if (startsWith(d, size, "fLaC") || startsWith(d, size, "OggS") ||
               startsWith(d, size, "ID3") || (size >= 2 && d[0] == 0xFF && (d[1] & 0xE0) == 0xE0)) {
        s.type = MediaType::audio;
    }
    return s;
}

ProbeResult probe(const std::filesystem::path& file, const std::filesystem::path& sidecar) {
    initExiv2Once();
    ProbeResult result;
    result.kind = sniff(file);
    if (result.kind.type == MediaType::image) {
        readImage(file, result);
    } else if (result.kind.type == MediaType::video) {
        readContainer(file, result);
    }
    if (result.kind.type != MediaType::unknown) readSidecar(sidecar, result);
    return result;
}

std::optional<std::int64_t> parseExifDate(std::string_view text, std::string_view offset) {
    bool ok = true;
    if (text.size() < 19) return std::nullopt;
    std::tm tm{};
    tm.tm_year = fromDigits(text, 0, 4, ok) - 1900;
    tm.tm_mon = fromDigits(text, 5, 2, ok) - 1;
    tm.tm_mday = fromDigits(text, 8, 2, ok);
    tm.tm_hour = fromDigits(text, 11, 2, ok);
    tm.tm_min = fromDigits(text, 14, 2, ok);
    tm.tm_sec = fromDigits(text, 17, 2, ok);
    if (!ok || tm.tm_year + 1900 < 1 || tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 ||
        tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60) {
        return std::nullopt;  // also "0000:00:00 00:00:00", which cameras write when unset
    }
    std::time_t seconds;
    if (auto east = parseOffset(offset)) {
        seconds = timegm(&tm) - *east;
    } else {
        tm.tm_isdst = -1;
        seconds = std::mktime(&tm);
    }
    return static_cast<std::int64_t>(seconds) * 1000;
}

std::optional<std::int64_t> parseIsoDate(std::string_view text) {
    if (text.size() < 19) return std::nullopt;
    std::string_view rest = text.substr(19);
    std::int64_t millis = 0;
    if (!rest.empty() && rest.front() == '.') {
        std::size_t i = 1;
        int digits = 0;
        while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) {
            if (digits < 3) millis = millis * 10 + (rest[i] - '0');
            ++digits;
            ++i;
        }
        for (; digits < 3; ++digits) millis *= 10;
        rest = rest.substr(i);
    }
    if (rest.empty()) rest = "Z";  // containers store UTC
    auto base = parseExifDate(text.substr(0, 19), rest);
    if (!base) return std::nullopt;
    return *base + millis;
}

std::optional<GeoPoint> parseIso6709(std::string_view text) {
    auto number = [&](std::size_t& pos) -> std::optional<double> {
        if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) return std::nullopt;
        std::size_t end = pos + 1;
        while (end < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) {
            ++end;
        }
        if (end == pos + 1) return std::nullopt;
        const std::string piece(text.substr(pos, end - pos));
        pos = end;
        try {
            return std::stod(piece);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    std::size_t pos = 0;
    const auto latitude = number(pos);
    const auto longitude = number(pos);
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180) {
        return std::nullopt;
    }
    return GeoPoint{*latitude, *longitude};
}

std::optional<double> parseXmpCoordinate(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
    double sign = 1;
    if (last == 'N' || last == 'E' || last == 'S' || last == 'W') {
        if (last == 'S' || last == 'W') sign = -1;
        text.remove_suffix(1);
    }
    double value = 0;
    double scale = 1;
    std::size_t parts = 0;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string piece(text.substr(0, comma));
        try {
            std::size_t used = 0;
            const double v = std::stod(piece, &used);
            if (used != piece.size()) return std::nullopt;
            value += v / scale;
        } catch (const std::exception&) {
            return std::nullopt;
        }
        scale *= 60;
        if (++parts > 3) return std::nullopt;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return parts == 0 ? std::nullopt : std::optional<double>(sign * value);
}

}  // namespace kit::photos::detail

#pragma GCC diagnostic pop
