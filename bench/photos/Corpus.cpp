/*
 * Generates synthetic camera-like JPEG photos for the photo benchmarks. Each photo's seed drives
 * one mt19937, which paints a landscape with noise. libjpeg-turbo encodes it, and a
 * nearest-neighbour preview is encoded small enough to fit in EXIF. Exiv2 then fills EXIF, XMP and
 * IPTC and rewrites the file in memory. writeCorpus spreads photo indices over worker threads
 * through a shared atomic counter. Each file is written under a hidden name and renamed when
 * complete, and existing files are skipped, so a rerun only fills in what is missing.
 */
#include "Corpus.h"

#include <turbojpeg.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace lumora::bench {
namespace {

// Deleter so the TurboJPEG handle is destroyed on every exit from encode, including the throw.
struct TjDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// Compresses interleaved RGB with a row pitch of width*3 and 4:2:0 chroma subsampling. Passing out
// as null and size as 0 lets tjCompress2 allocate the output, which is copied into a vector and
// freed.
std::vector<unsigned char> encode(const std::vector<unsigned char>& rgb, int width, int height,
                                  int quality) {
    std::unique_ptr<void, TjDestroy> handle(tjInitCompress());
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (!handle || tjCompress2(handle.get(), rgb.data(), width, width * 3, height, TJPF_RGB, &out,
                               &size, TJSAMP_420, quality, 0) != 0) {
        // Releases any buffer tjCompress2 set before throwing.
        tjFree(out);
        throw std::runtime_error("cannot encode a JPEG");
    }
    std::vector<unsigned char> bytes(out, out + size);
    tjFree(out);
    return bytes;
}

// A landscape: sky over hills, a few soft blobs, and per-pixel noise so the file is as large
// and as hard to entropy-decode as a camera's.
std::vector<unsigned char> picture(int width, int height, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Per-picture shape: the horizon at 0.35–0.65 of the height, a hill frequency of 2–8 waves
    // across, a random phase, and a sky tint.
    const double horizon = 0.35 + 0.3 * unit(random);
    const double wave = 2 + 6 * unit(random);
    const double phase = 6.28 * unit(random);
    const double skyHue = unit(random);
    struct Blob {
        double x, y, r;
        int c[3];
    };
    // Six discs, each centred anywhere on the picture, with a radius of 5–20% of the width and a
    // random colour.
    std::vector<Blob> blobs(6);
    for (Blob& b : blobs) {
        b = {unit(random) * width,
             unit(random) * height,
             (0.05 + 0.15 * unit(random)) * width,
             {int(255 * unit(random)), int(255 * unit(random)), int(255 * unit(random))}};
    }
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    // xorshift32 state; OR-ing in 1 keeps it non-zero, because a zero state would stay zero
    // forever.
    std::uint32_t state = random() | 1u;
    auto noise = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low five bits minus 16 give noise from -16 to 15 per channel.
        return static_cast<int>(state & 31) - 16;
    };
    for (int y = 0; y < height; ++y) {
        const double fy = double(y) / height;
        unsigned char* row = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const double fx = double(x) / width;
            // The horizon waves by up to ±0.08 of the height around its base fraction.
            const double edge = horizon + 0.08 * std::sin(fx * wave + phase);
            double c[3];
            if (fy < edge) {
                // t runs from 0 at the top to 1 at the horizon, so blue fades from 230 to 200.
                const double t = fy / edge;
                c[0] = 90 + 80 * t + 40 * skyHue;
                c[1] = 140 + 60 * t;
                c[2] = 230 - 30 * t;
            } else {
                // t runs from 0 at the horizon to 1 at the bottom; grass adds fine diagonal
                // stripes.
                const double t = (fy - edge) / (1 - edge);
                const double grass = 0.5 + 0.5 * std::sin(fx * 180 + fy * 90);
                c[0] = 60 + 50 * t + 20 * grass;
                c[1] = 110 - 30 * t + 40 * grass;
                c[2] = 40 + 20 * t;
            }
            for (const Blob& b : blobs) {
                const double dx = x - b.x;
                const double dy = y - b.y;
                // d2 is the squared distance scaled by the squared radius. Blending weight 1-d2 is
                // full at the centre and 0 at the rim; d2 0.75 keeps 75% of the background.
                const double d2 = (dx * dx + dy * dy) / (b.r * b.r);
                if (d2 < 1) {
                    const double w = 1 - d2;
                    for (int k = 0; k < 3; ++k) c[k] = c[k] * (1 - w) + b.c[k] * w;
                }
            }
            for (int k = 0; k < 3; ++k) {
                const int v = static_cast<int>(c[k]) + noise();
                // Clamps after the noise so values near 0 or 255 don't wrap.
                row[x * 3 + k] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
    return rgb;
}

// Room for the thumbnail in the EXIF segment once the other tags (maker note included) are in.
constexpr std::size_t kThumbnailRoom = 56 * 1024;

// Nearest-neighbour downsample: preview pixel x reads source column x*width/tw, so with width 4000
// and tw 160, x=1 reads column 25.
std::vector<unsigned char> thumbnail(const std::vector<unsigned char>& rgb, int width, int height,
                                     int tw, int th) {
    std::vector<unsigned char> small(static_cast<std::size_t>(tw) * th * 3);
    for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
            const std::size_t from = (static_cast<std::size_t>(y * height / th) * width +
                                      static_cast<std::size_t>(x * width / tw)) *
                                     3;
            for (int k = 0; k < 3; ++k)
                small[(static_cast<std::size_t>(y) * tw + x) * 3 + k] = rgb[from + k];
        }
    }
    // Lowers quality by 10 from 80 until the preview fits kThumbnailRoom. At quality 10 it is
    // returned even if it is still larger.
    for (int quality = 80;; quality -= 10) {
        auto bytes = encode(small, tw, th, quality);
        if (bytes.size() <= kThumbnailRoom || quality <= 10) return bytes;
    }
}

// Parses text as the given type, for example "72/1" as a rational, and appends a new entry rather
// than replacing one.
void add(Exiv2::ExifData& exif, const char* key, Exiv2::TypeId type, const std::string& text) {
    Exiv2::Value::AutoPtr value = Exiv2::Value::create(type);
    value->read(text);
    exif.add(Exiv2::ExifKey(key), value.get());
}

// Expects a non-negative value; callers pass fabs. For example, 48.8584 gives "48/1 51/1
// 30240/1000", with seconds in thousandths.
std::string dms(double value) {
    const double degrees = std::floor(value);
    const double minutes = std::floor((value - degrees) * 60);
    const double seconds = ((value - degrees) * 60 - minutes) * 60;
    char text[64];
    std::snprintf(text, sizeof text, "%d/1 %d/1 %ld/1000", int(degrees), int(minutes),
                  std::lround(seconds * 1000));
    return text;
}

// One instant in the three spellings that EXIF, the EXIF offset tags and XMP expect.
struct Taken {
    std::string exif;    // "2021:07:14 16:05:09"
    std::string offset;  // "+02:00"
    std::string iso;     // "2021-07-14T16:05:09+02:00"
};

Taken takenAt(std::mt19937& random) {
    static const char* const offsets[] = {"+01:00", "+02:00", "-05:00", "+09:00", "+05:30"};
    // Days stop at 28 so every month is valid; seconds reuse the minute distribution, 0–59.
    std::uniform_int_distribution<int> year(2015, 2024), month(1, 12), day(1, 28), hour(0, 23),
        minute(0, 59), pick(0, 4);
    const std::string offset = offsets[pick(random)];
    char exif[32];
    char iso[40];
    // The draw order fixes which values a seed yields; reordering it changes every photo of the
    // corpus.
    const int y = year(random), mo = month(random), d = day(random), h = hour(random),
              mi = minute(random), s = minute(random);
    // The 32- and 40-byte buffers hold the 19-character EXIF date and the 25-character ISO date
    // with its offset.
    std::snprintf(exif, sizeof exif, "%04d:%02d:%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d%s", y, mo, d, h, mi, s,
                  offset.c_str());
    return {exif, offset, iso};
}

void describe(Exiv2::Image& image, const std::vector<unsigned char>& thumb, int width, int height,
              std::uint32_t seed, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Taken taken = takenAt(random);
    // Seed multiples pick the variants: every 7th photo is portrait (orientation 6), every 5th has
    // no GPS, every 11th has no offset. Seed 35 is portrait without GPS; seed 55 has neither GPS
    // nor offset.
    const bool portrait = seed % 7 == 0;
    const bool located = seed % 5 != 0;
    const bool withOffset = seed % 11 != 0;

    Exiv2::ExifData& exif = image.exifData();
    exif["Exif.Image.Make"] = std::string("Lumora Bench");
    exif["Exif.Image.Model"] = std::string("Synthetic 12MP");
    add(exif, "Exif.Image.Orientation", Exiv2::unsignedShort, portrait ? "6" : "1");
    add(exif, "Exif.Image.XResolution", Exiv2::unsignedRational, "72/1");
    add(exif, "Exif.Image.YResolution", Exiv2::unsignedRational, "72/1");
    add(exif, "Exif.Image.ResolutionUnit", Exiv2::unsignedShort, "2");
    exif["Exif.Image.Software"] = std::string("Firmware 1.2.0");
    exif["Exif.Image.DateTime"] = taken.exif;
    exif["Exif.Image.Artist"] = std::string("A. Photographer");
    exif["Exif.Image.Copyright"] = std::string("(c) A. Photographer");
    add(exif, "Exif.Image.YCbCrPositioning", Exiv2::unsignedShort, "1");
    add(exif, "Exif.Photo.ExposureTime", Exiv2::unsignedRational, "1/250");
    add(exif, "Exif.Photo.FNumber", Exiv2::unsignedRational, "28/10");
    add(exif, "Exif.Photo.ExposureProgram", Exiv2::unsignedShort, "2");
    add(exif, "Exif.Photo.ISOSpeedRatings", Exiv2::unsignedShort, "100");
    add(exif, "Exif.Photo.ExifVersion", Exiv2::undefined, "48 50 51 50");
    exif["Exif.Photo.DateTimeOriginal"] = taken.exif;
    exif["Exif.Photo.DateTimeDigitized"] = taken.exif;
    if (withOffset) {
        exif["Exif.Photo.OffsetTime"] = taken.offset;
        exif["Exif.Photo.OffsetTimeOriginal"] = taken.offset;
        exif["Exif.Photo.OffsetTimeDigitized"] = taken.offset;
    }
    exif["Exif.Photo.SubSecTimeOriginal"] = std::string("120");
    add(exif, "Exif.Photo.ComponentsConfiguration", Exiv2::undefined, "1 2 3 0");
    add(exif, "Exif.Photo.ShutterSpeedValue", Exiv2::signedRational, "7965784/1000000");
    add(exif, "Exif.Photo.ApertureValue", Exiv2::unsignedRational, "2970854/1000000");
    add(exif, "Exif.Photo.ExposureBiasValue", Exiv2::signedRational, "0/1");
    add(exif, "Exif.Photo.MeteringMode", Exiv2::unsignedShort, "5");
    add(exif, "Exif.Photo.Flash", Exiv2::unsignedShort, "16");
    add(exif, "Exif.Photo.FocalLength", Exiv2::unsignedRational, "50/10");
    std::string makerNote;
    // 2048 random byte values, written as decimal text for the undefined type. These draws advance
    // the shared generator before the GPS draws.
    for (int i = 0; i < 2048; ++i) makerNote += std::to_string(random() & 0xff) + ' ';
    add(exif, "Exif.Photo.MakerNote", Exiv2::undefined, makerNote);
    add(exif, "Exif.Photo.FlashpixVersion", Exiv2::undefined, "48 49 48 48");
    add(exif, "Exif.Photo.ColorSpace", Exiv2::unsignedShort, "1");
    add(exif, "Exif.Photo.PixelXDimension", Exiv2::unsignedLong, std::to_string(width));
    add(exif, "Exif.Photo.PixelYDimension", Exiv2::unsignedLong, std::to_string(height));
    add(exif, "Exif.Photo.ExposureMode", Exiv2::unsignedShort, "0");
    add(exif, "Exif.Photo.WhiteBalance", Exiv2::unsignedShort, "0");
    add(exif, "Exif.Photo.FocalLengthIn35mmFilm", Exiv2::unsignedShort, "26");
    add(exif, "Exif.Photo.SceneCaptureType", Exiv2::unsignedShort, "0");
    exif["Exif.Photo.LensMake"] = std::string("Lumora Bench");
    exif["Exif.Photo.LensModel"] = std::string("Synthetic 5mm f/2.8");
    // 2654435761 is odd, so the unsigned product, wrapping mod 2^32, differs for each seed.
    exif["Exif.Photo.ImageUniqueID"] = std::to_string(seed * 2654435761u);
    if (located) {
        // Latitude spans -60 to 70 and longitude the full circle.
        const double latitude = -60 + 130 * unit(random);
        const double longitude = -180 + 360 * unit(random);
        add(exif, "Exif.GPSInfo.GPSVersionID", Exiv2::unsignedByte, "2 3 0 0");
        exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string(latitude < 0 ? "S" : "N");
        add(exif, "Exif.GPSInfo.GPSLatitude", Exiv2::unsignedRational, dms(std::fabs(latitude)));
        exif["Exif.GPSInfo.GPSLongitudeRef"] = std::string(longitude < 0 ? "W" : "E");
        add(exif, "Exif.GPSInfo.GPSLongitude", Exiv2::unsignedRational, dms(std::fabs(longitude)));
        add(exif, "Exif.GPSInfo.GPSAltitudeRef", Exiv2::unsignedByte, "0");
        add(exif, "Exif.GPSInfo.GPSAltitude", Exiv2::unsignedRational, "35250/1000");
        add(exif, "Exif.GPSInfo.GPSTimeStamp", Exiv2::unsignedRational, "14/1 5/1 9/1");
        // The first 10 characters of the EXIF date, "YYYY:MM:DD".
        exif["Exif.GPSInfo.GPSDateStamp"] = taken.exif.substr(0, 10);
    }
    // Embeds the preview sized by kThumbnailRoom at 72×72 dpi, with resolution unit 2 (inches).
    Exiv2::ExifThumb(exif).setJpegThumbnail(thumb.data(), static_cast<long>(thumb.size()),
                                            Exiv2::URational(72, 1), Exiv2::URational(72, 1), 2);

    Exiv2::XmpData& xmp = image.xmpData();
    xmp["Xmp.xmp.CreatorTool"] = std::string("Firmware 1.2.0");
    xmp["Xmp.xmp.CreateDate"] = taken.iso;
    xmp["Xmp.xmp.ModifyDate"] = taken.iso;
    xmp["Xmp.xmp.Rating"] = std::string(std::to_string(seed % 6));
    xmp["Xmp.photoshop.DateCreated"] = taken.iso;
    // Exiv2 reads the lang="x-default" prefix as the language qualifier of a language-alternative
    // value.
    xmp["Xmp.dc.title"] = std::string("lang=\"x-default\" Synthetic photo " + std::to_string(seed));
    xmp["Xmp.dc.description"] =
        std::string("lang=\"x-default\" A generated landscape for benchmarks");
    // Creator is an ordered sequence and subject an unordered bag; each read adds one element.
    Exiv2::Value::AutoPtr creator = Exiv2::Value::create(Exiv2::xmpSeq);
    creator->read("A. Photographer");
    xmp.add(Exiv2::XmpKey("Xmp.dc.creator"), creator.get());
    static const char* const words[] = {"holiday", "landscape", "hills", "sky",   "family",
                                        "summer",  "evening",   "walk",  "trees", "lake"};
    Exiv2::Value::AutoPtr subject = Exiv2::Value::create(Exiv2::xmpBag);
    // The step 3 is coprime with 10, so the six words are distinct; seed 0 gives holiday, sky,
    // evening, lake, hills, summer.
    for (int i = 0; i < 6; ++i) subject->read(words[(seed + i * 3) % 10]);
    xmp.add(Exiv2::XmpKey("Xmp.dc.subject"), subject.get());
    xmp["Xmp.xmpMM.DocumentID"] = std::string("xmp.did:" + std::to_string(seed * 40503u));
    xmp["Xmp.xmpMM.InstanceID"] = std::string("xmp.iid:" + std::to_string(seed * 7919u));

    Exiv2::IptcData& iptc = image.iptcData();
    iptc["Iptc.Envelope.CharacterSet"] = std::string("\x1b%G");
    iptc["Iptc.Application2.ObjectName"] = std::string("Synthetic photo " + std::to_string(seed));
    for (int i = 0; i < 4; ++i) {
        // Separate add calls give the repeatable Keywords dataset four entries, the first four
        // words of the XMP subject.
        Exiv2::StringValue keyword(words[(seed + i * 3) % 10]);
        iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), &keyword);
    }
    // The first 10 characters of the ISO date, "YYYY-MM-DD".
    iptc["Iptc.Application2.DateCreated"] = taken.iso.substr(0, 10);
    iptc["Iptc.Application2.Byline"] = std::string("A. Photographer");
    iptc["Iptc.Application2.City"] = std::string("Hillside");
    iptc["Iptc.Application2.CountryName"] = std::string("Nowhere");
    iptc["Iptc.Application2.Caption"] = std::string("A generated landscape for benchmarks");
}

}  // namespace

// One generator seeded by options.seed feeds picture first and then describe, so a seed always
// yields the same bytes. Exiv2 errors are rethrown as runtime_error, and a failed flush throws.
void writeCorpusPhoto(const std::filesystem::path& file, const CorpusPhotoOptions& options) {
    std::mt19937 random(options.seed);
    const auto rgb = picture(options.width, options.height, random);
    const auto jpeg = encode(rgb, options.width, options.height, options.quality);
    const auto thumb =
        thumbnail(rgb, options.width, options.height, options.previewWidth, options.previewHeight);
    std::string bytes;
    try {
        auto image = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()));
        describe(*image, thumb, options.width, options.height, options.seed, random);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        // After writeMetadata, the in-memory io holds the rewritten JPEG, which is read back
        // whole.
        io.open();
        bytes.resize(static_cast<std::size_t>(io.size()));
        io.read(reinterpret_cast<Exiv2::byte*>(bytes.data()), static_cast<long>(bytes.size()));
        io.close();
    } catch (const Exiv2::AnyError& error) {
        throw std::runtime_error(std::string("exiv2: ") + error.what());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// Returns false if any photo failed. With zero threads, nothing is written and it returns true.
bool writeCorpus(const std::filesystem::path& dir, int count, int threads,
                 const CorpusPhotoOptions& shape, const std::string& program) {
    std::filesystem::create_directories(dir);
    std::atomic<int> next{1};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            // next++ is an atomic fetch-and-add, so each index from 1 to count goes to exactly one
            // worker. A failure stops the taking of further indices.
            for (int i = next++; i <= count && !failed; i = next++) {
                char name[32];
                std::snprintf(name, sizeof name, "photo-%04d.jpg", i);
                const auto file = dir / name;
                // Only complete photos carry the final name, so existing ones are skipped and a
                // leftover hidden partial is simply rewritten.
                if (std::filesystem::exists(file)) continue;
                const auto partial = dir / (std::string(".") + name);
                try {
                    auto options = shape;
                    // The seed is the photo's index, so a photo comes out the same whichever
                    // thread writes it.
                    options.seed = static_cast<std::uint32_t>(i);
                    writeCorpusPhoto(partial, options);
                    std::filesystem::rename(partial, file);
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
                    // Other workers finish the photo they are on and stop at their next check.
                    failed = true;
                }
            }
        });
    }
    // Workers capture locals by reference, so all of them must be joined before returning.
    for (auto& w : workers) w.join();
    return !failed;
}

}  // namespace lumora::bench

#pragma GCC diagnostic pop
