// A new version of a file, written under a hidden name beside its destination, flushed to disk
// and put in place by one rename, so a crash leaves either the old file or the whole new one and
// no reader ever meets a half-written file. One thread per object; the free functions are safe
// on any thread. Errors are errno values, 0 for success.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <variant>

namespace kit::files {

// The folder a file is in ("." for a bare name).
std::filesystem::path folderOf(const std::filesystem::path& file);

// Flushes the folder itself, which makes the renames into it durable.
int flushFolder(const std::filesystem::path& folder);

class DurableFile {
public:
    // replace: the rename takes the place of a file of that name. createNew: it fails with
    // EEXIST instead, so a file someone else made meanwhile is never lost.
    enum class Mode { replace, createNew };

    // Opens ".NAME.XXXXXX" (mode 0600) in the folder of `destination`.
    static std::variant<DurableFile, int> createBeside(const std::filesystem::path& destination);

    // Removes the hidden file unless it was put in place.
    ~DurableFile();
    DurableFile(DurableFile&& other) noexcept;
    DurableFile& operator=(DurableFile&& other) noexcept;
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    const std::filesystem::path& tempPath() const { return temp_; }
    // -1 once flushed.
    int fd() const { return fd_; }

    int write(std::span<const std::byte> bytes);
    int write(std::string_view bytes) { return write(std::as_bytes(std::span(bytes))); }
    // Appends `length` bytes of `sourceFd` from `offset`, in the kernel where it can; EIO when
    // the source ends first.
    int copyFrom(int sourceFd, std::uint64_t offset, std::uint64_t length);

    // Makes the data durable and closes the file. Once done, later calls return 0 at once, so
    // a createNew rename may be retried under other names.
    int flush();
    // After flush(): renames onto `destination`. Durable once its folder is flushed.
    int putAt(const std::filesystem::path& destination, Mode mode);

private:
    DurableFile(std::filesystem::path temp, int fd) : temp_(std::move(temp)), fd_(fd) {}
    void discard();

    std::filesystem::path temp_;
    int fd_ = -1;
    bool placed_ = false;
};

// The whole sequence for bytes in memory: `file` gets `bytes` with permission bits `mode`,
// through createBeside(), flush(), putAt() and a flush of the folder.
int writeFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
              DurableFile::Mode how = DurableFile::Mode::replace);

}  // namespace kit::files
