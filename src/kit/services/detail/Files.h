// File helpers for the small stores of this library: atomic, durable replacement of a file, and
// keeping an unreadable file aside instead of overwriting it. Callers serialise access per file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kit::services::detail {

// Creates `directory` (and missing parents) if needed; a directory it creates itself gets
// `mode` from the start. An existing directory is left as it is.
bool ensureDirectory(const std::filesystem::path& directory, mode_t mode);

// Replaces `file` with `bytes` and `mode` through kit::files::writeFile, so readers see the old
// or the new content, never a mix, even after a crash; `error` says why it failed.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                         std::string* error = nullptr);

// Appends and flushes to disk before returning; creates the file with `mode` if needed.
bool appendDurably(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                   std::string* error = nullptr);

enum class ReadStatus { ok, missing, failed };
struct ReadResult {
    ReadStatus status = ReadStatus::missing;
    std::string bytes;
};
ReadResult readFile(const std::filesystem::path& file);

// Renames `file` to "<file>.corrupt" (or "<file>.corrupt.2", ... if that exists) and returns
// the new name; empty when the rename failed.
std::filesystem::path moveAside(const std::filesystem::path& file);

}  // namespace kit::services::detail
