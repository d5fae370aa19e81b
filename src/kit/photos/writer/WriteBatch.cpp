/*
 * Keeps edits in the order they were added, each slot holding either a staged new version or the
 * error from staging it. install() flushes every staged file together, puts each edit in place
 * through StagedEdit::install, then flushes each folder it touched once, recording an error for
 * any edit whose file or folder flush failed. Adding an edit for a file that a waiting edit
 * already replaces runs install() first, so the new edit reads the installed version. By commit()
 * every slot holds a result, which is moved out, leaving the batch empty.
 */
#include "kit/photos/writer/WriteBatch.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <variant>

#include "kit/files/DurableFile.h"
#include "kit/photos/writer/detail/FlushTogether.h"
#include "kit/photos/writer/detail/PendingFile.h"
#include "kit/photos/writer/detail/StagedEdit.h"

namespace kit::photos {

namespace fs = std::filesystem;
using detail::StagedEdit;

namespace {

// The names under which a staged edit may already hold `file` or its sidecar.
std::vector<fs::path> namesOf(const fs::path& file) {
    // The given name and its sidecar are always checked; when realpath resolves the file, the
    // canonical name and its sidecar are added too, so another spelling of the same file still
    // matches `replaced`.
    std::vector<fs::path> names{file, sidecarPathFor(file)};
    char path[PATH_MAX];
    // realpath fails for a file that does not exist, and then only the names as given are
    // compared.
    if (::realpath(file.c_str(), path) != nullptr) {
        names.emplace_back(path);
        names.push_back(sidecarPathFor(path));
    }
    return names;
}

}  // namespace

// `entries` is indexed by the place add() returns; `replaced` lists the paths that waiting edits
// will replace and is emptied on every install().
struct WriteBatch::Impl {
    struct Entry {
        // Present from a successful staging until install() ends; its PendingFile objects own the
        // hidden new versions.
        std::optional<StagedEdit> staged;
        // Set at staging on failure, otherwise by install(); never changed after that, except to
        // an error by a failed folder flush.
        std::optional<WriteResult<fs::path>> result;
    };
    std::vector<Entry> entries;
    std::set<fs::path> replaced;  // by the staged edits

    // `replaces` is false for copies, so a copy never forces later edits to install first, though
    // a copy of a file with a waiting edit does.
    std::size_t add(const fs::path& file, bool replaces,
                    const std::function<std::variant<StagedEdit, WriteError>()>& stage) {
        // The edit reads the file as it is on disk, so an edit staged before on the same file
        // has to be there first.
        for (const fs::path& name : namesOf(file)) {
            if (replaced.count(name)) {
                // One install() takes in every waiting edit, so checking the other names is
                // pointless.
                install();
                break;
            }
        }
        Entry entry;
        // Called only after any needed install(), so staging reads the current file on disk.
        auto staged = stage();
        if (auto* error = std::get_if<WriteError>(&staged)) {
            entry.result = *error;
        } else {
            entry.staged = std::get<StagedEdit>(std::move(staged));
            if (replaces)
                replaced.insert(entry.staged->replaces.begin(), entry.staged->replaces.end());
        }
        entries.push_back(std::move(entry));
        return entries.size() - 1;
    }

    // Flushes every staged file at once, puts each edit in place in order, then flushes each
    // folder once. An edit counts as done only when its files and its folders are flushed.
    void install() {
        // Kept in entry order so edits are installed in the order they were added.
        std::vector<Entry*> waiting;
        std::vector<std::pair<Entry*, detail::PendingFile*>> files;
        for (Entry& entry : entries) {
            if (!entry.staged) continue;
            waiting.push_back(&entry);
            for (const auto& file : entry.staged->files) files.emplace_back(&entry, file.get());
        }
        // Cleared before the early return too, so an empty batch also forgets stale names.
        replaced.clear();
        if (waiting.empty()) return;

        const auto flushed = detail::flushTogether(
            files.size(), [&](std::size_t i) { return files[i].second->flush(); });
        for (std::size_t i = 0; i < files.size(); ++i) {
            Entry& entry = *files[i].first;
            // Only the first failed file of an entry sets its error; that entry is then skipped
            // below and its file is never replaced.
            if (flushed[i] != 0 && !entry.result) {
                entry.result = detail::ioError("cannot write the new version of",
                                               entry.staged->named, flushed[i]);
            }
        }

        // The map makes each folder unique, so it is flushed once however many edits touched it.
        std::map<fs::path, std::vector<Entry*>> byFolder;
        for (Entry* entry : waiting) {
            if (!entry->result) {
                std::vector<fs::path> folders;
                entry->result = entry->staged->install(folders);
                if (!std::holds_alternative<WriteError>(*entry->result)) {
                    for (const fs::path& folder : folders) byFolder[folder].push_back(entry);
                }
            }
        }
        std::vector<const std::pair<const fs::path, std::vector<Entry*>>*> folders;
        for (const auto& folder : byFolder) folders.push_back(&folder);
        const auto folderFlushed = detail::flushTogether(folders.size(), [&](std::size_t i) {
            return kit::files::flushFolder(folders[i]->first);
        });
        for (std::size_t i = 0; i < folders.size(); ++i) {
            // A failed folder flush turns the result of every edit in that folder into an error,
            // even though install() had succeeded, because the rename may not survive a crash.
            if (folderFlushed[i] == 0) continue;
            for (Entry* entry : folders[i]->second) {
                entry->result =
                    detail::ioError("cannot replace", entry->staged->named, folderFlushed[i]);
            }
        }
        // Unflushed or not installed, a staged file is removed with its PendingFile.
        for (Entry* entry : waiting) entry->staged.reset();
    }
};

WriteBatch::WriteBatch() : impl_(std::make_unique<Impl>()) {}
WriteBatch::~WriteBatch() = default;
WriteBatch::WriteBatch(WriteBatch&&) noexcept = default;
WriteBatch& WriteBatch::operator=(WriteBatch&&) noexcept = default;

std::size_t WriteBatch::setLocation(const fs::path& file, std::optional<GeoPoint> location) {
    return impl_->add(file, true, [&] { return detail::stageLocation(file, location); });
}

std::size_t WriteBatch::setCreationDate(const fs::path& file,
                                        std::chrono::system_clock::time_point date,
                                        std::chrono::minutes utcOffset) {
    return impl_->add(file, true, [&] { return detail::stageCreationDate(file, date, utcOffset); });
}

std::size_t WriteBatch::copyWithoutLocation(const fs::path& file) {
    return impl_->add(file, false, [&] { return detail::stageCopyWithoutLocation(file); });
}

// After commit() the entries are gone, so every place gives std::nullopt.
std::optional<WriteError> WriteBatch::failure(std::size_t place) const {
    if (place >= impl_->entries.size()) return std::nullopt;
    const auto& result = impl_->entries[place].result;
    if (const auto* error = result ? std::get_if<WriteError>(&*result) : nullptr) return *error;
    return std::nullopt;
}

std::vector<WriteResult<fs::path>> WriteBatch::commit() {
    impl_->install();
    std::vector<WriteResult<fs::path>> results;
    results.reserve(impl_->entries.size());
    // Places restart at zero for edits added after this commit.
    for (auto& entry : impl_->entries) results.push_back(std::move(*entry.result));
    impl_->entries.clear();
    return results;
}

std::size_t WriteBatch::pending() const {
    return static_cast<std::size_t>(
        std::count_if(impl_->entries.begin(), impl_->entries.end(),
                      [](const auto& e) { return e.staged.has_value(); }));
}

}  // namespace kit::photos
