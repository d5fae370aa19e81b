/*
 * Queues performChanges() jobs and turns one list of change requests into the edits of one write
 * batch. ChangeQueue guards its job list and its drain flag with one mutex, so only the first
 * add() after an empty take() asks for a drain. stageChanges() handles edits to existing assets
 * first, then creations. Edits and location-free copies are staged in the batch, with their places
 * appended to `writes`. Files from data or from another file are written at once through
 * DurableFile and renamed into a free name. The paths and placeholders go into StagedChanges for
 * indexing after the batch commits.
 */
#include "kit/photos/detail/ChangeStaging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <span>
#include <utility>
#include <variant>

#include "kit/files/DurableFile.h"

namespace kit::photos::detail {
namespace {

namespace fs = std::filesystem;

// Builds messages such as "cannot write <temp path>: <strerror text>", with the folder or file
// named in the middle.
LibraryError ioError(const std::string& what, const fs::path& path, int error) {
    return LibraryError::make(LibraryErrorCode::ioFailure,
                              what + " " + path.string() + ": " + std::strerror(error));
}

// Builds the file under a hidden name and renames it into the first free name, so a reader (and
// the folder watcher) never meets a half-written file. `writeContent` returns 0 or errno.
std::variant<fs::path, LibraryError> writeNewFile(
    const fs::path& folder, const std::string& name,
    const std::function<int(kit::files::DurableFile&)>& writeContent) {
    const fs::path wanted = folder / name;
    auto created = kit::files::DurableFile::createBeside(wanted);
    // createBeside reports its failure as an errno value held in the variant.
    if (const int* error = std::get_if<int>(&created)) {
        return ioError("cannot create a file in", folder, *error);
    }
    auto& file = std::get<kit::files::DurableFile>(created);
    int error = writeContent(file);
    ::fchmod(file.fd(), 0644);
    // flush runs only when the content was written cleanly, so the first error is the one
    // reported, against the temporary path.
    if (error == 0) error = file.flush();
    if (error != 0) return ioError("cannot write", file.tempPath(), error);
    // Names are tried in turn: "IMG.jpg", then "IMG (2).jpg", "IMG (3).jpg" and so on, since n=1
    // keeps the wanted name. createNew makes a taken name fail with EEXIST, which moves on to the
    // next number; any other error stops. The loop has no upper bound.
    for (int n = 1;; ++n) {
        fs::path candidate = wanted;
        if (n > 1) {
            candidate = folder / (wanted.stem().string() + " (" + std::to_string(n) + ")" +
                                  wanted.extension().string());
        }
        error = file.putAt(candidate, kit::files::DurableFile::Mode::createNew);
        if (error == 0) {
            // The folder is flushed after the rename so that the new directory entry is durable as
            // well as the content.
            kit::files::flushFolder(folder);
            return candidate;
        }
        if (error != EEXIST) return ioError("cannot name", candidate, error);
    }
}

// Copies the source by its size at fstat time and returns 0 or errno, as writeContent requires.
// Once opened, the source descriptor is closed on every path.
int copyFrom(const fs::path& source, kit::files::DurableFile& file) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat status {};
    int error = ::fstat(in, &status) == 0 ? 0 : errno;
    if (error == 0) error = file.copyFrom(in, 0, static_cast<std::uint64_t>(status.st_size));
    ::close(in);
    return error;
}

// A plain file name: no folders, nothing hidden, nothing empty.
std::string safeName(const std::string& name) {
    // filename() drops any folder parts, so "../a/.b.jpg" becomes ".b.jpg", and the loop then
    // strips the leading dots to give "b.jpg". A name that is empty, ends in a separator, or is
    // only dots becomes "Untitled".
    std::string base = fs::path(name).filename().string();
    while (!base.empty() && base.front() == '.') base.erase(0, 1);
    return base.empty() ? std::string("Untitled") : base;
}

}  // namespace

// std::exchange sets drainPosted_ and returns its previous value. Three adds with no take in
// between therefore return true, false, false, so only the first caller posts a drain.
bool ChangeQueue::add(ChangeJob job) {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    return !std::exchange(drainPosted_, true);
}

std::vector<ChangeJob> ChangeQueue::take() {
    const std::lock_guard lock(mutex_);
    // drainPosted_ is cleared only by a take that finds nothing, so a drain must keep taking until
    // the list is empty. A job added after that empty take gets true from add() again.
    if (jobs_.empty()) drainPosted_ = false;
    return std::exchange(jobs_, {});
}

std::optional<LibraryError> stageChanges(Core& core, const ChangeRequests& requests,
                                         AssetFileWriter::Batch& batch,
                                         std::vector<std::size_t>& writes, StagedChanges& staged) {
    for (const AssetChangeRequest& change : requests.changes()) {
        // An unknown identifier and a file outside the granted folders both give assetNotFound, so
        // a file outside the grants looks like a missing asset.
        const auto path = core.pathOf(change.asset().localIdentifier);
        if (!path || !core.isGranted(*path)) {
            return LibraryError::make(LibraryErrorCode::assetNotFound,
                                      "No asset " + change.asset().localIdentifier);
        }
        if (change.location()) {
            // The place is pushed before the failure check, so on an early return `writes` already
            // ends with the failing place. Edits staged earlier stay in the batch, and files
            // already written by earlier creations stay on disk.
            writes.push_back(batch.setLocation(*path, *change.location()));
            if (auto error = batch.failure(writes.back())) return error;
        }
        if (change.creationDate()) {
            writes.push_back(batch.setCreationDate(*path, *change.creationDate()));
            if (auto error = batch.failure(writes.back())) return error;
        }
    }
    for (const AssetCreationRequest& creation : requests.creations()) {
        const std::string& placeholder = creation.placeholderForCreatedAsset().localIdentifier;
        // A copy without location is made by the batch at commit. Only its place is noted in
        // newFiles, because its path exists only once the batch has run.
        if (creation.source() == AssetCreationRequest::Source::copyWithoutLocation) {
            if (!core.isGranted(creation.file)) {
                return LibraryError::make(LibraryErrorCode::assetNotFound,
                                          "Not in the library: " + creation.file.string());
            }
            writes.push_back(batch.createCopyWithoutLocation(creation.file));
            if (auto error = batch.failure(writes.back())) return error;
            staged.newFiles.push_back({writes.back(), placeholder});
            continue;
        }
        fs::path folder = creation.folder;
        // With no folder given, the first granted folder is used. Otherwise weakly_canonical
        // resolves ".." and symbolic links so the prefix test in isGranted sees the real path. On
        // error it yields an empty path, which is rejected below.
        if (folder.empty()) {
            const auto grants = core.grantedFolders();
            if (!grants.empty()) folder = grants.front();
        } else {
            std::error_code ec;
            folder = fs::weakly_canonical(folder, ec);
        }
        if (folder.empty() || !core.isGranted(folder)) {
            return LibraryError::make(LibraryErrorCode::accessDenied,
                                      "The folder is not part of the library.");
        }
        std::variant<fs::path, LibraryError> made;
        // Data is written byte for byte under the requested name. Any other source copies
        // creation.file under that file's own name.
        if (creation.source() == AssetCreationRequest::Source::data) {
            made = writeNewFile(folder, safeName(creation.filename),
                                [&](kit::files::DurableFile& file) {
                                    return file.write(std::as_bytes(std::span(creation.data)));
                                });
        } else {
            made = writeNewFile(
                folder, safeName(creation.file.filename().string()),
                [&](kit::files::DurableFile& file) { return copyFrom(creation.file, file); });
        }
        if (auto* e = std::get_if<LibraryError>(&made)) return *e;
        const fs::path& path = std::get<fs::path>(made);
        // Keyed by the final path, which may carry a " (n)" suffix. When Core::apply later indexes
        // that path, it takes the placeholder as the asset's identifier.
        staged.newIds[path.string()] = placeholder;
        staged.touched.push_back(path);
    }
    return std::nullopt;
}

}  // namespace kit::photos::detail
