// The writer's view of a durable replacement: the original a new version replaces, checked
// again just before the rename, and errors that name the user's file. The hidden file, its flush
// and its rename are kit::files::DurableFile's. One thread per object.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "kit/files/DurableFile.h"
#include "kit/photos/writer/MetadataWriter.h"

namespace kit::photos::detail {

WriteError makeError(WriteErrorCode code, std::string description);
WriteError ioError(const std::string& what, const std::filesystem::path& file, int errnoValue);

// The file an edit replaces, as it was when the edit began. Symbolic links are followed, so the
// new version takes the place of the file they point to and the links stay as they are.
struct Original {
    std::filesystem::path named;  // as the caller named it
    std::filesystem::path path;   // the file itself
    struct stat status {};
};

// What the original is needed for: a copy leaves it alone, so it may have several names.
enum class Use { replace, copy };

// Finds the regular file behind `file`. For a replacement it refuses a file with several names
// (hard links): the new version would reach only one of them.
std::variant<Original, WriteError> findOriginal(const std::filesystem::path& file,
                                                Use use = Use::replace);

// A descriptor closed with the object.
class FileHandle {
public:
    explicit FileHandle(int fd = -1) : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

// findOriginal() through a descriptor open for reading; the status is that descriptor's.
std::variant<FileHandle, WriteError> openOriginal(const std::filesystem::path& file,
                                                  Original& original, Use use = Use::replace);

// Appends `length` bytes from `offset` of `fd` to `into`; fewer where the file ends.
std::optional<WriteError> readAt(int fd, std::uint64_t offset, std::size_t length,
                                 std::string& into, const std::filesystem::path& file);

// findOriginal() and the file's bytes, read through one descriptor.
std::variant<std::string, WriteError> readOriginal(const std::filesystem::path& file,
                                                   Original& original, Use use = Use::replace);

class PendingFile {
public:
    using Mode = kit::files::DurableFile::Mode;

    // Creates ".NAME.XXXXXX" in the folder of `destination`.
    static std::variant<std::unique_ptr<PendingFile>, WriteError> create(
        const std::filesystem::path& destination);

    const std::filesystem::path& tempPath() const { return file_.tempPath(); }
    int fd() const { return file_.fd(); }
    std::optional<WriteError> write(std::span<const std::byte> bytes);
    // Appends `length` bytes of `sourceFd` from `offset`, in the kernel where it can.
    std::optional<WriteError> copyRange(int sourceFd, std::uint64_t offset, std::uint64_t length);

    // Takes the permission bits (and the owner when allowed) of `like` and the extended
    // attributes of `attributesFrom` (none when empty), and starts writing the data out so that
    // a later flush() finds most of it on disk already. Returns 0 or errno.
    int seal(const struct stat& like, const std::filesystem::path& attributesFrom = {});
    // Makes the data durable and closes the file. Returns 0 or errno; once done, 0.
    int flush();
    // After flush(): renames over `original` unless another program has changed, moved or
    // removed the file since `original` was taken, in which case that program's version stays
    // and the error says so. The rename is durable once the folder is flushed.
    std::optional<WriteError> putInPlaceOf(const Original& original);
    // After flush(): renames onto `destination`. Returns 0 or errno; EEXIST in createNew mode
    // means `destination` is taken. The rename is durable once the folder is flushed.
    int putAt(const std::filesystem::path& destination, Mode mode);

    // seal(), flush(), putInPlaceOf() and a flush of the folder: one file made durable alone.
    std::optional<WriteError> replace(const Original& original);

    // seal(), flush(), putAt() and a flush of the folder.
    int commit(const std::filesystem::path& destination, const struct stat& like, Mode mode,
               const std::filesystem::path& attributesFrom = {});

private:
    PendingFile(std::filesystem::path destination, kit::files::DurableFile file)
        : destination_(std::move(destination)), file_(std::move(file)) {}
    std::filesystem::path destination_;  // named in errors: the hidden name means nothing to users
    kit::files::DurableFile file_;
};

// Reads the whole file; on failure the error says why.
std::variant<std::string, WriteError> readWholeFile(const std::filesystem::path& file,
                                                    struct stat* statOut);

// Called with the file's path just before a replacement checks the file and renames over it, so
// tests can play another program at that moment. Empty in normal use.
void setBeforeReplaceHook(std::function<void(const std::filesystem::path&)> hook);

}  // namespace kit::photos::detail
