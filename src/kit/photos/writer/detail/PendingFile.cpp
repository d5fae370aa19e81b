#include "kit/photos/writer/detail/PendingFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kit::photos::detail {

namespace fs = std::filesystem;

WriteError makeError(WriteErrorCode code, std::string description) {
    return WriteError{kWriteErrorDomain, static_cast<std::int64_t>(code), std::move(description)};
}

WriteError ioError(const std::string& what, const fs::path& file, int errnoValue) {
    const auto code = errnoValue == ENOENT ? WriteErrorCode::notFound : WriteErrorCode::ioFailure;
    return makeError(code, what + " " + file.string() + ": " + std::strerror(errnoValue));
}

namespace {

int fsyncFolder(const fs::path& folder) {
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return errno;
    const int result = ::fsync(dirFd) == 0 ? 0 : errno;
    ::close(dirFd);
    return result;
}

fs::path folderOf(const fs::path& file) {
    const fs::path parent = file.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

}  // namespace

std::variant<std::unique_ptr<PendingFile>, WriteError> PendingFile::create(
    const fs::path& destination) {
    // Hidden, so no photo tool lists a half-written file; shortened, so a long name still fits.
    const std::string base = destination.filename().string().substr(0, 200);
    const std::string pattern = (folderOf(destination) / ("." + base + ".XXXXXX")).string();
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return ioError("cannot create a file beside", destination, errno);
    return std::unique_ptr<PendingFile>(new PendingFile(fs::path(temp.data()), fd));
}

PendingFile::~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
}

std::optional<WriteError> PendingFile::write(std::span<const std::byte> bytes) {
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ioError("cannot write", temp_, errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

int PendingFile::commit(const fs::path& destination, const struct stat& like, Mode mode) {
    // A createNew commit may be retried under another name; the data is flushed only once.
    if (fd_ >= 0) {
        if (::fchmod(fd_, like.st_mode & 07777) != 0) return errno;
        // Only root may give a file away; for everyone else the owner is already theirs.
        if (::fchown(fd_, like.st_uid, like.st_gid) != 0 && errno != EPERM) return errno;
        if (::fsync(fd_) != 0) return errno;
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) return errno;
    }
    const unsigned flags = mode == Mode::createNew ? RENAME_NOREPLACE : 0;
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, destination.c_str(), flags) != 0) {
        return errno;
    }
    committed_ = true;
    return fsyncFolder(folderOf(destination));
}

std::variant<std::string, WriteError> readWholeFile(const fs::path& file, struct stat* statOut) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ioError("cannot open", file, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return ioError("cannot read", file, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return makeError(WriteErrorCode::unsupportedFormat, file.string() + " is not a file");
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            return ioError("cannot read", file, error);
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (statOut) *statOut = st;
    return bytes;
}

}  // namespace kit::photos::detail
