// Kept whole: the path each kind of file takes for an edit or a copy; mechanisms live in detail/.
#include "kit/photos/writer/MetadataWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string_view>

#include "kit/files/DurableFile.h"
#include "kit/photos/writer/WriteBatch.h"
#include "kit/photos/writer/detail/ExivEdit.h"
#include "kit/photos/writer/detail/HeifMetadata.h"
#include "kit/photos/writer/detail/HeifWrite.h"
#include "kit/photos/writer/detail/JpegLayout.h"
#include "kit/photos/writer/detail/LocationScan.h"
#include "kit/photos/writer/detail/PendingFile.h"
#include "kit/photos/writer/detail/StagedEdit.h"
#include "kit/photos/writer/detail/Staging.h"
#include "kit/photos/writer/detail/VideoMetadata.h"

namespace kit::photos {

namespace fs = std::filesystem;
using detail::asBytes;
using detail::copyFailure;
using detail::decodeSidecar;
using detail::encodeSidecar;
using detail::exivError;
using detail::isPresent;
using detail::makeError;
using detail::notRemovable;
using detail::Original;
using detail::pendingCopy;
using detail::PendingFile;
using detail::Replacement;
using detail::stage;
using detail::stagedCopy;
using detail::StagedEdit;
using detail::stageSidecarEdit;
using detail::XmpEdit;

namespace {

// Returns the lower-cased extension without its dot. For example, "IMG.JPG" gives "jpg",
// "archive.tar.GZ" gives "gz", and a file without an extension gives an empty string. Characters
// pass through unsigned char so bytes above 127 are valid for std::tolower.
std::string lowerExtension(const fs::path& file) {
    std::string ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// These are the Exiv2 image types that this code rewrites inside the file's own bytes. Any other
// type that reaches the whole-file rewrite is turned down as unsupported.
bool isInPlaceType(int type) {
    return type == Exiv2::ImageType::jpeg || type == Exiv2::ImageType::png ||
           type == Exiv2::ImageType::tiff || type == Exiv2::ImageType::webp;
}

using ImageEdit = std::function<std::optional<WriteError>(Exiv2::Image&)>;
// Takes the rewritten bytes while they are still Exiv2's; they are gone once it returns.
using Sink = std::function<std::optional<WriteError>(std::string_view)>;

// Lets Exiv2 rewrite the metadata of the file's bytes in memory and hands the new bytes to
// `sink`; the file itself is never opened for writing by Exiv2.
std::optional<WriteError> rewriteInMemory(const fs::path& file, std::string_view bytes,
                                          const std::function<bool(int)>& acceptType,
                                          const ImageEdit& edit, const Sink& sink) {
    // Exiv2 works on a memory image. The edit runs between readMetadata and writeMetadata, and an
    // error it returns skips the write, so nothing reaches the sink. After the write, io() holds
    // the new file, which is mapped, handed to the sink and unmapped afterwards. The sink's answer
    // becomes the result. Any Exiv2 or standard exception becomes a WriteError naming the file.
    detail::initExiv2();
    try {
        // Read in place: Exiv2 copies nothing until it writes.
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                               static_cast<long>(bytes.size()));
        if (!image.get() || !acceptType(image->imageType())) {
            return makeError(WriteErrorCode::unsupportedFormat,
                             "cannot write metadata into " + file.string());
        }
        image->readMetadata();
        if (auto error = edit(*image)) return *error;
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0) throw Exiv2::Error(Exiv2::kerDataSourceOpenFailed, "memory");
        // The memory Exiv2 wrote into, without a copy.
        const Exiv2::byte* data = io.size() > 0 ? io.mmap() : nullptr;
        auto result = sink(std::string_view(reinterpret_cast<const char*>(data), io.size()));
        if (data) io.munmap();
        io.close();
        return result;
    } catch (const Exiv2::AnyError& error) {
        return exivError(file, error);
    } catch (const std::exception& error) {
        return exivError(file, error);
    }
}

// The JPEG's new version without its image data passing through memory: Exiv2 rewrites what
// comes before the first scan, and the scan onwards is copied from the original in the kernel.
// std::nullopt when the file is not laid out for that; the caller then rewrites it whole.
std::optional<Replacement> splicedJpeg(const Original& original, int fd, const ImageEdit& edit) {
    const auto size = static_cast<std::size_t>(original.status.st_size);
    // The scan's header and a little of its data go along, so that Exiv2 sees a whole head
    // and its output can be checked to end where the copied part begins.
    constexpr std::size_t kOverlap = 16;
    std::string head;
    detail::ScanStart start;
    // The prefix grows by reading only the bytes still missing: 64 KiB, then 256 KiB, 1 MiB and so
    // on, capped at the file size, until findScanStart stops asking for more. A read error,
    // reaching the end while it still asks, or a result other than a scan all return std::nullopt.
    for (std::size_t want = 64 * 1024;; want *= 4) {
        const std::size_t until = std::min(want, size);
        if (detail::readAt(fd, head.size(), until - head.size(), head, original.named)) {
            return std::nullopt;
        }
        start = detail::findScanStart(head);
        if (start.found != detail::ScanStart::Found::needMore) break;
        if (until == size) return std::nullopt;
    }
    if (start.found != detail::ScanStart::Found::scan) return std::nullopt;
    // The head is cut to exactly join + 16 bytes. With the scan starting at 5000 and 65536 bytes
    // read, 5016 bytes are kept, and bytes 5000 to 5015 form the overlap. A file too short to hold
    // the overlap is not spliced.
    const std::size_t join = start.offset;
    if (join + kOverlap > size) return std::nullopt;
    if (head.size() < join + kOverlap &&
        detail::readAt(fd, head.size(), join + kOverlap - head.size(), head, original.named)) {
        return std::nullopt;
    }
    head.resize(join + kOverlap);
    const std::string_view overlap(head.data() + join, kOverlap);

    std::optional<Replacement> result;
    const auto isJpeg = [](int type) { return type == Exiv2::ImageType::jpeg; };
    const auto failed =
        rewriteInMemory(original.named, head, isJpeg, edit, [&](std::string_view out) {
            // Exiv2 must have left the scan start untouched at the end of its output. If it did
            // not, the sink returns no error but result stays empty, so the caller falls back to
            // the whole-file rewrite.
            if (out.size() < kOverlap || out.substr(out.size() - kOverlap) != overlap) {
                return std::optional<WriteError>();
            }
            auto staged = stage(original, [&](PendingFile& file) -> std::optional<WriteError> {
                // The new head is written without the overlap, and then the original is copied
                // from the scan start to the end through the open descriptor. This way the overlap
                // bytes reach the new file exactly once.
                if (auto error = file.write(asBytes(out.substr(0, out.size() - kOverlap)))) {
                    return error;
                }
                return file.copyRange(fd, join, size - join);
            });
            if (auto* error = std::get_if<WriteError>(&staged)) return std::optional(*error);
            result = std::get<Replacement>(std::move(staged));
            return std::optional<WriteError>();
        });
    // Whatever went wrong here, the whole-file rewrite tries again and says what it finds.
    if (failed) return std::nullopt;
    return result;
}

std::variant<StagedEdit, WriteError> editInPlace(const fs::path& file, const ImageEdit& edit,
                                                 const XmpEdit& sidecarEdit) {
    // The original stays open through its handle for the whole edit, so the splice and the
    // fallback both read the same file.
    Original original;
    auto handle = detail::openOriginal(file, original);
    if (auto* error = std::get_if<WriteError>(&handle)) return *error;
    const int fd = std::get<detail::FileHandle>(handle).get();
    std::optional<Replacement> staged = splicedJpeg(original, fd, edit);
    if (!staged) {
        std::string bytes;
        if (auto error = detail::readAt(fd, 0, static_cast<std::size_t>(original.status.st_size),
                                        bytes, file)) {
            return *error;
        }
        // When rewriteInMemory reports no error, the sink has run and set staged, so *staged below
        // is filled on both paths.
        const auto failed =
            rewriteInMemory(file, bytes, isInPlaceType, edit, [&](std::string_view out) {
                auto whole = stage(
                    original, [&](PendingFile& pending) { return pending.write(asBytes(out)); });
                if (auto* error = std::get_if<WriteError>(&whole)) return std::optional(*error);
                staged = std::get<Replacement>(std::move(whole));
                return std::optional<WriteError>();
            });
        if (failed) return *failed;
    }
    // The sidecar edit is staged only after the file's own edit succeeded. An empty optional
    // leaves the sidecar out of the replacement.
    auto sidecar = stageSidecarEdit(file, sidecarEdit);
    if (auto* error = std::get_if<WriteError>(&sidecar)) return *error;
    return replacing(file, std::move(*staged),
                     std::get<std::optional<Replacement>>(std::move(sidecar)));
}

std::variant<StagedEdit, WriteError> editVideo(const fs::path& file, const detail::VideoEdit& edit,
                                               const XmpEdit& sidecarEdit) {
    auto found = detail::findOriginal(file);
    if (auto* error = std::get_if<WriteError>(&found)) return *error;
    const Original& original = std::get<Original>(found);
    // The edited video is written into the pending file straight from the original's path; none of
    // its bytes are held here.
    auto staged = stage(original, [&](PendingFile& pending) {
        return detail::writeEditedVideo(original.path, pending, edit);
    });
    if (auto* error = std::get_if<WriteError>(&staged)) return *error;
    auto sidecar = stageSidecarEdit(file, sidecarEdit);
    if (auto* error = std::get_if<WriteError>(&sidecar)) return *error;
    return replacing(file, std::get<Replacement>(std::move(staged)),
                     std::get<std::optional<Replacement>>(std::move(sidecar)));
}

// Edits of files whose metadata lives only in the sidecar: an existing sidecar is replaced, a
// missing one is created (and one created meanwhile by another program is left alone).
std::variant<StagedEdit, WriteError> editSidecar(const fs::path& file, const XmpEdit& edit) {
    auto found = detail::findOriginal(file);
    if (auto* error = std::get_if<WriteError>(&found)) return *error;
    auto existing = stageSidecarEdit(file, edit);
    if (auto* error = std::get_if<WriteError>(&existing)) return *error;
    // If stageSidecarEdit staged a replacement of the existing sidecar, that is all this edit
    // does. Otherwise a new sidecar is built from an empty XMP packet holding only what the edit
    // sets.
    if (auto& staged = std::get<std::optional<Replacement>>(existing)) {
        return replacing(file, std::move(*staged), std::nullopt);
    }
    const fs::path sidecar = sidecarPathFor(file);
    Exiv2::XmpData xmp;
    try {
        edit(xmp);
    } catch (const Exiv2::AnyError& error) {
        return exivError(sidecar, error);
    }
    auto encoded = encodeSidecar(sidecar, xmp);
    if (auto* error = std::get_if<WriteError>(&encoded)) return *error;
    auto pending = PendingFile::create(sidecar);
    if (auto* error = std::get_if<WriteError>(&pending)) return *error;
    auto& version = std::get<std::unique_ptr<PendingFile>>(pending);
    if (auto error = version->write(asBytes(std::get<std::string>(encoded)))) return *error;
    // A new sidecar is a metadata file: readable like the photo, never executable.
    struct stat like = std::get<Original>(found).status;
    // Only the read and write bits survive, and special bits are cleared. A photo at 0755 yields a
    // sidecar at 0644, and one at 0640 stays 0640.
    like.st_mode &= 0666;
    if (const int error = version->seal(like))
        return detail::ioError("cannot create", sidecar, error);

    StagedEdit staged;
    staged.named = file;
    staged.replaces = {file, sidecar};
    // The raw pointer stays valid because staged.files owns the pending file for as long as staged
    // lives.
    PendingFile* created = version.get();
    staged.files.push_back(std::move(version));
    staged.install = [file, sidecar,
                      created](std::vector<fs::path>& folders) -> WriteResult<fs::path> {
        // createNew refuses to replace an existing file, so EEXIST means a sidecar appeared after
        // the check above, and that sidecar is kept. On success the sidecar's folder is added to
        // folders, and the photo's path is returned, not the sidecar's.
        const int error = created->putAt(sidecar, PendingFile::Mode::createNew);
        if (error == EEXIST) {
            return makeError(WriteErrorCode::changedMeanwhile,
                             sidecar.string() +
                                 " was created by another program while Lumora edited it; it "
                                 "keeps that program's version");
        }
        if (error != 0) return detail::ioError("cannot create", sidecar, error);
        folders.push_back(kit::files::folderOf(sidecar));
        return file;
    };
    return staged;
}

// Whether metadata Exiv2 finds inside a sidecar-format file carries coordinates (with
// `orPlaceNames`, also names of places or blocks that may hold either); std::nullopt when Exiv2
// cannot read the file at all.
std::optional<bool> embeddedLocation(const std::string& bytes, bool orPlaceNames) {
    detail::initExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                               static_cast<long>(bytes.size()));
        if (!image.get()) return std::nullopt;
        image->readMetadata();
        // Coordinates in Exif or XMP answer yes at once. Place names in XMP or IPTC count only
        // when orPlaceNames is set.
        if (detail::hasLocation(image->exifData()) || detail::hasLocation(image->xmpData())) {
            return true;
        }
        if (orPlaceNames &&
            (detail::hasPlaceNames(image->xmpData()) || detail::hasPlaceNames(image->iptcData()))) {
            return true;
        }
    } catch (const Exiv2::AnyError&) {
        // An image that Exiv2 cannot parse answers std::nullopt, which means unknown, not "no".
        return std::nullopt;
    }
    // Exiv2 can miss the Exif item of a HEIF file and report nothing at all; libheif finds it.
    if (const auto inHeif = detail::heifCarriesLocation(bytes); inHeif && *inHeif) return true;
    // Without orPlaceNames, only coordinates that were found count. With it, a positive
    // mayCarryLocation over the raw bytes also answers yes, so a doubtful file counts as carrying
    // a location.
    return orPlaceNames && detail::mayCarryLocation(bytes);
}

ImageEdit removeEveryLocation() {
    // Clears coordinates from Exif and XMP and place names from XMP and IPTC. The edit itself
    // never returns an error.
    return [](Exiv2::Image& image) -> std::optional<WriteError> {
        detail::removeLocation(image.exifData());
        detail::removeLocation(image.xmpData());
        detail::removePlaceNames(image.xmpData());
        detail::removePlaceNames(image.iptcData());
        return std::nullopt;
    };
}

std::optional<WriteError> writeCopyBytes(const Original& original, PendingFile& copy,
                                         std::string_view bytes) {
    // A failed write into the copy is reported through copyFailure, naming the original.
    if (auto error = copy.write(asBytes(bytes))) return copyFailure(original, *error);
    return std::nullopt;
}

// Writes the original's bytes without any location into `copy`, checked once more after the
// rewrite: a block the rewrite does not know (a second Exif in a preview image, extended XMP)
// would keep one.
std::optional<WriteError> writeStripped(const Original& original, std::string_view bytes,
                                        const std::function<bool(int)>& acceptType,
                                        PendingFile& copy) {
    return rewriteInMemory(original.named, bytes, acceptType, removeEveryLocation(),
                           [&](std::string_view out) -> std::optional<WriteError> {
                               // Even after a successful rewrite, output that may still carry a
                               // location is refused instead of being copied.
                               if (detail::mayCarryLocation(out)) {
                                   return notRemovable(original.named);
                               }
                               return writeCopyBytes(original, copy, out);
                           });
}

std::variant<StagedEdit, WriteError> copyInPlaceFormat(const fs::path& file) {
    Original original;
    // The whole original is read into memory, because the copy is written from bytes and never
    // spliced.
    auto bytes = detail::readOriginal(file, original, detail::Use::copy);
    if (auto* error = std::get_if<WriteError>(&bytes)) return *error;
    auto copy = pendingCopy(original);
    if (auto* error = std::get_if<WriteError>(&copy)) return *error;
    auto& version = std::get<std::unique_ptr<PendingFile>>(copy);
    if (auto error =
            writeStripped(original, std::get<std::string>(bytes), isInPlaceType, *version)) {
        return *error;
    }
    return stagedCopy(original, std::move(version));
}

std::variant<StagedEdit, WriteError> copySidecarFormat(const fs::path& file) {
    Original original;
    auto read = detail::readOriginal(file, original, detail::Use::copy);
    if (auto* error = std::get_if<WriteError>(&read)) return *error;
    const std::string& bytes = std::get<std::string>(read);

    // A file whose metadata cannot be read is never copied, since whether it carries a location is
    // unknown. This check also counts place names and the raw-bytes check.
    const auto carriesLocation = embeddedLocation(bytes, true);
    if (!carriesLocation) {
        return makeError(WriteErrorCode::locationNotRemovable,
                         "cannot tell whether " + file.string() +
                             " carries a location, so no copy without location was made");
    }
    auto copy = pendingCopy(original);
    if (auto* error = std::get_if<WriteError>(&copy)) return *error;
    auto& version = std::get<std::unique_ptr<PendingFile>>(copy);
    if (*carriesLocation) {
        // Stripping is tried only on types whose Exif Exiv2 can write. Any failure is reported as
        // not removable and its detail is dropped, whether it came from the rewrite, the recheck
        // or the copy write. A file found clean is copied byte for byte.
        const auto writable = [](int type) {
            return Exiv2::ImageFactory::checkMode(type, Exiv2::mdExif) == Exiv2::amReadWrite;
        };
        if (writeStripped(original, bytes, writable, *version)) return notRemovable(file);
    } else if (auto error = writeCopyBytes(original, *version, bytes)) {
        return *error;
    }
    return stagedCopy(original, std::move(version));
}

std::variant<StagedEdit, WriteError> copyVideo(const fs::path& file) {
    auto found = detail::findOriginal(file, detail::Use::copy);
    if (auto* error = std::get_if<WriteError>(&found)) return *error;
    const Original& original = std::get<Original>(found);
    auto copy = pendingCopy(original);
    if (auto* error = std::get_if<WriteError>(&copy)) return *error;
    auto& version = std::get<std::unique_ptr<PendingFile>>(copy);
    // One rewrite into the copy removes the location from the metadata and drops the location
    // tracks.
    detail::VideoEdit edit;
    edit.location = detail::VideoEdit::Location::remove;
    edit.dropLocationTracks = true;
    if (auto error = detail::writeEditedVideo(original.path, *version, edit)) {
        return copyFailure(original, *error);
    }
    return stagedCopy(original, std::move(version));
}

// Where an edit goes once a HEIF file's own items have turned it down.
WriteTarget targetAfterHeif(const fs::path& file) {
    // A HEIF extension goes to the sidecar here even when writeTargetFor would answer inPlace,
    // because reaching this point means the HEIF path produced no staged edit.
    return detail::isHeifExtension(file) ? WriteTarget::sidecar : writeTargetFor(file);
}

WriteError unsupported(const fs::path& file) {
    return makeError(WriteErrorCode::unsupportedFormat,
                     "Lumora cannot write metadata into " + file.string());
}

WriteResult<Written> alone(WriteBatch& batch) {
    // This is a batch of one: commit yields one result per item, so the front result belongs to
    // this file.
    auto results = batch.commit();
    if (auto* error = std::get_if<WriteError>(&results.front())) return *error;
    return Written{};
}

}  // namespace

WriteTarget writeTargetFor(const fs::path& file) {
    static const std::set<std::string> inPlace = {"jpg", "jpeg", "jpe", "png",
                                                  "tif", "tiff", "webp"};
    static const std::set<std::string> sidecar = {
        "heic", "heif", "hif", "avif", "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2",
        "dng",  "raf",  "orf", "rw2",  "pef", "srw", "x3f", "3fr", "erf", "kdc", "mrw", "iiq"};
    static const std::set<std::string> video = {"mp4", "m4v", "mov", "qt", "3gp"};
    // Matching is case-insensitive through lowerExtension. HEIF extensions are tested before the
    // sidecar set. Such a file goes in place only when heifLayoutProblem returns no error and
    // leaves reason empty; otherwise, even when inspection fails, it goes to the sidecar.
    const std::string ext = lowerExtension(file);
    if (inPlace.count(ext)) return WriteTarget::inPlace;
    if (detail::isHeifExtension(file)) {
        std::string reason;
        if (!detail::heifLayoutProblem(file, reason) && reason.empty()) return WriteTarget::inPlace;
        return WriteTarget::sidecar;
    }
    if (sidecar.count(ext)) return WriteTarget::sidecar;
    if (video.count(ext)) return WriteTarget::video;
    return WriteTarget::unsupported;
}

std::string sidecarReason(const fs::path& file) {
    // Returns an empty string when the file is edited in place or not at all. For HEIF it returns
    // the inspection error or the prefixed layout reason, and for the RAW set a fixed sentence.
    // HEIF is handled first, so the writeTargetFor call below only sees other extensions.
    if (detail::isHeifExtension(file)) {
        std::string reason;
        if (auto error = detail::heifLayoutProblem(file, reason))
            return error->localizedDescription;
        return reason.empty() ? reason : "a HEIF layout Lumora cannot rewrite safely: " + reason;
    }
    if (writeTargetFor(file) == WriteTarget::sidecar)
        return "a RAW file, which Lumora never rewrites";
    return {};
}

// The suffix is appended, not substituted: "IMG_1.CR2" gives "IMG_1.CR2.xmp".
fs::path sidecarPathFor(const fs::path& file) {
    fs::path sidecar = file;
    sidecar += ".xmp";
    return sidecar;
}

namespace detail {

std::variant<StagedEdit, WriteError> stageLocation(const fs::path& file,
                                                   std::optional<GeoPoint> location) {
    // An invalid point is refused before anything is read. A location of std::nullopt means
    // remove.
    if (location && !isValidLocation(*location)) {
        return makeError(WriteErrorCode::invalidArgument, "not a coordinate on Earth");
    }
    // xmpEdit is what every path below applies to the sidecar.
    const XmpEdit xmpEdit = [&](Exiv2::XmpData& xmp) {
        if (location) {
            setLocation(xmp, *location);
        } else {
            removeLocation(xmp);
        }
    };
    if (isHeifExtension(file)) {
        HeifMetadataEdit edit;
        // Only the primary image's Exif receives the new location. The Exif of other images and
        // all embedded XMP lose theirs, so the file ends with one location or none. Exif is added
        // only when there is a location to put into it.
        edit.exif = [&](Exiv2::ExifData& exif, bool primary) {
            if (location && primary) {
                setLocation(exif, *location);
            } else {
                removeLocation(exif);
            }
        };
        edit.xmp = [](Exiv2::XmpData& xmp, bool) { removeLocation(xmp); };
        edit.addExif = location.has_value();
        // When the HEIF path stages nothing, control falls through to targetAfterHeif, which sends
        // HEIF files to the sidecar.
        if (auto staged = detail::stageHeifEdit(file, edit, xmpEdit)) return std::move(*staged);
    }
    switch (targetAfterHeif(file)) {
        case WriteTarget::inPlace:
            return editInPlace(
                file,
                [&](Exiv2::Image& image) -> std::optional<WriteError> {
                    // Embedded XMP always loses its location and Exif holds the new one, so the
                    // file carries at most one location.
                    removeLocation(image.xmpData());
                    if (location) {
                        setLocation(image.exifData(), *location);
                    } else {
                        removeLocation(image.exifData());
                    }
                    return std::nullopt;
                },
                xmpEdit);
        case WriteTarget::sidecar:
            // Removing the location through a sidecar alone is refused when the file itself
            // carries coordinates. Through value_or(true), a file Exiv2 cannot read counts as
            // carrying one. Place names are not checked on this path.
            if (!location) {
                // A sidecar cannot hide a location the file itself carries.
                struct stat st {};
                auto bytes = readWholeFile(file, &st);
                if (auto* error = std::get_if<WriteError>(&bytes)) return *error;
                if (embeddedLocation(std::get<std::string>(bytes), false).value_or(true)) {
                    return makeError(WriteErrorCode::locationNotRemovable,
                                     file.string() +
                                         " carries a location inside that Lumora "
                                         "cannot remove");
                }
            }
            return editSidecar(file, xmpEdit);
        case WriteTarget::video: {
            VideoEdit edit;
            // The video's own metadata gets the location set or removed, and the sidecar gets
            // xmpEdit.
            edit.location = location ? VideoEdit::Location::set : VideoEdit::Location::remove;
            if (location) edit.point = *location;
            return editVideo(file, edit, xmpEdit);
        }
        case WriteTarget::unsupported:
            break;
    }
    return unsupported(file);
}

std::variant<StagedEdit, WriteError> stageCreationDate(const fs::path& file,
                                                       std::chrono::system_clock::time_point date,
                                                       std::chrono::minutes utcOffset) {
    // Date and offset become a local date. A value out of range yields nothing, and the edit is
    // refused before any file is touched.
    const auto local = localDateFor(date, utcOffset);
    if (!local) return makeError(WriteErrorCode::invalidArgument, "date out of range");
    const XmpEdit xmpEdit = [&](Exiv2::XmpData& xmp) { setDate(xmp, *local, false); };
    if (isHeifExtension(file)) {
        HeifMetadataEdit edit;
        // Only the primary image's Exif and XMP get the date, and Exif is added if the file has
        // none.
        edit.exif = [&](Exiv2::ExifData& exif, bool primary) {
            if (primary) setDate(exif, *local);
        };
        edit.xmp = [&](Exiv2::XmpData& xmp, bool primary) {
            if (primary) setDate(xmp, *local, true);
        };
        edit.addExif = true;
        if (auto staged = detail::stageHeifEdit(file, edit, xmpEdit)) return std::move(*staged);
    }
    switch (targetAfterHeif(file)) {
        case WriteTarget::inPlace:
            return editInPlace(
                file,
                [&](Exiv2::Image& image) -> std::optional<WriteError> {
                    // Both Exif and embedded XMP get the date, and the sidecar gets xmpEdit.
                    setDate(image.exifData(), *local);
                    setDate(image.xmpData(), *local, true);
                    return std::nullopt;
                },
                xmpEdit);
        case WriteTarget::sidecar:
            return editSidecar(file, xmpEdit);
        case WriteTarget::video: {
            VideoEdit edit;
            // The video is given the instant and the offset as passed in, not the converted local
            // date.
            edit.creationTime = date;
            edit.utcOffset = utcOffset;
            return editVideo(file, edit, xmpEdit);
        }
        case WriteTarget::unsupported:
            break;
    }
    return unsupported(file);
}

std::variant<StagedEdit, WriteError> stageCopyWithoutLocation(const fs::path& file) {
    // HEIF files try a HEIF-aware copy first. When that yields nothing, they take the
    // sidecar-format route through targetAfterHeif.
    if (isHeifExtension(file)) {
        if (auto staged = detail::stageHeifCopy(file)) return std::move(*staged);
    }
    switch (targetAfterHeif(file)) {
        case WriteTarget::inPlace:
            return copyInPlaceFormat(file);
        case WriteTarget::sidecar:
            return copySidecarFormat(file);
        case WriteTarget::video:
            return copyVideo(file);
        case WriteTarget::unsupported:
            break;
    }
    return unsupported(file);
}

}  // namespace detail

// Each single-file call builds a batch of one and commits it at once, so it takes the same staging
// and installing route as batched edits.
WriteResult<Written> setLocation(const fs::path& file, std::optional<GeoPoint> location) {
    WriteBatch batch;
    batch.setLocation(file, location);
    return alone(batch);
}

WriteResult<Written> setCreationDate(const fs::path& file,
                                     std::chrono::system_clock::time_point date,
                                     std::chrono::minutes utcOffset) {
    WriteBatch batch;
    batch.setCreationDate(file, date, utcOffset);
    return alone(batch);
}

WriteResult<fs::path> copyWithoutLocation(const fs::path& file) {
    WriteBatch batch;
    batch.copyWithoutLocation(file);
    // The single result is returned as committed, either a path or an error.
    return std::move(batch.commit().front());
}

}  // namespace kit::photos
