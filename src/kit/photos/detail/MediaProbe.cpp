#include "kit/photos/detail/MediaProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include "kit/photos/detail/HeifDecode.h"
#include "kit/text/Numbers.h"
#include "kit/text/ThreadCLocale.h"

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

// Whether Exiv2 found any Exif in the file.
bool readImage(const std::filesystem::path& file, ProbeResult& result) {
    try {
        auto image = Exiv2::ImageFactory::open(file.string());
        if (image.get() == nullptr) return false;
        image->readMetadata();
        result.creationMs = exifDate(image->exifData());
        result.location = exifLocation(image->exifData());
        if (!result.creationMs) result.creationMs = xmpDate(image->xmpData());
        if (!result.location) result.location = xmpLocation(image->xmpData());
        return !image->exifData().empty();
    } catch (const std::exception&) {
        // Unreadable metadata leaves the file's own time and no location.
    }
    return false;
}

// What Exiv2 could not find in a HEIF file, from the Exif item libheif finds.
void readHeifExif(const std::filesystem::path& file, ProbeResult& result) {
    const auto tiff = heifPrimaryExif(file);
    if (!tiff || tiff->empty()) return;
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff->data()),
                                  static_cast<std::uint32_t>(tiff->size()));
        if (!result.creationMs) result.creationMs = exifDate(exif);
        if (!result.location) result.location = exifLocation(exif);
    } catch (const std::exception&) {
    }
}

void readSidecar(const std::filesystem::path& sidecar, ProbeResult& result) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(sidecar, ec)) return;
    initExiv2Once();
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
    // The demuxers print some coordinates into the metadata with snprintf, which follows the
    // locale.
    const kit::text::ThreadCLocale cNumbers;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) != 0) return;
    const AVDictionary* metadata = context->metadata;
    if (const AVDictionaryEntry* e = av_dict_get(metadata, "creation_time", nullptr, 0)) {
        result.creationMs = parseIsoDate(e->value);
    }
    // The QuickTime key first: the demuxer prints the user-data location ("©xyz", "loci") with
    // only four decimals, a few metres, while the key keeps the text as it was written.
    for (const char* key : {"com.apple.quicktime.location.ISO6709", "location"}) {
        if (const AVDictionaryEntry* e = av_dict_get(metadata, key, nullptr, 0)) {
            if ((result.location = parseIso6709(e->value))) break;
        }
    }
    avformat_close_input(&context);
}

// The first bytes of a file, and more on demand.
class FileHead {
public:
    explicit FileHead(const std::filesystem::path& file)
        : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        reach(kFirstRead);
    }
    // Bytes already in memory: the whole file.
    FileHead(const unsigned char* data, std::size_t size)
        : fd_(-1), eof_(true), bytes_(data, data + size) {}
    ~FileHead() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHead(const FileHead&) = delete;
    FileHead& operator=(const FileHead&) = delete;

    const unsigned char* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

    // Reads on until `end` bytes are in, or the file ends first.
    bool reach(std::size_t end) {
        if (end <= bytes_.size()) return true;
        if (fd_ < 0 || eof_) return false;
        std::size_t have = bytes_.size();
        bytes_.resize(std::max(end, have * 2));
        while (have < end) {
            const ssize_t n =
                ::pread(fd_, bytes_.data() + have, bytes_.size() - have, static_cast<off_t>(have));
            if (n <= 0) {
                eof_ = true;
                break;
            }
            have += static_cast<std::size_t>(n);
        }
        bytes_.resize(have);
        return have >= end;
    }

private:
    // Holds the EXIF segment (at most 64 KiB) and the XMP after it in files from cameras and
    // phones.
    static constexpr std::size_t kFirstRead = 96 * 1024;

    int fd_;
    bool eof_ = false;
    std::vector<unsigned char> bytes_;
};

// A TIFF structure in memory (an EXIF block); every read is bounds-checked.
class Tiff {
public:
    Tiff(const unsigned char* data, std::size_t size) : d_(data), n_(size) {}

    bool header(std::uint32_t& ifd0) {
        if (n_ < 8) return false;
        if (d_[0] == 'I' && d_[1] == 'I') {
            little_ = true;
        } else if (d_[0] != 'M' || d_[1] != 'M') {
            return false;
        }
        std::uint16_t magic = 0;
        return u16(2, magic) && magic == 42 && u32(4, ifd0);
    }

    bool u16(std::size_t at, std::uint16_t& out) const {
        if (at > n_ || n_ - at < 2) return false;
        out = little_ ? static_cast<std::uint16_t>(d_[at] | d_[at + 1] << 8)
                      : static_cast<std::uint16_t>(d_[at] << 8 | d_[at + 1]);
        return true;
    }

    bool u32(std::size_t at, std::uint32_t& out) const {
        if (at > n_ || n_ - at < 4) return false;
        const std::uint32_t b0 = d_[at], b1 = d_[at + 1], b2 = d_[at + 2], b3 = d_[at + 3];
        out = little_ ? (b0 | b1 << 8 | b2 << 16 | b3 << 24) : (b0 << 24 | b1 << 16 | b2 << 8 | b3);
        return true;
    }

    struct Entry {
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        std::size_t value = 0;  // where the value's bytes start
    };

    // The entries of the IFD at `offset` whose tags are in `wanted` (first of each), or false
    // when the IFD or one of those values does not fit in the block.
    template <std::size_t N>
    bool read(std::uint32_t offset, const std::array<std::uint16_t, N>& wanted,
              std::array<std::optional<Entry>, N>& found) const {
        std::uint16_t count = 0;
        if (!u16(offset, count)) return false;
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::size_t at = offset + 2 + std::size_t{12} * i;
            std::uint16_t tag = 0;
            Entry e;
            if (!u16(at, tag) || !u16(at + 2, e.type) || !u32(at + 4, e.count)) return false;
            const auto slot = std::find(wanted.begin(), wanted.end(), tag);
            if (slot == wanted.end() || found[slot - wanted.begin()]) continue;
            const std::size_t unit = unitSize(e.type);
            if (unit == 0) return false;
            const std::uint64_t bytes = std::uint64_t{unit} * e.count;
            e.value = at + 8;
            if (bytes > 4) {
                std::uint32_t pointer = 0;
                if (!u32(at + 8, pointer)) return false;
                e.value = pointer;
            }
            if (e.value > n_ || n_ - e.value < bytes) return false;
            found[slot - wanted.begin()] = e;
        }
        return true;
    }

    // ASCII up to the first NUL; any other type reads as text no date parser accepts.
    std::string text(const std::optional<Entry>& e) const {
        if (!e || e->type != 2) return {};
        const auto* begin = reinterpret_cast<const char*>(d_ + e->value);
        return std::string(begin, strnlen(begin, e->count));
    }

    // Degrees from up to three rationals, as Exiv2 converts them: unsigned rationals pass
    // through a signed 32-bit pair.
    std::optional<double> coordinate(const Entry& e) const {
        if (e.count < 1) return std::nullopt;
        double result = 0;
        double scale = 1;
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(e.count, 3); ++i) {
            std::uint32_t num = 0;
            std::uint32_t den = 0;
            u32(e.value + 8 * i, num);
            u32(e.value + 8 * i + 4, den);
            const auto first = static_cast<std::int32_t>(num);
            const auto second = static_cast<std::int32_t>(den);
            if (second == 0) return std::nullopt;
            result += static_cast<double>(first) / second / scale;
            scale *= 60;
        }
        return result;
    }

private:
    static std::size_t unitSize(std::uint16_t type) {
        switch (type) {
            case 1:
            case 2:
            case 6:
            case 7:
                return 1;  // byte, ascii, sbyte, undefined
            case 3:
            case 8:
                return 2;  // short, sshort
            case 4:
            case 9:
            case 11:
            case 13:
                return 4;  // long, slong, float, ifd
            case 5:
            case 10:
            case 12:
                return 8;  // rational, srational, double
            default:
                return 0;
        }
    }

    const unsigned char* d_;
    std::size_t n_;
    bool little_ = false;
};

bool isPointer(const std::optional<Tiff::Entry>& e) {
    return !e || ((e->type == 4 || e->type == 13) && e->count == 1);
}

// What Exiv2 would read for the index from an EXIF block, without building its whole tree.
// False when the block holds anything unusual; the caller then asks Exiv2.
bool readExifBlock(const unsigned char* data, std::size_t size, ProbeResult& result) {
    Tiff tiff(data, size);
    std::uint32_t ifd0 = 0;
    if (!tiff.header(ifd0)) return false;
    enum { dateTime, exifPointer, gpsPointer };
    std::array<std::optional<Tiff::Entry>, 3> image;
    if (!tiff.read(ifd0, std::array<std::uint16_t, 3>{0x0132, 0x8769, 0x8825}, image)) {
        return false;
    }
    if (!isPointer(image[exifPointer]) || !isPointer(image[gpsPointer])) return false;

    enum { original, digitized, offset, offsetOriginal, offsetDigitized };
    std::array<std::optional<Tiff::Entry>, 5> photo;
    if (image[exifPointer]) {
        std::uint32_t at = 0;
        tiff.u32(image[exifPointer]->value, at);
        if (!tiff.read(at, std::array<std::uint16_t, 5>{0x9003, 0x9004, 0x9010, 0x9011, 0x9012},
                       photo)) {
            return false;
        }
    }
    const std::array<
        std::pair<const std::optional<Tiff::Entry>*, const std::optional<Tiff::Entry>*>, 3>
        dates{{{&photo[original], &photo[offsetOriginal]},
               {&photo[digitized], &photo[offsetDigitized]},
               {&image[dateTime], &photo[offset]}}};
    for (const auto& [date, zone] : dates) {
        if (!*date) continue;
        if ((result.creationMs = parseExifDate(tiff.text(*date), tiff.text(*zone)))) break;
    }

    if (image[gpsPointer]) {
        enum { latRef, lat, lonRef, lon };
        std::array<std::optional<Tiff::Entry>, 4> gps;
        std::uint32_t at = 0;
        tiff.u32(image[gpsPointer]->value, at);
        if (!tiff.read(at, std::array<std::uint16_t, 4>{1, 2, 3, 4}, gps)) return false;
        for (const auto& e : {gps[lat], gps[lon]}) {
            if (e && e->type != 5 && e->type != 10) return false;
        }
        if (gps[lat] && gps[lon]) {
            auto latitude = tiff.coordinate(*gps[lat]);
            auto longitude = tiff.coordinate(*gps[lon]);
            if (latitude && longitude) {
                if (tiff.text(gps[latRef]).starts_with("S")) *latitude = -*latitude;
                if (tiff.text(gps[lonRef]).starts_with("W")) *longitude = -*longitude;
                if (std::abs(*latitude) <= 90 && std::abs(*longitude) <= 180) {
                    result.location = GeoPoint{*latitude, *longitude};
                }
            }
        }
    }
    return true;
}

bool mentions(std::string_view packet, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return packet.find(name) != packet.npos; });
}

// A JPEG's EXIF and XMP straight from its first APP1 segments of each kind, as Exiv2 picks
// them. The XMP packet is parsed only when it can say something EXIF did not.
bool readJpegQuickly(FileHead& head, ProbeResult& result) {
    static constexpr std::string_view exifId("Exif\0\0", 6);
    static constexpr std::string_view xmpId("http://ns.adobe.com/xap/1.0/\0", 29);
    std::optional<std::pair<std::size_t, std::size_t>> exif;
    std::optional<std::pair<std::size_t, std::size_t>> xmp;
    std::size_t pos = 2;
    while (!exif || !xmp) {
        if (!head.reach(pos + 4) || head.data()[pos] != 0xFF) return false;
        const unsigned char marker = head.data()[pos + 1];
        if (marker == 0xDA || marker == 0xD9) break;  // image data or end: no more metadata
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) return false;
        const std::size_t length = std::size_t{head.data()[pos + 2]} << 8 | head.data()[pos + 3];
        if (length < 2) return false;
        const std::size_t payload = pos + 4;
        const std::size_t payloadSize = length - 2;
        if (marker == 0xE1) {
            const auto starts = [&](std::string_view id) {
                return payloadSize >= id.size() && head.reach(payload + id.size()) &&
                       std::memcmp(head.data() + payload, id.data(), id.size()) == 0;
            };
            if (!exif && starts(exifId)) {
                exif.emplace(payload + exifId.size(), payloadSize - exifId.size());
            } else if (!xmp && starts(xmpId)) {
                xmp.emplace(payload + xmpId.size(), payloadSize - xmpId.size());
            }
        }
        pos = payload + payloadSize;
    }
    for (const auto& segment : {exif, xmp}) {
        if (segment && !head.reach(segment->first + segment->second)) return false;
    }
    if (exif && !readExifBlock(head.data() + exif->first, exif->second, result)) return false;

    if (!xmp || (result.creationMs && result.location)) return true;
    const std::string_view packet(reinterpret_cast<const char*>(head.data()) + xmp->first,
                                  xmp->second);
    // Names are spelled out in any XMP serialisation; a packet without them has nothing to add.
    const bool mayDate =
        !result.creationMs && mentions(packet, {"DateTimeOriginal", "DateCreated", "CreateDate"});
    const bool mayPlace =
        !result.location && mentions(packet, {"GPSLatitude"}) && mentions(packet, {"GPSLongitude"});
    if (!mayDate && !mayPlace) return true;
    initExiv2Once();
    Exiv2::XmpData data;
    try {
        if (Exiv2::XmpParser::decode(data, std::string(packet)) != 0) return false;
    } catch (const std::exception&) {
        return false;
    }
    if (!result.creationMs) result.creationMs = xmpDate(data);
    if (!result.location) result.location = xmpLocation(data);
    return true;
}
}  // namespace

Sniffed sniff(const unsigned char* d, std::size_t size, const std::filesystem::path& file) {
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
    } else if (startsWith(d, size, "IIRO") || startsWith(d, size, "IIRS") ||
               startsWith(d, size, "MMOR") || startsWith(d, size, "IIU") ||
               startsWith(d, size, "FUJIFILMCCD-RAW") || startsWith(d, size, "FOVb") ||
               startsWith(d, size, std::string_view("\0MRM", 4)) ||
               startsWith(d, size, "HEAPCCDR", 6)) {
        // Olympus, Panasonic, Fujifilm, Sigma, Minolta and early Canon raw
        s.type = MediaType::image;
        s.raw = true;
    } else if (startsWith(d, size, "GIF87a") || startsWith(d, size, "GIF89a") ||
               (startsWith(d, size, "BM") && size >= 26 && d[14] >= 12 && d[15] == 0 &&
                d[16] == 0 && d[17] == 0)) {
        s.type = MediaType::image;  // the BMP check wants a plausible header size after "BM"
    } else if (startsWith(d, size, "RIFF") && startsWith(d, size, "AVI ", 8)) {
        s.type = MediaType::video;
    } else if (startsWith(d, size, "\x1A\x45\xDF\xA3")) {
        s.type = MediaType::video;  // Matroska and WebM
    } else if (startsWith(d, size, "moov", 4) || startsWith(d, size, "mdat", 4) ||
               startsWith(d, size, "wide", 4) || startsWith(d, size, "pnot", 4) ||
               ((startsWith(d, size, "free", 4) || startsWith(d, size, "skip", 4)) &&
                (ext == ".mov" || ext == ".qt"))) {
        s.type = MediaType::video;  // QuickTime movies from before the file-type box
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

Sniffed sniff(const std::filesystem::path& file) {
    std::array<unsigned char, 32> head{};
    std::size_t size = 0;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t n = ::read(fd, head.data(), head.size());
    ::close(fd);
    if (n > 0) size = static_cast<std::size_t>(n);
    return sniff(head.data(), size, file);
}

bool readJpegMetadata(const unsigned char* data, std::size_t size, ProbeResult& result) {
    FileHead head(data, size);
    return readJpegQuickly(head, result);
}

ProbeResult probe(const std::filesystem::path& file, const std::filesystem::path& sidecar) {
    ProbeResult result;
    FileHead head(file);
    result.kind = sniff(head.data(), head.size(), file);
    if (result.kind.type == MediaType::image) {
        const bool jpeg = head.size() >= 3 && head.data()[0] == 0xFF && head.data()[1] == 0xD8 &&
                          head.data()[2] == 0xFF;
        if (!jpeg || !readJpegQuickly(head, result)) {
            initExiv2Once();
            // Exiv2 misses the Exif of some HEIF layouts (in idat, beside a thumbnail).
            if (!readImage(file, result) && looksLikeHeif(head.data(), head.size())) {
                readHeifExif(file, result);
            }
        }
    } else if (result.kind.type == MediaType::video) {
        initExiv2Once();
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
        const auto piece = text.substr(pos, end - pos);
        pos = end;
        return kit::text::parseDouble(piece);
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
        auto piece = text.substr(0, comma);
        while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.front())))
            piece.remove_prefix(1);
        const auto v = kit::text::parseDouble(piece);
        if (!v) return std::nullopt;
        value += *v / scale;
        scale *= 60;
        if (++parts > 3) return std::nullopt;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // The number reader takes "nan" and "inf"; NaN would pass every range check after this.
    if (parts == 0 || !std::isfinite(value)) return std::nullopt;
    return sign * value;
}

}  // namespace kit::photos::detail

#pragma GCC diagnostic pop
