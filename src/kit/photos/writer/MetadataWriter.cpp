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
#include "kit/photos/writer/detail/PendingFile.h"
#include "kit/photos/writer/detail/VideoRemux.h"

namespace kit::photos {

namespace fs = std::filesystem;
using detail::makeError;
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

// Writes `bytes` as `destination` through a hidden file beside it.
std::optional<WriteError> writeAtomically(const fs::path& destination, const std::string& bytes,
                                          const struct stat& like) {
    auto pending = PendingFile::create(destination);
    if (auto* error = std::get_if<WriteError>(&pending)) return *error;
    auto& file = *std::get<std::unique_ptr<PendingFile>>(pending);
    if (auto error = file.write(asBytes(bytes))) return error;
    if (const int error = file.commit(destination, like, PendingFile::Mode::replace)) {
        return detail::ioError("cannot replace", destination, error);
    }
    return std::nullopt;
}

fs::path copyName(const fs::path& file, int attempt) {
    // Appended piece by piece: GCC 12 at -O3 misreads `" " + std::string` as overlapping.
    std::string name = file.stem().string();
    name.append(" (no location");
    if (attempt > 1) name.append(" ").append(std::to_string(attempt));
    name.append(")").append(file.extension().string());
    return file.parent_path() / name;
}

// Writes the bytes `build` produces under the first free copy name. `build` gets the chosen name
// so a video remux can write straight into the pending file.
WriteResult<fs::path> writeCopy(
    const fs::path& original, const struct stat& like,
    const std::function<std::optional<WriteError>(PendingFile&)>& fill) {
    auto pending = PendingFile::create(copyName(original, 1));
    if (auto* error = std::get_if<WriteError>(&pending)) return *error;
    auto& file = *std::get<std::unique_ptr<PendingFile>>(pending);
    if (auto error = fill(file)) return *error;
    // The rename refuses a taken name, so a copy made meanwhile by someone else is never lost.
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const fs::path target = copyName(original, attempt);
        const int error = file.commit(target, like, PendingFile::Mode::createNew);
        if (error == 0) return target;
        if (error != EEXIST) return detail::ioError("cannot create", target, error);
    }
    return makeError(WriteErrorCode::ioFailure, "no free name for a copy of " + original.string());
}

using ImageEdit = std::function<std::optional<WriteError>(Exiv2::Image&)>;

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

WriteResult<Written> editInPlace(const fs::path& file, const ImageEdit& edit) {
    struct stat st {};
    auto bytes = detail::readWholeFile(file, &st);
    if (auto* error = std::get_if<WriteError>(&bytes)) return *error;
    auto rewritten = rewrittenInMemory(file, std::get<std::string>(bytes), isInPlaceType, edit);
    if (auto* error = std::get_if<WriteError>(&rewritten)) return *error;
    if (auto error = writeAtomically(file, std::get<std::string>(rewritten), st)) return *error;
    return Written{};
}

// The sidecar's XMP, or an empty packet when the file has none yet. Also checks the file exists.
std::variant<Exiv2::XmpData, WriteError> readSidecar(const fs::path& file, struct stat* likeOut) {
    detail::initExiv2();
    struct stat fileStat {};
    if (::stat(file.c_str(), &fileStat) != 0) return detail::ioError("cannot open", file, errno);
    *likeOut = fileStat;
    Exiv2::XmpData xmp;
    const fs::path sidecar = sidecarPathFor(file);
    struct stat sidecarStat {};
    if (::stat(sidecar.c_str(), &sidecarStat) != 0) {
        if (errno == ENOENT) {
            // A new sidecar is a metadata file: readable like the photo, never executable.
            likeOut->st_mode &= 0666;
            return xmp;
        }
        return detail::ioError("cannot open", sidecar, errno);
    }
    auto packet = detail::readWholeFile(sidecar, likeOut);
    if (auto* error = std::get_if<WriteError>(&packet)) return *error;
    if (Exiv2::XmpParser::decode(xmp, std::get<std::string>(packet)) != 0) {
        return makeError(WriteErrorCode::corruptFile, "cannot parse " + sidecar.string());
    }
    return xmp;
}

std::optional<WriteError> writeSidecar(const fs::path& sidecar, const Exiv2::XmpData& xmp,
                                       const struct stat& like) {
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::useCompactFormat) != 0) {
        return makeError(WriteErrorCode::ioFailure, "cannot encode " + sidecar.string());
    }
    return writeAtomically(sidecar, packet, like);
}

WriteResult<Written> editSidecar(const fs::path& file,
                                 const std::function<void(Exiv2::XmpData&)>& edit) {
    struct stat like {};
    auto xmp = readSidecar(file, &like);
    if (auto* error = std::get_if<WriteError>(&xmp)) return *error;
    try {
        edit(std::get<Exiv2::XmpData>(xmp));
        if (auto error = writeSidecar(sidecarPathFor(file), std::get<Exiv2::XmpData>(xmp), like)) {
            return *error;
        }
    } catch (const Exiv2::AnyError& error) {
        return exivError(sidecarPathFor(file), error);
    }
    return Written{};
}

// Whether metadata Exiv2 finds inside a sidecar-format file carries a location; std::nullopt
// when Exiv2 cannot read the file at all.
std::optional<bool> embeddedLocation(const std::string& bytes) {
    detail::initExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                               static_cast<long>(bytes.size()));
        if (!image.get()) return std::nullopt;
        image->readMetadata();
        if (detail::hasLocation(image->exifData()) || detail::hasLocation(image->xmpData())) {
            return true;
        }
    } catch (const Exiv2::AnyError&) {
        return std::nullopt;
    }
    // Exiv2 can miss the Exif item of a HEIF file and report nothing at all; libheif finds it.
    if (const auto inHeif = detail::heifCarriesLocation(bytes)) return *inHeif;
    return false;
}

WriteResult<fs::path> copySidecarFormat(const fs::path& file) {
    struct stat st {};
    auto read = detail::readWholeFile(file, &st);
    if (auto* error = std::get_if<WriteError>(&read)) return *error;
    const std::string& bytes = std::get<std::string>(read);

    std::string copyBytes;
    const auto carriesLocation = embeddedLocation(bytes);
    if (!carriesLocation) {
        return makeError(WriteErrorCode::locationNotRemovable,
                         "cannot tell whether " + file.string() +
                             " carries a location, so no copy without location was made");
    }
    if (*carriesLocation) {
        auto stripped = rewrittenInMemory(
            file, bytes,
            [](int type) {
                return Exiv2::ImageFactory::checkMode(type, Exiv2::mdExif) == Exiv2::amReadWrite;
            },
            [](Exiv2::Image& image) -> std::optional<WriteError> {
                detail::removeLocation(image.exifData());
                detail::removeLocation(image.xmpData());
                return std::nullopt;
            });
        if (std::holds_alternative<WriteError>(stripped)) {
            return makeError(WriteErrorCode::locationNotRemovable,
                             file.string() +
                                 " carries a location that cannot be removed from "
                                 "this format, so no copy without location was made");
        }
        copyBytes = std::move(std::get<std::string>(stripped));
    } else {
        copyBytes = bytes;
    }

    // The original's sidecar may hold edits the copy should keep; its location goes.
    struct stat sidecarLike {};
    auto xmp = readSidecar(file, &sidecarLike);
    if (auto* error = std::get_if<WriteError>(&xmp)) return *error;
    const bool hasSidecar = fs::exists(sidecarPathFor(file));

    auto copy = writeCopy(file, st,
                          [&](PendingFile& pending) { return pending.write(asBytes(copyBytes)); });
    if (auto* error = std::get_if<WriteError>(&copy)) return *error;
    if (hasSidecar) {
        auto& data = std::get<Exiv2::XmpData>(xmp);
        detail::removeLocation(data);
        if (auto error =
                writeSidecar(sidecarPathFor(std::get<fs::path>(copy)), data, sidecarLike)) {
            return *error;
        }
    }
    return copy;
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
    switch (writeTargetFor(file)) {
        case WriteTarget::inPlace:
            return editInPlace(file, [&](Exiv2::Image& image) -> std::optional<WriteError> {
                detail::removeLocation(image.xmpData());
                if (location) {
                    detail::setLocation(image.exifData(), *location);
                } else {
                    detail::removeLocation(image.exifData());
                }
                return std::nullopt;
            });
        case WriteTarget::sidecar:
            if (!location) {
                // A sidecar cannot hide a location the file itself carries.
                struct stat st {};
                auto bytes = detail::readWholeFile(file, &st);
                if (auto* error = std::get_if<WriteError>(&bytes)) return *error;
                if (embeddedLocation(std::get<std::string>(bytes)).value_or(true)) {
                    return makeError(WriteErrorCode::locationNotRemovable,
                                     file.string() +
                                         " carries a location inside that Lumora "
                                         "cannot remove");
                }
            }
            return editSidecar(file, [&](Exiv2::XmpData& xmp) {
                if (location) {
                    detail::setLocation(xmp, *location);
                } else {
                    detail::removeLocation(xmp);
                }
            });
        case WriteTarget::video:
            return detail::setVideoLocation(file, location);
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
    switch (writeTargetFor(file)) {
        case WriteTarget::inPlace:
            return editInPlace(file, [&](Exiv2::Image& image) -> std::optional<WriteError> {
                detail::setDate(image.exifData(), *local);
                detail::setDate(image.xmpData(), *local, true);
                return std::nullopt;
            });
        case WriteTarget::sidecar:
            return editSidecar(file,
                               [&](Exiv2::XmpData& xmp) { detail::setDate(xmp, *local, false); });
        case WriteTarget::video:
            return detail::setVideoCreationDate(file, date, utcOffset);
        case WriteTarget::unsupported:
            break;
    }
    return unsupported(file);
}

WriteResult<fs::path> copyWithoutLocation(const fs::path& file) {
    switch (writeTargetFor(file)) {
        case WriteTarget::inPlace: {
            struct stat st {};
            auto bytes = detail::readWholeFile(file, &st);
            if (auto* error = std::get_if<WriteError>(&bytes)) return *error;
            auto rewritten =
                rewrittenInMemory(file, std::get<std::string>(bytes), isInPlaceType,
                                  [](Exiv2::Image& image) -> std::optional<WriteError> {
                                      detail::removeLocation(image.exifData());
                                      detail::removeLocation(image.xmpData());
                                      return std::nullopt;
                                  });
            if (auto* error = std::get_if<WriteError>(&rewritten)) return *error;
            return writeCopy(file, st, [&](PendingFile& pending) {
                return pending.write(asBytes(std::get<std::string>(rewritten)));
            });
        }
        case WriteTarget::sidecar:
            return copySidecarFormat(file);
        case WriteTarget::video: {
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0) return detail::ioError("cannot open", file, errno);
            return writeCopy(file, st, [&](PendingFile& pending) {
                detail::VideoEdit edit;
                edit.location = detail::VideoEdit::Location::remove;
                return detail::remuxVideo(file, pending.tempPath(), edit);
            });
        }
        case WriteTarget::unsupported:
            break;
    }
    return unsupported(file);
}

}  // namespace kit::photos
