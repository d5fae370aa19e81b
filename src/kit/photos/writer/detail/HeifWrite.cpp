/*
 * Stages HEIF metadata edits through the writer's common staging path. stageHeifEdit opens the
 * original, settles the fate of its sidecar, wraps the caller's Exif and XMP callbacks so the
 * sidecar's values apply first, plans the rewrite with planHeifEdit and stages writeHeif's output.
 * A HeifRefusal becomes std::nullopt, so the caller keeps the edits in the sidecar. When the
 * sidecar holds nothing beyond the carried values, removingSidecar chains its deletion after the
 * file's install. stageHeifCopy writes a copy stripped of coordinates and place names.
 */
#include "kit/photos/writer/detail/HeifWrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kit/photos/writer/detail/HeifEdit.h"
#include "kit/photos/writer/detail/SidecarCarry.h"
#include "kit/photos/writer/detail/Staging.h"

namespace kit::photos::detail {

namespace fs = std::filesystem;

namespace {

// The sidecar of a file now written in place: the values an earlier version left in it, and
// either its new version agreeing with the file or, when it holds nothing else, its removal.
struct SidecarFate {
    SidecarValues carried;
    std::optional<Replacement> replacement;
    std::optional<Original> removal;
};

// An absent sidecar gives an empty fate; one holding nothing beyond the carried values is marked
// for removal, any other gets a staged edit from stageSidecarEdit.
std::variant<SidecarFate, WriteError> sidecarFate(const fs::path& file, const XmpEdit& edit) {
    SidecarFate fate;
    const fs::path sidecar = sidecarPathFor(file);
    if (!isPresent(sidecar)) return fate;
    Original original;
    auto xmp = readSidecar(sidecar, original);
    if (auto* error = std::get_if<WriteError>(&xmp)) return *error;
    fate.carried = lumoraValuesIn(std::get<Exiv2::XmpData>(xmp));
    if (fate.carried.nothingElse) {
        fate.removal = original;
        return fate;
    }
    auto staged = stageSidecarEdit(file, edit);
    if (auto* error = std::get_if<WriteError>(&staged)) return *error;
    fate.replacement = std::get<std::optional<Replacement>>(std::move(staged));
    return fate;
}

// `edit`, then the removal of the sidecar whose values the file took over. The file goes first:
// a crash between the two leaves the old sidecar, which readers still prefer, not a loss.
StagedEdit removingSidecar(StagedEdit edit, Original sidecar) {
    edit.replaces.push_back(sidecar.named);
    edit.replaces.push_back(sidecar.path);
    edit.install = [install = std::move(edit.install),
                    sidecar](std::vector<fs::path>& folders) -> WriteResult<fs::path> {
        auto result = install(folders);
        if (std::holds_alternative<WriteError>(result)) return result;
        // Device, inode, size and nanosecond modification time must all match the status recorded
        // when the sidecar was read; any difference means another program wrote it, so it stays,
        // and the error reports that the file is already installed.
        struct stat now {};
        const bool same =
            ::stat(sidecar.named.c_str(), &now) == 0 && now.st_dev == sidecar.status.st_dev &&
            now.st_ino == sidecar.status.st_ino && now.st_size == sidecar.status.st_size &&
            now.st_mtim.tv_sec == sidecar.status.st_mtim.tv_sec &&
            now.st_mtim.tv_nsec == sidecar.status.st_mtim.tv_nsec;
        if (!same) {
            return makeError(WriteErrorCode::changedMeanwhile,
                             "the new values are in " + std::get<fs::path>(result).string() +
                                 ", but another program changed " + sidecar.named.string() +
                                 " meanwhile; it keeps that program's version");
        }
        // ENOENT counts as done, since a sidecar already gone needs no removal.
        if (::unlink(sidecar.named.c_str()) != 0 && errno != ENOENT) {
            return ioError("cannot remove", sidecar.named, errno);
        }
        folders.push_back(kit::files::folderOf(sidecar.named));
        return result;
    };
    return edit;
}

}  // namespace

std::optional<std::variant<StagedEdit, WriteError>> stageHeifEdit(const fs::path& file,
                                                                  HeifMetadataEdit edit,
                                                                  const XmpEdit& sidecarEdit) {
    initExiv2();
    Original original;
    auto handle = openOriginal(file, original);
    if (auto* error = std::get_if<WriteError>(&handle)) return {*error};
    const int fd = std::get<FileHandle>(handle).get();
    auto fate = sidecarFate(file, sidecarEdit);
    if (auto* error = std::get_if<WriteError>(&fate)) return {*error};
    SidecarFate& sidecar = std::get<SidecarFate>(fate);
    // What the sidecar held goes in first, so that this edit wins over it.
    const SidecarValues& carried = sidecar.carried;
    // The wrappers hold `carried` by reference; it lives in `fate` until this function returns,
    // and `edit` with its callbacks ends there too.
    edit.exif = [&carried, exif = edit.exif](Exiv2::ExifData& data, bool primary) {
        // Carried values reach only the primary image and come before the caller's callback, so
        // the caller's values override them.
        if (primary) apply(carried, data);
        exif(data, primary);
    };
    edit.xmp = [&carried, xmp = edit.xmp](Exiv2::XmpData& data, bool primary) {
        if (primary && carried.location) removeLocation(data);
        if (primary && carried.date) setDate(data, *carried.date, true);
        xmp(data, primary);
    };
    // A carried location or date needs an Exif item on the primary image to land in.
    edit.addExif = edit.addExif || carried.location || carried.date;
    auto plan = planHeifEdit(fd, static_cast<std::uint64_t>(original.status.st_size), file, edit);
    // A refusal is not an error: nullopt tells the caller the edits stay in the sidecar.
    if (std::holds_alternative<HeifRefusal>(plan)) return std::nullopt;
    if (auto* error = std::get_if<WriteError>(&plan)) return {*error};
    auto staged = stage(original, [&](PendingFile& pending) {
        return writeHeif(std::get<HeifRewrite>(plan), fd, pending);
    });
    if (auto* error = std::get_if<WriteError>(&staged)) return {*error};
    StagedEdit result =
        replacing(file, std::get<Replacement>(std::move(staged)), std::move(sidecar.replacement));
    if (sidecar.removal) result = removingSidecar(std::move(result), *sidecar.removal);
    return {std::move(result)};
}

std::optional<std::variant<StagedEdit, WriteError>> stageHeifCopy(const fs::path& file) {
    initExiv2();
    Original original;
    auto handle = openOriginal(file, original, Use::copy);
    if (auto* error = std::get_if<WriteError>(&handle)) return {*error};
    const int fd = std::get<FileHandle>(handle).get();
    HeifMetadataEdit edit;
    // The `primary` flag is ignored, so every image loses its coordinates; XMP also loses place
    // names.
    edit.exif = [](Exiv2::ExifData& exif, bool) { removeLocation(exif); };
    edit.xmp = [](Exiv2::XmpData& xmp, bool) {
        removeLocation(xmp);
        removePlaceNames(xmp);
    };
    auto plan = planHeifEdit(fd, static_cast<std::uint64_t>(original.status.st_size), file, edit);
    if (std::holds_alternative<HeifRefusal>(plan)) return std::nullopt;
    if (auto* error = std::get_if<WriteError>(&plan)) return {*error};
    const auto& rewrite = std::get<HeifRewrite>(plan);
    // Kept old bytes would leave the old metadata, coordinates included, in the copy, so it is
    // refused.
    if (rewrite.oldBytesKept) return {notRemovable(file)};
    auto copy = pendingCopy(original);
    if (auto* error = std::get_if<WriteError>(&copy)) return {*error};
    auto& version = std::get<std::unique_ptr<PendingFile>>(copy);
    if (auto error = writeHeif(rewrite, fd, *version)) {
        return {copyFailure(original, *error)};
    }
    return {stagedCopy(original, std::move(version))};
}

// A read error is returned; a layout problem only sets `reason`, which stays untouched when there
// is none.
std::optional<WriteError> heifLayoutProblem(const fs::path& file, std::string& reason) {
    Original original;
    auto handle = openOriginal(file, original, Use::copy);
    if (auto* error = std::get_if<WriteError>(&handle)) return *error;
    if (auto problem =
            heifLayoutProblem(std::get<FileHandle>(handle).get(),
                              static_cast<std::uint64_t>(original.status.st_size), file)) {
        reason = *problem;
    }
    return std::nullopt;
}

}  // namespace kit::photos::detail
