// The pieces every staged edit of the writer is made of: new versions written and sealed beside
// their files, the edits that put them in place, copies under free names, and the sidecars that
// go along. Blocking file I/O; one thread per call, once initExiv2() has run where XMP is read.
#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "kit/photos/writer/MetadataWriter.h"
#include "kit/photos/writer/detail/ExivEdit.h"
#include "kit/photos/writer/detail/PendingFile.h"
#include "kit/photos/writer/detail/StagedEdit.h"

namespace kit::photos::detail {

std::span<const std::byte> asBytes(std::string_view text);
WriteError exivError(const std::filesystem::path& file, const std::exception& error);
WriteError notRemovable(const std::filesystem::path& file);
// A failure while writing a copy, named after the file copied.
WriteError copyFailure(const Original& original, WriteError error);

// A new version of a file, written and sealed, waiting to take the original's place.
struct Replacement {
    Original original;
    std::unique_ptr<PendingFile> pending;
};

using Fill = std::function<std::optional<WriteError>(PendingFile&)>;

// A new version of `original` written by `fill`, sealed with the original's permissions and
// extended attributes.
std::variant<Replacement, WriteError> stage(const Original& original, const Fill& fill);
std::variant<Replacement, WriteError> stageBytes(const Original& original,
                                                 const std::string& bytes);

// The staged edit of `named` that puts `file` in place, then `sidecar`, so that both carry the
// new values.
StagedEdit replacing(const std::filesystem::path& named, Replacement file,
                     std::optional<Replacement> sidecar);

// The file a copy of `original` is written into before it gets its name.
std::variant<std::unique_ptr<PendingFile>, WriteError> pendingCopy(const Original& original);
// `copy` (written) put under the first free copy name beside the original, with a copy of its
// sidecar without any location.
std::variant<StagedEdit, WriteError> stagedCopy(const Original& original,
                                                std::unique_ptr<PendingFile> copy);

using XmpEdit = std::function<void(Exiv2::XmpData&)>;

std::variant<Exiv2::XmpData, WriteError> decodeSidecar(const std::filesystem::path& sidecar,
                                                       const std::string& packet);
std::variant<std::string, WriteError> encodeSidecar(const std::filesystem::path& sidecar,
                                                    const Exiv2::XmpData& xmp);
// The XMP of a sidecar that exists; `original` describes the file as it was read.
std::variant<Exiv2::XmpData, WriteError> readSidecar(const std::filesystem::path& sidecar,
                                                     Original& original);
// Whether the name exists, as whatever kind of file.
bool isPresent(const std::filesystem::path& file);
// The file's sidecar with `edit` applied, staged to replace it; std::nullopt when the file has
// no sidecar. Other tools' sidecars keep everything but what the edit changes.
std::variant<std::optional<Replacement>, WriteError> stageSidecarEdit(
    const std::filesystem::path& file, const XmpEdit& edit);

}  // namespace kit::photos::detail
