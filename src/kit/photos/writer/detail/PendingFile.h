// A new file built under a hidden name beside its destination and put in place by one rename,
// so a crash leaves either the old file or the complete new one. One thread per object.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include "kit/photos/writer/MetadataWriter.h"

namespace kit::photos::detail {

WriteError makeError(WriteErrorCode code, std::string description);
WriteError ioError(const std::string& what, const std::filesystem::path& file, int errnoValue);

class PendingFile {
public:
    enum class Mode { replace, createNew };

    // Creates ".NAME.XXXXXX" in the folder of `destination`.
    static std::variant<std::unique_ptr<PendingFile>, WriteError> create(
        const std::filesystem::path& destination);

    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::filesystem::path& tempPath() const { return temp_; }
    std::optional<WriteError> write(std::span<const std::byte> bytes);

    // Flushes the data to disk, takes the permission bits (and the owner when allowed) of
    // `like`, renames onto `destination` and flushes the folder. Returns 0 or the errno of the
    // step that failed; EEXIST in createNew mode means `destination` is taken.
    int commit(const std::filesystem::path& destination, const struct stat& like, Mode mode);

private:
    PendingFile(std::filesystem::path temp, int fd) : temp_(std::move(temp)), fd_(fd) {}

    std::filesystem::path temp_;
    int fd_ = -1;
    bool committed_ = false;
};

// Reads the whole file; on failure the error says why.
std::variant<std::string, WriteError> readWholeFile(const std::filesystem::path& file,
                                                    struct stat* statOut);

}  // namespace kit::photos::detail
