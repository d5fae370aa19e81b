// Edits of many files made durable together. Each edit is prepared at once: its new version is
// written under a hidden name beside the file. commit() then flushes every new version in one go,
// renames each into place and flushes each folder once, instead of two flushes per file in turn.
// A crash at any moment leaves every file either as it was or whole with its edit.
// One thread per batch; batches on different files may run on any threads at the same time.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "kit/photos/writer/MetadataWriter.h"

namespace kit::photos {

class WriteBatch {
public:
    WriteBatch();
    // Edits prepared and not committed are dropped; their files stay as they are.
    ~WriteBatch();
    WriteBatch(WriteBatch&&) noexcept;
    WriteBatch& operator=(WriteBatch&&) noexcept;

    // Each prepares one edit, as the function of the same name does it, and returns its place
    // among commit()'s results. An edit of a file the batch already holds an edit of first
    // commits what is prepared, so that it builds on it.
    std::size_t setLocation(const std::filesystem::path& file, std::optional<GeoPoint> location);
    std::size_t setCreationDate(const std::filesystem::path& file,
                                std::chrono::system_clock::time_point date,
                                std::chrono::minutes utcOffset);
    std::size_t copyWithoutLocation(const std::filesystem::path& file);

    // Why the edit at `place` failed already while it was prepared; std::nullopt while it
    // waits for commit() or once it is done.
    std::optional<WriteError> failure(std::size_t place) const;

    // Puts every prepared edit in place. One result per edit since the batch began, in order:
    // the edited file, or for a copy the copy's path, or why that edit failed. Edits that
    // succeed are kept whatever happens to the others.
    std::vector<WriteResult<std::filesystem::path>> commit();

    // Prepared edits not yet committed.
    std::size_t pending() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit::photos
