#include "kit/photos/writer/MetadataWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>

#include "kit/photos/writer/detail/ExivEdit.h"
#include "kit/photos/writer/detail/HeifMetadata.h"
#include "kit/photos/writer/detail/LocationScan.h"
#include "kit/photos/writer/detail/PendingFile.h"
#include "kit/photos/writer/detail/VideoMetadata.h"

namespace kit::photos {

namespace fs = std::filesystem;
using detail::makeError;
using detail::Original;
using detail::PendingFile;

namespace {

std::string lowerExtension(const fs::path& file) {
    std::string ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool isInPlaceType(int type) {
    return type == Exiv2::ImageType::jpeg || type == Exiv2::ImageType::png ||
           type == Exiv2::ImageType::tiff || type == Exiv2::ImageType::webp;
}

std::span<const std::byte> asBytes(const std::string& text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

WriteError exivError(const fs::path& file, const std::exception& error) {
    return makeError(WriteErrorCode::corruptFile,
                     "cannot read the metadata of " + file.string() + ": " + error.what());
}

WriteError notRemovable(const fs::path& file) {
    return makeError(WriteErrorCode::locationNotRemovable,
                     file.string() +
                         " carries a location that cannot be removed from this format, so no "
                         "copy without location was made");
}

// A new version of a file, written and waiting to take the original's place.
struct Replacement {
    Original original;
    std::unique_ptr<PendingFile> pending;

    std::optional<WriteError> commit() { return pending->replace(original); }
};

std::variant<std::unique_ptr<PendingFile>, WriteError> pendingWith(const fs::path& destination,
                                                                   const std::string& bytes) {
    auto pending = PendingFile::create(destination);
    if (auto* error = std::get_if<WriteError>(&pending)) return *error;
    auto& file = std::get<std::unique_ptr<PendingFile>>(pending);
    if (auto error = file->write(asBytes(bytes))) return *error;
    return std::move(file);
}

std::variant<Replacement, WriteError> stage(const Original& original, const std::string& bytes) {
    auto pending = pendingWith(original.path, bytes);
    if (auto* error = std::get_if<WriteError>(&pending)) return *error;
    return Replacement{original, std::get<std::unique_ptr<PendingFile>>(std::move(pending))};
}

fs::path copyName(const fs::path& file, int attempt) {
    // Appended piece by piece: GCC 12 at -O3 misreads `" " + std::string` as overlapping.
    std::string name = file.stem().string();
    name.append(" (no location");
    if (attempt > 1) name.append(" ").append(std::to_string(attempt));
    name.append(")").append(file.extension().string());
    return file.parent_path() / name;
}

// Writes what `fill` puts into a pending file under the first free copy name beside the file
// as the caller named it, with the original's permissions and extended attributes.
WriteResult<fs::path> writeCopy(
    const Original& original, const std::function<std::optional<WriteError>(PendingFile&)>& fill) {
    auto pending = PendingFile::create(copyName(original.named, 1));
    if (auto* error = std::get_if<WriteError>(&pending)) return *error;
    auto& file = *std::get<std::unique_ptr<PendingFile>>(pending);
    if (auto error = fill(file)) {
        error->localizedDescription =
            "cannot copy " + original.named.string() + ": " + error->localizedDescription;
        return *error;
    }
    // The rename refuses a taken name, so a copy made meanwhile by someone else is never lost.
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const fs::path target = copyName(original.named, attempt);
        const int error =
            file.commit(target, original.status, PendingFile::Mode::createNew, original.path);
        if (error == 0) return target;
        if (error != EEXIST) {
            return detail::ioError("cannot copy " + original.named.string() + " to", target, error);
        }
    }
    return makeError(WriteErrorCode::ioFailure,
                     "no free name for a copy of " + original.named.string());
}

using ImageEdit = std::function<std::optional<WriteError>(Exiv2::Image&)>;
using XmpEdit = std::function<void(Exiv2::XmpData&)>;

// Reads the file into memory, lets Exiv2 rewrite the metadata there and returns the new bytes;
// the file itself is never opened for writing by Exiv2.
std::variant<std::string, WriteError> rewrittenInMemory(const fs::path& file,
                                                        const std::string& bytes,
                                                        const std::function<bool(int)>& acceptType,
                                                        const ImageEdit& edit) {
    detail::initExiv2();
    try {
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
        std::string out(static_cast<std::size_t>(io.size()), '\0');
        const long read =
            io.read(reinterpret_cast<Exiv2::byte*>(out.data()), static_cast<long>(out.size()));
        io.close();
        if (read != static_cast<long>(out.size())) {
            return makeError(WriteErrorCode::ioFailure, "short rewrite of " + file.string());
        }
        return out;
    } catch (const Exiv2::AnyError& error) {
        return exivError(file, error);
    } catch (const std::exception& error) {
        return exivError(file, error);
    }
}

std::variant<Exiv2::XmpData, WriteError> decodeSidecar(const fs::path& sidecar,
                                                       const std::string& packet) {
    Exiv2::XmpData xmp;
    try {
        if (Exiv2::XmpParser::decode(xmp, packet) != 0) {
            return makeError(WriteErrorCode::corruptFile, "cannot parse " + sidecar.string());
        }
    } catch (const Exiv2::AnyError& error) {
        return exivError(sidecar, error);
    }
    return xmp;
}

std::variant<std::string, WriteError> encodeSidecar(const fs::path& sidecar,
                                                    const Exiv2::XmpData& xmp) {
    std::string packet;
    try {
        if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::useCompactFormat) == 0) {
            return packet;
        }
    } catch (const Exiv2::AnyError&) {
    }
    return makeError(WriteErrorCode::ioFailure, "cannot encode " + sidecar.string());
}

bool isPresent(const fs::path& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0;
}

// The file's sidecar with `edit` applied, staged to replace it; std::nullopt when the file has
// no sidecar. Other tools' sidecars keep everything but what the edit changes.
std::variant<std::optional<Replacement>, WriteError> stageSidecarEdit(const fs::path& file,
                                                                      const XmpEdit& edit) {
    const fs::path sidecar = sidecarPathFor(file);
    if (!isPresent(sidecar)) return std::optional<Replacement>();
    detail::initExiv2();
    Original original;
    auto packet = detail::readOriginal(sidecar, original);
    if (auto* error = std::get_if<WriteError>(&packet)) return *error;
    auto xmp = decodeSidecar(sidecar, std::get<std::string>(packet));
    if (auto* error = std::get_if<WriteError>(&xmp)) return *error;
    try {
        edit(std::get<Exiv2::XmpData>(xmp));
    } catch (const Exiv2::AnyError& error) {
        return exivError(sidecar, error);
    }
    auto encoded = encodeSidecar(sidecar, std::get<Exiv2::XmpData>(xmp));
    if (auto* error = std::get_if<WriteError>(&encoded)) return *error;
    auto staged = stage(original, std::get<std::string>(encoded));
    if (auto* error = std::get_if<WriteError>(&staged)) return *error;
    return std::optional<Replacement>(std::get<Replacement>(std::move(staged)));
}

// Puts the file's new version in place, then its sidecar's, so that both carry the new values.
WriteResult<Written> commitWithSidecar(Replacement& file, std::optional<Replacement>& sidecar) {
    if (auto error = file.commit()) return *error;
    if (sidecar) {
        if (auto error = sidecar->commit()) {
            error->localizedDescription =
                "the new values are in " + file.original.named.string() +
                ", but not in its sidecar: " + error->localizedDescription;
            return *error;
        }
    }
    return Written{};
}

WriteResult<Written> editInPlace(const fs::path& file, const ImageEdit& edit,
                                 const XmpEdit& sidecarEdit) {
    Original original;
    auto bytes = detail::readOriginal(file, original);
    if (auto* error = std::get_if<WriteError>(&bytes)) return *error;
    auto rewritten = rewrittenInMemory(file, std::get<std::string>(bytes), isInPlaceType, edit);
    if (auto* error = std::get_if<WriteError>(&rewritten)) return *error;
    auto sidecar = stageSidecarEdit(file, sidecarEdit);
    if (auto* error = std::get_if<WriteError>(&sidecar)) return *error;
    auto staged = stage(original, std::get<std::string>(rewritten));
    if (auto* error = std::get_if<WriteError>(&staged)) return *error;
    return commitWithSidecar(std::get<Replacement>(staged),
                             std::get<std::optional<Replacement>>(sidecar));
}

WriteResult<Written> editVideo(const fs::path& file, const detail::VideoEdit& edit,
                               const XmpEdit& sidecarEdit) {
    auto found = detail::findOriginal(file);
    if (auto* error = std::get_if<WriteError>(&found)) return *error;
    Original& original = std::get<Original>(found);
    auto pending = PendingFile::create(original.path);
    if (auto* error = std::get_if<WriteError>(&pending)) return *error;
    Replacement staged{original, std::get<std::unique_ptr<PendingFile>>(std::move(pending))};
    if (auto error = detail::writeEditedVideo(original.path, *staged.pending, edit)) return *error;
    auto sidecar = stageSidecarEdit(file, sidecarEdit);
    if (auto* error = std::get_if<WriteError>(&sidecar)) return *error;
    return commitWithSidecar(staged, std::get<std::optional<Replacement>>(sidecar));
}

// Edits of files whose metadata lives only in the sidecar: an existing sidecar is replaced, a
// missing one is created (and one created meanwhile by another program is left alone).
WriteResult<Written> editSidecar(const fs::path& file, const XmpEdit& edit) {
    auto found = detail::findOriginal(file);
    if (auto* error = std::get_if<WriteError>(&found)) return *error;
    auto existing = stageSidecarEdit(file, edit);
    if (auto* error = std::get_if<WriteError>(&existing)) return *error;
    if (auto& staged = std::get<std::optional<Replacement>>(existing)) {
        if (auto error = staged->commit()) return *error;
        return Written{};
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
    auto pending = pendingWith(sidecar, std::get<std::string>(encoded));
    if (auto* error = std::get_if<WriteError>(&pending)) return *error;
    // A new sidecar is a metadata file: readable like the photo, never executable.
    struct stat like = std::get<Original>(found).status;
    like.st_mode &= 0666;
    const int error = std::get<std::unique_ptr<PendingFile>>(pending)->commit(
        sidecar, like, PendingFile::Mode::createNew);
    if (error == EEXIST) {
        return makeError(WriteErrorCode::changedMeanwhile,
                         sidecar.string() +
                             " was created by another program while Lumora edited it; it "
                             "keeps that program's version");
    }
    if (error != 0) return detail::ioError("cannot create", sidecar, error);
    return Written{};
}

// The copy's sidecar: the original's, without any location. Nothing when the original has none.
std::optional<WriteError> copySidecar(const fs::path& file, const fs::path& copy) {
    const fs::path sidecar = sidecarPathFor(file);
    if (!isPresent(sidecar)) return std::nullopt;
    detail::initExiv2();
    struct stat like {};
    auto packet = detail::readWholeFile(sidecar, &like);
    if (auto* error = std::get_if<WriteError>(&packet)) return *error;
    auto xmp = decodeSidecar(sidecar, std::get<std::string>(packet));
    if (auto* error = std::get_if<WriteError>(&xmp)) return *error;
    detail::removeLocation(std::get<Exiv2::XmpData>(xmp));
    detail::removePlaceNames(std::get<Exiv2::XmpData>(xmp));
    const fs::path copySidecarPath = sidecarPathFor(copy);
    auto encoded = encodeSidecar(copySidecarPath, std::get<Exiv2::XmpData>(xmp));
    if (auto* error = std::get_if<WriteError>(&encoded)) return *error;
    auto pending = pendingWith(copySidecarPath, std::get<std::string>(encoded));
    if (auto* error = std::get_if<WriteError>(&pending)) return *error;
    // The copy's name was free, so a sidecar left under it belonged to no file.
    if (const int error = std::get<std::unique_ptr<PendingFile>>(pending)->commit(
            copySidecarPath, like, PendingFile::Mode::replace, sidecar)) {
        return detail::ioError("cannot create", copySidecarPath, error);
    }
    return std::nullopt;
}

WriteResult<fs::path> withSidecarCopy(const fs::path& file, WriteResult<fs::path> copy) {
    if (const auto* made = std::get_if<fs::path>(&copy)) {
        if (auto error = copySidecar(file, *made)) return *error;
    }
    return copy;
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
        if (detail::hasLocation(image->exifData()) || detail::hasLocation(image->xmpData())) {
            return true;
        }
        if (orPlaceNames &&
            (detail::hasPlaceNames(image->xmpData()) || detail::hasPlaceNames(image->iptcData()))) {
            return true;
        }
    } catch (const Exiv2::AnyError&) {
        return std::nullopt;
    }
    // Exiv2 can miss the Exif item of a HEIF file and report nothing at all; libheif finds it.
    if (const auto inHeif = detail::heifCarriesLocation(bytes); inHeif && *inHeif) return true;
    return orPlaceNames && detail::mayCarryLocation(bytes);
}

ImageEdit removeEveryLocation() {
    return [](Exiv2::Image& image) -> std::optional<WriteError> {
        detail::removeLocation(image.exifData());
        detail::removeLocation(image.xmpData());
        detail::removePlaceNames(image.xmpData());
        detail::removePlaceNames(image.iptcData());
        return std::nullopt;
    };
}

// The file's bytes without any location, checked once more after the rewrite: a block the
// rewrite does not know (a second Exif in a preview image, extended XMP) would keep one.
std::variant<std::string, WriteError> strippedBytes(const fs::path& file, const std::string& bytes,
                                                    const std::function<bool(int)>& acceptType) {
    auto stripped = rewrittenInMemory(file, bytes, acceptType, removeEveryLocation());
    if (auto* error = std::get_if<WriteError>(&stripped)) return *error;
    if (detail::mayCarryLocation(std::get<std::string>(stripped))) return notRemovable(file);
    return stripped;
}

WriteResult<fs::path> copySidecarFormat(const fs::path& file) {
    Original original;
    auto read = detail::readOriginal(file, original, detail::Use::copy);
    if (auto* error = std::get_if<WriteError>(&read)) return *error;
    const std::string& bytes = std::get<std::string>(read);

    std::string copyBytes;
    const auto carriesLocation = embeddedLocation(bytes, true);
    if (!carriesLocation) {
        return makeError(WriteErrorCode::locationNotRemovable,
                         "cannot tell whether " + file.string() +
                             " carries a location, so no copy without location was made");
    }
    if (*carriesLocation) {
        auto stripped = strippedBytes(file, bytes, [](int type) {
            return Exiv2::ImageFactory::checkMode(type, Exiv2::mdExif) == Exiv2::amReadWrite;
        });
        if (std::holds_alternative<WriteError>(stripped)) return notRemovable(file);
        copyBytes = std::move(std::get<std::string>(stripped));
    } else {
        copyBytes = bytes;
    }
    return withSidecarCopy(file, writeCopy(original, [&](PendingFile& pending) {
                               return pending.write(asBytes(copyBytes));
                           }));
}

WriteError unsupported(const fs::path& file) {
    return makeError(WriteErrorCode::unsupportedFormat,
                     "Lumora cannot write metadata into " + file.string());
}

}  // namespace

WriteTarget writeTargetFor(const fs::path& file) {
    static const std::set<std::string> inPlace = {"jpg", "jpeg", "jpe", "png",
                                                  "tif", "tiff", "webp"};
    static const std::set<std::string> sidecar = {
        "heic", "heif", "hif", "avif", "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2",
        "dng",  "raf",  "orf", "rw2",  "pef", "srw", "x3f", "3fr", "erf", "kdc", "mrw", "iiq"};
    static const std::set<std::string> video = {"mp4", "m4v", "mov", "qt", "3gp"};
    const std::string ext = lowerExtension(file);
    if (inPlace.count(ext)) return WriteTarget::inPlace;
    if (sidecar.count(ext)) return WriteTarget::sidecar;
    if (video.count(ext)) return WriteTarget::video;
    return WriteTarget::unsupported;
}

fs::path sidecarPathFor(const fs::path& file) {
    fs::path sidecar = file;
    sidecar += ".xmp";
    return sidecar;
}

WriteResult<Written> setLocation(const fs::path& file, std::optional<GeoPoint> location) {
    if (location && !detail::isValidLocation(*location)) {
        return makeError(WriteErrorCode::invalidArgument, "not a coordinate on Earth");
    }
    const XmpEdit xmpEdit = [&](Exiv2::XmpData& xmp) {
        if (location) {
            detail::setLocation(xmp, *location);
        } else {
            detail::removeLocation(xmp);
        }
    };
    switch (writeTargetFor(file)) {
        case WriteTarget::inPlace:
            return editInPlace(
                file,
                [&](Exiv2::Image& image) -> std::optional<WriteError> {
                    detail::removeLocation(image.xmpData());
                    if (location) {
                        detail::setLocation(image.exifData(), *location);
                    } else {
                        detail::removeLocation(image.exifData());
                    }
                    return std::nullopt;
                },
                xmpEdit);
        case WriteTarget::sidecar:
            if (!location) {
                // A sidecar cannot hide a location the file itself carries.
                struct stat st {};
                auto bytes = detail::readWholeFile(file, &st);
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
            detail::VideoEdit edit;
            edit.location =
                location ? detail::VideoEdit::Location::set : detail::VideoEdit::Location::remove;
            if (location) edit.point = *location;
            return editVideo(file, edit, xmpEdit);
        }
        case WriteTarget::unsupported:
            break;
    }
    return unsupported(file);
}

WriteResult<Written> setCreationDate(const fs::path& file,
                                     std::chrono::system_clock::time_point date,
                                     std::chrono::minutes utcOffset) {
    const auto local = detail::localDateFor(date, utcOffset);
    if (!local) return makeError(WriteErrorCode::invalidArgument, "date out of range");
    const XmpEdit xmpEdit = [&](Exiv2::XmpData& xmp) { detail::setDate(xmp, *local, false); };
    switch (writeTargetFor(file)) {
        case WriteTarget::inPlace:
            return editInPlace(
                file,
                [&](Exiv2::Image& image) -> std::optional<WriteError> {
                    detail::setDate(image.exifData(), *local);
                    detail::setDate(image.xmpData(), *local, true);
                    return std::nullopt;
                },
                xmpEdit);
        case WriteTarget::sidecar:
            return editSidecar(file, xmpEdit);
        case WriteTarget::video: {
            detail::VideoEdit edit;
            edit.creationTime = date;
            edit.utcOffset = utcOffset;
            return editVideo(file, edit, xmpEdit);
        }
        case WriteTarget::unsupported:
            break;
    }
    return unsupported(file);
}

WriteResult<fs::path> copyWithoutLocation(const fs::path& file) {
    switch (writeTargetFor(file)) {
        case WriteTarget::inPlace: {
            Original original;
            auto bytes = detail::readOriginal(file, original, detail::Use::copy);
            if (auto* error = std::get_if<WriteError>(&bytes)) return *error;
            auto stripped = strippedBytes(file, std::get<std::string>(bytes), isInPlaceType);
            if (auto* error = std::get_if<WriteError>(&stripped)) return *error;
            return withSidecarCopy(
                file, writeCopy(original, [&](PendingFile& pending) {
                    return pending.write(asBytes(std::get<std::string>(stripped)));
                }));
        }
        case WriteTarget::sidecar:
            return copySidecarFormat(file);
        case WriteTarget::video: {
            auto found = detail::findOriginal(file, detail::Use::copy);
            if (auto* error = std::get_if<WriteError>(&found)) return *error;
            const Original& original = std::get<Original>(found);
            return withSidecarCopy(file, writeCopy(original, [&](PendingFile& pending) {
                                       detail::VideoEdit edit;
                                       edit.location = detail::VideoEdit::Location::remove;
                                       edit.dropLocationTracks = true;
                                       return detail::writeEditedVideo(original.path, pending,
                                                                       edit);
                                   }));
        }
        case WriteTarget::unsupported:
            break;
    }
    return unsupported(file);
}

}  // namespace kit::photos
