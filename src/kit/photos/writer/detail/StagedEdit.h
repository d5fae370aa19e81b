// An edit whose new files are written beside their destinations and wait to be made durable
// together with the rest of their batch and then put in place.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "kit/photos/writer/MetadataWriter.h"
#include "kit/photos/writer/detail/PendingFile.h"

namespace kit::photos::detail {

struct StagedEdit {
    std::filesystem::path named;  // the file as the caller named it, for errors
    // Sealed, not yet flushed.
    std::vector<std::unique_ptr<PendingFile>> files;
    // The files the edit replaces (as named and as resolved): an edit of one of them later in
    // the same batch has to build on this one.
    std::vector<std::filesystem::path> replaces;
    // Called once `files` are flushed: renames them into place and adds the folders that must
    // be flushed before the renames are durable. Returns the edited file or the new copy.
    std::function<WriteResult<std::filesystem::path>(std::vector<std::filesystem::path>& folders)>
        install;
};

// The edits of the writer's functions of the same names, staged.
std::variant<StagedEdit, WriteError> stageLocation(const std::filesystem::path& file,
                                                   std::optional<GeoPoint> location);
std::variant<StagedEdit, WriteError> stageCreationDate(const std::filesystem::path& file,
                                                       std::chrono::system_clock::time_point date,
                                                       std::chrono::minutes utcOffset);
std::variant<StagedEdit, WriteError> stageCopyWithoutLocation(const std::filesystem::path& file);

}  // namespace kit::photos::detail
