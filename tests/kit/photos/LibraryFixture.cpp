/*
 * Builds real test inputs on disk and a gtest fixture around the photo library. The file writers
 * start from the two embedded images. For JPEGs they then add EXIF date and GPS tags through
 * Exiv2, and videos come from an ffmpeg subprocess. TempDir owns a fresh directory that
 * LibraryTest uses as the root for the pictures folders and the index database, and it removes
 * that directory on destruction. RecordingObserver stores change callbacks under a mutex, and
 * tests block in waitUntil until a predicate over them holds. request turns the asynchronous
 * authorization callback into a plain return value through a promise.
 */
#include "LibraryFixture.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace kit::photos::testing {
namespace {

// An 8x8 baseline JPEG and a 4x4 PNG, as ffmpeg writes them.
const unsigned char kJpeg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x02, 0x00, 0x00,
    0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xfe, 0x00, 0x10, 0x4c, 0x61, 0x76, 0x63, 0x35, 0x39,
    0x2e, 0x33, 0x37, 0x2e, 0x31, 0x30, 0x30, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x08, 0x14,
    0x14, 0x17, 0x14, 0x17, 0x1b, 0x1b, 0x1b, 0x1b, 0x1b, 0x1b, 0x20, 0x1e, 0x20, 0x21, 0x21,
    0x21, 0x20, 0x20, 0x20, 0x20, 0x21, 0x21, 0x21, 0x24, 0x24, 0x24, 0x2a, 0x2a, 0x2a, 0x24,
    0x24, 0x24, 0x21, 0x21, 0x24, 0x24, 0x28, 0x28, 0x2a, 0x2a, 0x2e, 0x2f, 0x2e, 0x2b, 0x2b,
    0x2a, 0x2b, 0x2f, 0x2f, 0x32, 0x32, 0x32, 0x3c, 0x3c, 0x39, 0x39, 0x46, 0x46, 0x48, 0x56,
    0x56, 0x67, 0xff, 0xc4, 0x00, 0x4c, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x01, 0x01, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x07, 0x10,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x08, 0x03,
    0x01, 0x22, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00, 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01,
    0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0x8b, 0x00, 0x51, 0x7f, 0x7f, 0xff, 0xd9};

const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00, 0x00, 0x26, 0x93, 0x09,
    0x29, 0x00, 0x00, 0x00, 0x09, 0x70, 0x48, 0x59, 0x73, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x4f, 0x25, 0xc4, 0xd6, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c,
    0x63, 0x60, 0x60, 0xf8, 0x87, 0x84, 0x88, 0xe2, 0x00, 0x00, 0x8d, 0x23, 0x0f, 0xe1, 0x52, 0x65,
    0x68, 0xbd, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Degrees as three rationals: whole degrees, whole minutes, seconds in 1/1000.
std::string dms(double degrees) {
    // The sign is dropped because the caller writes the hemisphere into separate reference tags.
    // For 33.8568, d is 33 and minutes is 0.8568 * 60 = 51.408, so m is 51. s rounds 0.408 * 60 *
    // 1000 to 24480, giving "33/1 51/1 24480/1000".
    degrees = std::abs(degrees);
    const int d = static_cast<int>(degrees);
    const double minutes = (degrees - d) * 60;
    const int m = static_cast<int>(minutes);
    // Rounding to thousandths of a second keeps the stored value within about 1.4e-7 degrees of
    // the input, inside the 1e-6 the JPEG tests allow.
    const long s = std::lround((minutes - m) * 60 * 1000);
    return std::to_string(d) + "/1 " + std::to_string(m) + "/1 " + std::to_string(s) + "/1000";
}

}  // namespace

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must sit in a writable buffer;
    // afterwards that buffer holds the created directory's name.
    std::string pattern = (fs::temp_directory_path() / "kit-photos-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    // The canonical form has no symbolic links in it, so root() and every path built from it are
    // absolute and resolved.
    path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overloads keep the destructor from throwing. Owner read, write and execute
    // bits are added to the root and then to each entry as the iterator yields it, before it
    // descends. That way directories a test made unreadable or read-only can still be walked and
    // emptied by remove_all.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& entry : fs::recursive_directory_iterator(path_, ec)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    // Parent folders are created on demand, and truncation makes a second write replace the file
    // rather than extend it.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeJpeg(const fs::path& file, const JpegMeta& meta) {
    writeBytes(file, std::string(reinterpret_cast<const char*>(kJpeg), sizeof kJpeg));
    // With neither a date nor GPS, the embedded JPEG is left untouched, so an offset given on its
    // own is not written.
    if (!meta.dateTimeOriginal && !meta.gps) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Exiv2 rewrites the file in place. The metadata already present is read first so the tags set
    // below are added to it.
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    if (meta.dateTimeOriginal) exif["Exif.Photo.DateTimeOriginal"] = *meta.dateTimeOriginal;
    if (meta.offsetTimeOriginal) exif["Exif.Photo.OffsetTimeOriginal"] = *meta.offsetTimeOriginal;
    if (meta.gps) {
        // The reference letters carry the hemisphere from the sign, while dms writes the
        // magnitude: a latitude of -33.8568 becomes ref S with 33/1 51/1 24480/1000.
        exif["Exif.GPSInfo.GPSLatitudeRef"] = meta.gps->latitude < 0 ? "S" : "N";
        exif["Exif.GPSInfo.GPSLongitudeRef"] = meta.gps->longitude < 0 ? "W" : "E";
        Exiv2::URationalValue latitude;
        latitude.read(dms(meta.gps->latitude));
        Exiv2::URationalValue longitude;
        longitude.read(dms(meta.gps->longitude));
        exif["Exif.GPSInfo.GPSLatitude"] = latitude;
        exif["Exif.GPSInfo.GPSLongitude"] = longitude;
    }
    image->writeMetadata();
#pragma GCC diagnostic pop
}

void writePng(const fs::path& file) {
    writeBytes(file, std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
}

void writeSidecar(const fs::path& file, const std::string& latitude, const std::string& longitude) {
    fs::path sidecar = file;
    // The .xmp suffix is appended to the whole file name, so tagged.jpg gets tagged.jpg.xmp, the
    // path the probe tests pass in.
    sidecar += ".xmp";
    // The two values go verbatim into the exif:GPSLatitude and exif:GPSLongitude attributes, so
    // tests can supply any text, including forms the parser must refuse.
    writeBytes(sidecar,
               "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
               "rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" exif:GPSLatitude=\"" +
                   latitude + "\" exif:GPSLongitude=\"" + longitude +
                   "\"/></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>\n");
}

bool makeVideo(const fs::path& file, const std::string& creationTime, const std::string& iso6709) {
    // The shell lookup lets callers skip rather than fail when ffmpeg is not on the PATH.
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return false;
    fs::create_directories(file.parent_path());
    // The lavfi colour source makes a 0.2 second black 16x16 clip encoded as MPEG-4, carrying
    // creation_time and location metadata. -y overwrites an existing file. Only the output path is
    // single-quoted for the shell.
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i color=c=black:s=16x16:d=0.2 -c:v mpeg4 -metadata "
        "creation_time=" +
        creationTime + " -metadata location=" + iso6709 + " '" + file.string() + "'";
    // Any nonzero exit status, including an encoding error, also gives false.
    return std::system(command.c_str()) == 0;
}

void setMtime(const fs::path& file, std::int64_t secondsSinceEpoch) {
    // The first timeval is the access time and the second the modification time; both get the same
    // whole second.
    const struct timeval times[2] = {{secondsSinceEpoch, 0}, {secondsSinceEpoch, 0}};
    ::utimes(file.c_str(), times);
}

std::chrono::system_clock::time_point utc(int year, int month, int day, int hour, int minute,
                                          int second) {
    using namespace std::chrono;
    // The civil date becomes sys_days and the time of day is added to it, so no local zone is
    // involved: utc(2019, 7, 4, 9, 30, 15) is 09:30:15 UTC on 4 July 2019.
    const sys_days date = std::chrono::year(year) / month / day;
    return time_point_cast<system_clock::duration>(date + hours(hour) + minutes(minute) +
                                                   seconds(second));
}

RecordingObserver::RecordingObserver(std::vector<AssetFetchResult> watched)
    : watched_(std::move(watched)) {}

void RecordingObserver::photoLibraryDidChange(const Change& change) {
    // Details and identifier lists are gathered before the lock is taken, so only the push is
    // serialised with readers.
    Seen seen;
    // details gets one entry per watched fetch result, in the order given to the constructor.
    for (const AssetFetchResult& result : watched_)
        seen.details.push_back(change.changeDetails(result));
    seen.inserted = change.insertedIdentifiers();
    seen.removed = change.removedIdentifiers();
    seen.changed = change.changedIdentifiers();
    {
        std::lock_guard lock(mutex_);
        seen_.push_back(std::move(seen));
    }
    // Notifying after the lock is released lets woken waiters take the mutex at once and re-run
    // their predicate.
    changed_.notify_all();
}

bool RecordingObserver::waitUntil(const std::function<bool(const std::vector<Seen>&)>& done,
                                  std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate runs under the lock, once before waiting and again after each notification, so
    // a condition already met returns at once. The result is false only if the predicate still
    // fails when the timeout expires.
    return changed_.wait_for(lock, timeout, [&] { return done(seen_); });
}

std::vector<RecordingObserver::Seen> RecordingObserver::seen() {
    std::lock_guard lock(mutex_);
    // A copy is returned so callers can inspect it while the library keeps appending.
    return seen_;
}

fs::path LibraryTest::folder(const std::string& name) {
    const fs::path p = root() / name;
    fs::create_directories(p);
    return p;
}

PhotoLibraryOptions LibraryTest::options(FolderGrant grant, bool watch) {
    PhotoLibraryOptions o;
    // The index file lives under root/index, apart from the Pictures folder.
    o.databaseFile = root() / "index" / "library.sqlite";
    o.picturesFolder = root() / "Pictures";
    o.watchFolders = watch;
    // The prompt answers synchronously with the fixed grant, so a request that reaches it
    // completes without user input.
    o.prompt = [grant](std::function<void(FolderGrant)> reply) { reply(grant); };
    return o;
}

std::unique_ptr<PhotoLibrary> LibraryTest::open(FolderGrant grant, bool watch) {
    return openWith(options(std::move(grant), watch));
}

std::unique_ptr<PhotoLibrary> LibraryTest::openAt(FolderGrant grant,
                                                  const std::atomic<std::int64_t>& nowSeconds) {
    PhotoLibraryOptions o = options(std::move(grant));
    // The clock holds a reference, so the atomic must outlive the library. A test moves time by
    // storing a new value, which the next clock call reads.
    o.clock = [&nowSeconds] {
        return std::chrono::system_clock::time_point(std::chrono::seconds(nowSeconds.load()));
    };
    return openWith(std::move(o));
}

std::unique_ptr<PhotoLibrary> LibraryTest::openWith(PhotoLibraryOptions o) {
    return std::make_unique<PhotoLibrary>(std::move(o));
}

AuthorizationStatus LibraryTest::request(PhotoLibrary& library, std::optional<AccessLevel> level) {
    // The promise is held in a shared_ptr so every copy of the handler shares it, and the future
    // can be read here once the handler has run.
    auto answered = std::make_shared<std::promise<AuthorizationStatus>>();
    auto handler = [answered](AuthorizationStatus s) { answered->set_value(s); };
    if (level) {
        library.requestAuthorization(*level, handler);
    } else {
        library.requestAuthorization(handler);
    }
    auto future = answered->get_future();
    // After ten seconds without an answer, the test is marked failed and restricted is returned.
    if (future.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "authorization handler never called";
        return AuthorizationStatus::restricted;
    }
    // Waiting for indexing after the answer lets the caller fetch assets straight away.
    library.waitUntilIndexed();
    return future.get();
}

AssetCollection LibraryTest::smartAlbum(PhotoLibrary& library, CollectionSubtype subtype) {
    auto albums = library.fetchAssetCollections(CollectionType::smartAlbum, subtype);
    // Exactly one smart album per subtype is expected; a default AssetCollection is returned when
    // there is none.
    EXPECT_EQ(albums.count(), 1u);
    return albums.firstObject().value_or(AssetCollection{});
}

AssetCollection LibraryTest::folderAlbum(PhotoLibrary& library, const fs::path& folder) {
    const auto albums =
        library.fetchAssetCollections(CollectionType::album, CollectionSubtype::any);
    // Albums are matched by exact path equality, so folder must be given in the same form as the
    // library's stored folder.
    for (const AssetCollection& album : albums.objects()) {
        if (album.folder == folder) return album;
    }
    ADD_FAILURE() << "no album for " << folder;
    return {};
}

std::vector<std::string> LibraryTest::filenames(const AssetFetchResult& result) {
    std::vector<std::string> names;
    // Names are collected in the result's enumeration order, so tests can compare whole ordered
    // lists.
    result.enumerate([&](const Asset& asset, std::size_t) {
        names.push_back(asset.originalFilename);
        return true;
    });
    return names;
}

}  // namespace kit::photos::testing
