#include "kit/photos/writer/detail/Staging.h"

#include <sys/stat.h>

#include <cerrno>

namespace kit::photos::detail {

namespace fs = std::filesystem;

std::span<const std::byte> asBytes(std::string_view text) {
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

std::variant<Replacement, WriteError> stage(const Original& original, const Fill& fill) {
    auto pending = PendingFile::create(original.path);
    if (auto* error = std::get_if<WriteError>(&pending)) return *error;
    auto& file = std::get<std::unique_ptr<PendingFile>>(pending);
    if (auto error = fill(*file)) return *error;
    if (const int error = file->seal(original.status, original.path)) {
        return ioError("cannot write the new version of", original.named, error);
    }
    return Replacement{original, std::move(file)};
}

std::variant<Replacement, WriteError> stageBytes(const Original& original,
                                                 const std::string& bytes) {
    return stage(original, [&](PendingFile& file) { return file.write(asBytes(bytes)); });
}

// The staged edit of `named` that puts `file` in place, then `sidecar`, so that both carry the
// new values.
StagedEdit replacing(const fs::path& named, Replacement file, std::optional<Replacement> sidecar) {
    StagedEdit edit;
    edit.named = named;
    edit.replaces = {named, file.original.named, file.original.path};
    PendingFile* fileVersion = file.pending.get();
    edit.files.push_back(std::move(file.pending));
    std::optional<std::pair<PendingFile*, Original>> sidecarVersion;
    if (sidecar) {
        edit.replaces.push_back(sidecar->original.named);
        edit.replaces.push_back(sidecar->original.path);
        sidecarVersion.emplace(sidecar->pending.get(), sidecar->original);
        edit.files.push_back(std::move(sidecar->pending));
    }
    edit.install = [named, fileVersion, original = std::move(file.original),
                    sidecarVersion](std::vector<fs::path>& folders) -> WriteResult<fs::path> {
        if (auto error = fileVersion->putInPlaceOf(original)) return *error;
        folders.push_back(kit::files::folderOf(original.path));
        if (sidecarVersion) {
            auto& [version, sidecarOriginal] = *sidecarVersion;
            if (auto error = version->putInPlaceOf(sidecarOriginal)) {
                error->localizedDescription =
                    "the new values are in " + original.named.string() +
                    ", but not in its sidecar: " + error->localizedDescription;
                return *error;
            }
            folders.push_back(kit::files::folderOf(sidecarOriginal.path));
        }
        return named;
    };
    return edit;
}

static fs::path copyName(const fs::path& file, int attempt) {
    // Appended piece by piece: GCC 12 at -O3 misreads `" " + std::string` as overlapping.
    std::string name = file.stem().string();
    name.append(" (no location");
    if (attempt > 1) name.append(" ").append(std::to_string(attempt));
    name.append(")").append(file.extension().string());
    return file.parent_path() / name;
}

static std::optional<WriteError> copySidecar(const fs::path& file, const fs::path& copy);

// The file a copy of `original` is written into before it gets its name.
std::variant<std::unique_ptr<PendingFile>, WriteError> pendingCopy(const Original& original) {
    return PendingFile::create(copyName(original.named, 1));
}

// The staged copy: `copy` (written) with the original's permissions and extended attributes,
// put under the first free copy name beside the file as the caller named it, with a copy of its
// sidecar. The rename refuses a taken name, so a copy made meanwhile by someone else is never
// lost.
std::variant<StagedEdit, WriteError> stagedCopy(const Original& original,
                                                std::unique_ptr<PendingFile> copy) {
    if (const int error = copy->seal(original.status, original.path)) {
        return ioError("cannot copy", original.named, error);
    }
    StagedEdit edit;
    edit.named = original.named;
    PendingFile* version = copy.get();
    edit.files.push_back(std::move(copy));
    edit.install =
        [version, named = original.named](std::vector<fs::path>& folders) -> WriteResult<fs::path> {
        for (int attempt = 1; attempt < 10000; ++attempt) {
            const fs::path target = copyName(named, attempt);
            const int error = version->putAt(target, PendingFile::Mode::createNew);
            if (error == EEXIST) continue;
            if (error != 0) {
                return ioError("cannot copy " + named.string() + " to", target, error);
            }
            folders.push_back(kit::files::folderOf(target));
            if (auto failed = copySidecar(named, target)) return *failed;
            return target;
        }
        return makeError(WriteErrorCode::ioFailure, "no free name for a copy of " + named.string());
    };
    return edit;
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

std::variant<Exiv2::XmpData, WriteError> readSidecar(const fs::path& sidecar, Original& original) {
    initExiv2();
    auto packet = readOriginal(sidecar, original);
    if (auto* error = std::get_if<WriteError>(&packet)) return *error;
    return decodeSidecar(sidecar, std::get<std::string>(packet));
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
    Original original;
    auto xmp = readSidecar(sidecar, original);
    if (auto* error = std::get_if<WriteError>(&xmp)) return *error;
    try {
        edit(std::get<Exiv2::XmpData>(xmp));
    } catch (const Exiv2::AnyError& error) {
        return exivError(sidecar, error);
    }
    auto encoded = encodeSidecar(sidecar, std::get<Exiv2::XmpData>(xmp));
    if (auto* error = std::get_if<WriteError>(&encoded)) return *error;
    auto staged = stageBytes(original, std::get<std::string>(encoded));
    if (auto* error = std::get_if<WriteError>(&staged)) return *error;
    return std::optional<Replacement>(std::get<Replacement>(std::move(staged)));
}

// The copy's sidecar: the original's, without any location. Nothing when the original has none.
static std::optional<WriteError> copySidecar(const fs::path& file, const fs::path& copy) {
    const fs::path sidecar = sidecarPathFor(file);
    if (!isPresent(sidecar)) return std::nullopt;
    initExiv2();
    struct stat like {};
    auto packet = readWholeFile(sidecar, &like);
    if (auto* error = std::get_if<WriteError>(&packet)) return *error;
    auto xmp = decodeSidecar(sidecar, std::get<std::string>(packet));
    if (auto* error = std::get_if<WriteError>(&xmp)) return *error;
    removeLocation(std::get<Exiv2::XmpData>(xmp));
    removePlaceNames(std::get<Exiv2::XmpData>(xmp));
    const fs::path copySidecarPath = sidecarPathFor(copy);
    auto encoded = encodeSidecar(copySidecarPath, std::get<Exiv2::XmpData>(xmp));
    if (auto* error = std::get_if<WriteError>(&encoded)) return *error;
    auto pending = PendingFile::create(copySidecarPath);
    if (auto* error = std::get_if<WriteError>(&pending)) return *error;
    auto& version = std::get<std::unique_ptr<PendingFile>>(pending);
    if (auto error = version->write(asBytes(std::get<std::string>(encoded)))) return *error;
    // The copy's name was free, so a sidecar left under it belonged to no file.
    if (const int error =
            version->commit(copySidecarPath, like, PendingFile::Mode::replace, sidecar)) {
        return ioError("cannot create", copySidecarPath, error);
    }
    return std::nullopt;
}

// A failure while writing a copy, named after the file copied: the copy's name means little while
// it is not made.
WriteError copyFailure(const Original& original, WriteError error) {
    error.localizedDescription =
        "cannot copy " + original.named.string() + ": " + error.localizedDescription;
    return error;
}

}  // namespace kit::photos::detail
