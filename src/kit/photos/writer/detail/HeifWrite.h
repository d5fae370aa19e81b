// HEIF edits staged like every other edit of the writer: the file's own Exif and XMP items
// rewritten in a new version beside it, and its sidecar from earlier versions taken over.
// Blocking file I/O; one thread per call.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "kit/photos/writer/detail/HeifEdit.h"
#include "kit/photos/writer/detail/Staging.h"

namespace kit::photos::detail {

// `edit` written into the file, with the values its sidecar holds carried in first, and
// `sidecarEdit` applied to the sidecar that stays; std::nullopt when the file's layout keeps its
// edits in the sidecar.
std::optional<std::variant<StagedEdit, WriteError>> stageHeifEdit(const std::filesystem::path& file,
                                                                  HeifMetadataEdit edit,
                                                                  const XmpEdit& sidecarEdit);

// A copy without a coordinate in any of its metadata items; std::nullopt as above.
std::optional<std::variant<StagedEdit, WriteError>> stageHeifCopy(
    const std::filesystem::path& file);

// Sets `reason` to why the file's layout cannot be rewritten, leaves it empty when it can; an
// error when the file cannot be read.
std::optional<WriteError> heifLayoutProblem(const std::filesystem::path& file, std::string& reason);

}  // namespace kit::photos::detail
