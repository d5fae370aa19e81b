/*
 * Builds the writer's side of a durable replacement: it finds and reads the original through its
 * resolved path, turns errno values into WriteError values that name the user's file, and drives a
 * kit::files::DurableFile through seal, flush and rename. findOriginal(), openOriginal() and
 * readOriginal() record an Original whose status becomes the baseline that putInPlaceOf() compares
 * against, so the status taken when the edit began decides whether another program changed the
 * file meanwhile. replace() and commit() fix the order of steps: permissions, owner and extended
 * attributes, then the data flush, then the rename, then a flush of the folder holding the rename.
 * A test hook, shared under a mutex, runs just before that comparison.
 */
#include "kit/photos/writer/detail/PendingFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace kit::photos::detail {

namespace fs = std::filesystem;

// Packs the enum code as a 64-bit number under the writer's error domain and keeps the description
// as given.
WriteError makeError(WriteErrorCode code, std::string description) {
    return WriteError{kWriteErrorDomain, static_cast<std::int64_t>(code), std::move(description)};
}

// Only ENOENT maps to notFound; every other errno becomes ioFailure. The text reads like "cannot
// open /a/b.jpg: No such file or directory", in the C library's strerror wording.
WriteError ioError(const std::string& what, const fs::path& file, int errnoValue) {
    const auto code = errnoValue == ENOENT ? WriteErrorCode::notFound : WriteErrorCode::ioFailure;
    return makeError(code, what + " " + file.string() + ": " + std::strerror(errnoValue));
}

namespace {

// Guards beforeReplaceHook: setBeforeReplaceHook() may run on a different thread from the one
// replacing a file, so both the assignment and the call hold this lock.
std::mutex hookMutex;
std::function<void(const fs::path&)> beforeReplaceHook;

// Lists the attribute names of the path itself, not of a link's target (the l- calls). The first
// call asks for the size and the second fills the buffer; if the list grows between them, the
// second call fails with ERANGE and the loop asks again. Any other failure, or an empty list,
// gives no names.
std::vector<std::string> attributeNames(const fs::path& file) {
    std::vector<std::string> names;
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::llistxattr(file.c_str(), nullptr, 0);
        if (size <= 0) return names;
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::llistxattr(file.c_str(), list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return names;  // grew meanwhile: ask again
    }
    // The buffer holds names that each end in a NUL byte, such as "user.a\0security.b\0". This
    // loop steps past each name and its NUL and skips empty names.
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t length = std::strlen(list.data() + at);
        if (length > 0) names.emplace_back(list.data() + at, length);
        at += length + 1;
    }
    return names;
}

// Copies every extended attribute of `from` onto `fd`. Attributes of the user's own namespace
// must arrive; system and security ones (ACLs, labels) are copied where the caller may set them.
int copyAttributes(const fs::path& from, int fd) {
    for (const std::string& name : attributeNames(from)) {
        // Reads the size first, then the value. An attribute that cannot be read, for instance one
        // removed since the listing, is skipped rather than failing the copy.
        const ssize_t size = ::lgetxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) continue;
        std::vector<char> value(static_cast<std::size_t>(size));
        const ssize_t got = ::lgetxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0) continue;
        // The errno returned is the one fsetxattr left, because nothing runs between the failed
        // call and the return.
        if (::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0 &&
            name.rfind("user.", 0) == 0) {
            return errno;
        }
    }
    return 0;
}

// Two stats count as the same unchanged file when device, inode, size, modification time to the
// nanosecond and link count all match. A rewrite in place, a rename over the file or a new hard
// link each makes them differ.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_nlink == b.st_nlink;
}

// Rejects anything but a regular file, such as directories, devices or sockets. The link-count
// rule applies only to replacement.
std::optional<WriteError> checkOriginal(const fs::path& named, const struct stat& status, Use use) {
    if (!S_ISREG(status.st_mode)) {
        return makeError(WriteErrorCode::unsupportedFormat, named.string() + " is not a file");
    }
    if (use == Use::replace && status.st_nlink > 1) {
        return makeError(WriteErrorCode::hardLinked,
                         named.string() + " has " + std::to_string(status.st_nlink) +
                             " names (hard links), so Lumora leaves it unchanged: the new "
                             "version would reach only one of them");
    }
    return std::nullopt;
}

// The file behind every symbolic link of `file`.
std::variant<fs::path, WriteError> resolved(const fs::path& file) {
    // realpath also makes the path absolute and drops "." and "..". It fails with errno set when
    // any part is missing, so a missing file reports notFound through ioError().
    char path[PATH_MAX];
    if (::realpath(file.c_str(), path) == nullptr) return ioError("cannot open", file, errno);
    return fs::path(path);
}

}  // namespace

// Replaces any earlier hook; an empty function switches the hook off.
void setBeforeReplaceHook(std::function<void(const fs::path&)> hook) {
    const std::lock_guard lock(hookMutex);
    beforeReplaceHook = std::move(hook);
}

// Resolves links first, then stats the target by its resolved path. Errors still name the file as
// the caller gave it.
std::variant<Original, WriteError> findOriginal(const fs::path& file, Use use) {
    auto path = resolved(file);
    if (auto* error = std::get_if<WriteError>(&path)) return *error;
    Original original{file, std::get<fs::path>(std::move(path)), {}};
    if (::stat(original.path.c_str(), &original.status) != 0) {
        return ioError("cannot open", file, errno);
    }
    if (auto error = checkOriginal(file, original.status, use)) return *error;
    return original;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

// Closes the descriptor already held before taking the other's, and leaves the other at -1 so that
// its destructor closes nothing. Self-assignment keeps the descriptor open.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::variant<FileHandle, WriteError> openOriginal(const fs::path& file, Original& original,
                                                  Use use) {
    auto path = resolved(file);
    if (auto* error = std::get_if<WriteError>(&path)) return *error;
    // `original` is filled in before the open, so if the open fails it holds the resolved path
    // with an empty status.
    original = Original{file, std::get<fs::path>(std::move(path)), {}};
    // O_CLOEXEC keeps the descriptor out of any program this process starts.
    FileHandle handle(::open(original.path.c_str(), O_RDONLY | O_CLOEXEC));
    if (handle.get() < 0) return ioError("cannot open", file, errno);
    // What is read is what is later compared: the status of the very descriptor read from.
    if (::fstat(handle.get(), &original.status) != 0) return ioError("cannot read", file, errno);
    if (auto error = checkOriginal(file, original.status, use)) return *error;
    return handle;
}

// Grows `into` by `length`, then pread fills it piece by piece at offset + done, retrying after
// EINTR and short reads. End of file stops early and the string is cut to what arrived: a 100-byte
// request at offset 90 of a 150-byte file appends 60 bytes. On an error, the bytes read so far
// stay appended.
std::optional<WriteError> readAt(int fd, std::uint64_t offset, std::size_t length,
                                 std::string& into, const fs::path& file) {
    const std::size_t start = into.size();
    into.resize(start + length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, into.data() + start + done, length - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            into.resize(start + done);
            return ioError("cannot read", file, errno);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    into.resize(start + done);
    return std::nullopt;
}

std::variant<std::string, WriteError> readOriginal(const fs::path& file, Original& original,
                                                   Use use) {
    auto handle = openOriginal(file, original, use);
    if (auto* error = std::get_if<WriteError>(&handle)) return *error;
    std::string bytes;
    // The size comes from the fstat of the same descriptor being read. If the file was cut shorter
    // meanwhile, fewer bytes arrive and the check below reports EIO.
    const auto size = static_cast<std::size_t>(original.status.st_size);
    if (auto error = readAt(std::get<FileHandle>(handle).get(), 0, size, bytes, file)) {
        return *error;
    }
    if (bytes.size() != size) return ioError("cannot read", file, EIO);
    return bytes;
}

// createBeside() reports failure as an errno int. The error names the destination, not the hidden
// file. The constructor is private, so the object is made with new rather than make_unique.
std::variant<std::unique_ptr<PendingFile>, WriteError> PendingFile::create(
    const fs::path& destination) {
    auto file = kit::files::DurableFile::createBeside(destination);
    if (const int* error = std::get_if<int>(&file)) {
        return ioError("cannot create a file beside", destination, *error);
    }
    return std::unique_ptr<PendingFile>(
        new PendingFile(destination, std::get<kit::files::DurableFile>(std::move(file))));
}

std::optional<WriteError> PendingFile::write(std::span<const std::byte> bytes) {
    // Failures name destination_ rather than the hidden temporary file.
    if (const int error = file_.write(bytes)) return ioError("cannot write", destination_, error);
    return std::nullopt;
}

std::optional<WriteError> PendingFile::copyRange(int sourceFd, std::uint64_t offset,
                                                 std::uint64_t length) {
    if (const int error = file_.copyFrom(sourceFd, offset, length)) {
        return ioError("cannot write", destination_, error);
    }
    return std::nullopt;
}

// A file that is already closed (fd below 0) has nothing to seal and counts as success. Only the
// permission bits (07777) are passed to fchmod; the file-type bits of st_mode are dropped.
int PendingFile::seal(const struct stat& like, const fs::path& attributesFrom) {
    const int fd = file_.fd();
    if (fd < 0) return 0;
    if (::fchmod(fd, like.st_mode & 07777) != 0) return errno;
    // Only root may give a file away; for everyone else the owner is already theirs.
    if (::fchown(fd, like.st_uid, like.st_gid) != 0 && errno != EPERM) return errno;
    if (!attributesFrom.empty()) {
        if (const int error = copyAttributes(attributesFrom, fd)) return error;
    }
    // Only a head start for the flush: where the kernel cannot, the flush does it all.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return 0;
}

int PendingFile::flush() {
    return file_.flush();
}

// The hook runs before the check, so a test can change the file at the very moment that is checked
// next. lstat is used rather than stat: if a symbolic link now stands where the resolved file was,
// the comparison fails instead of following the link.
std::optional<WriteError> PendingFile::putInPlaceOf(const Original& original) {
    {
        const std::lock_guard lock(hookMutex);
        if (beforeReplaceHook) beforeReplaceHook(original.path);
    }
    struct stat now {};
    if (::lstat(original.path.c_str(), &now) != 0 || !sameFile(now, original.status)) {
        return makeError(WriteErrorCode::changedMeanwhile,
                         original.named.string() +
                             " was changed by another program while Lumora edited it; it "
                             "keeps that program's version");
    }
    // Mode::replace lets the rename go over the existing file.
    if (const int error = file_.putAt(original.path, Mode::replace)) {
        return ioError("cannot replace", original.named, error);
    }
    return std::nullopt;
}

int PendingFile::putAt(const fs::path& destination, Mode mode) {
    return file_.putAt(destination, mode);
}

// The order is fixed: permissions and attributes are set before the data flush; the user's name
// moves to the new file only after both; the folder flush then makes that rename durable. A seal
// or flush failure is reported as a write error, a rename or folder-flush failure as a replace
// error.
std::optional<WriteError> PendingFile::replace(const Original& original) {
    int error = seal(original.status, original.path);
    if (error == 0) error = flush();
    if (error != 0) return ioError("cannot write the new version of", original.named, error);
    if (auto failed = putInPlaceOf(original)) return failed;
    if (const int failed = kit::files::flushFolder(kit::files::folderOf(original.path))) {
        return ioError("cannot replace", original.named, failed);
    }
    return std::nullopt;
}

// Same order as replace(), without the changed-meanwhile check, returning an errno instead of a
// WriteError. The first failing step skips the rest, and its errno is returned.
int PendingFile::commit(const fs::path& destination, const struct stat& like, Mode mode,
                        const fs::path& attributesFrom) {
    int error = seal(like, attributesFrom);
    if (error == 0) error = flush();
    if (error == 0) error = putAt(destination, mode);
    return error != 0 ? error : kit::files::flushFolder(kit::files::folderOf(destination));
}

// Unlike readOriginal(), this follows links through open itself and checks no link count.
// `statOut`, when given, is written only on success.
std::variant<std::string, WriteError> readWholeFile(const fs::path& file, struct stat* statOut) {
    FileHandle handle(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (handle.get() < 0) return ioError("cannot open", file, errno);
    struct stat st {};
    if (::fstat(handle.get(), &st) != 0) return ioError("cannot read", file, errno);
    if (!S_ISREG(st.st_mode)) {
        return makeError(WriteErrorCode::unsupportedFormat, file.string() + " is not a file");
    }
    std::string bytes;
    const auto size = static_cast<std::size_t>(st.st_size);
    if (auto error = readAt(handle.get(), 0, size, bytes, file)) return *error;
    if (bytes.size() != size) return ioError("cannot read", file, EIO);
    if (statOut) *statOut = st;
    return bytes;
}

}  // namespace kit::photos::detail
