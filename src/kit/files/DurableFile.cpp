/*
 * Writes a new file under a hidden temporary name in the destination's folder, then makes it
 * durable and moves it into place. createBeside opens the temporary with mkostemp, write and
 * copyFrom append to its descriptor, flush fsyncs and closes it, putAt renames it onto the
 * destination, and flushFolder fsyncs the folder so the rename itself survives a crash. The
 * descriptor and the placed_ flag are the shared state: discard, run by the destructor and by move
 * assignment, closes an open descriptor and unlinks the temporary unless putAt succeeded.
 * writeFile runs these steps in that order and stops at the first errno.
 */
#include "kit/files/DurableFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace kit::files {

namespace fs = std::filesystem;

fs::path folderOf(const fs::path& file) {
    const fs::path parent = file.parent_path();
    // parent_path() of a bare name such as "a.txt" is empty, and "." keeps both open() and the
    // temporary's pattern in the current folder.
    return parent.empty() ? fs::path(".") : parent;
}

int flushFolder(const fs::path& folder) {
    // O_DIRECTORY makes open fail when the path is not a folder; fsync's errno is saved before
    // close, and the descriptor is closed either way.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return errno;
    const int result = ::fsync(dirFd) == 0 ? 0 : errno;
    ::close(dirFd);
    return result;
}

std::variant<DurableFile, int> DurableFile::createBeside(const fs::path& destination) {
    // Hidden, so no photo tool lists a half-written file; shortened, so a long name still fits.
    const std::string base = destination.filename().string().substr(0, 200);
    const std::string pattern = (folderOf(destination) / ("." + base + ".XXXXXX")).string();
    // mkostemp rewrites the six X's in place, so it needs a writable, NUL-terminated buffer rather
    // than the string's const data.
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    return DurableFile(fs::path(temp.data()), fd);
}

DurableFile::~DurableFile() {
    discard();
}

// The moved-from object is left with fd -1 and placed_ true, so its destructor neither closes the
// descriptor nor unlinks the file it handed over.
DurableFile::DurableFile(DurableFile&& other) noexcept
    : temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)),
      placed_(std::exchange(other.placed_, true)) {}

DurableFile& DurableFile::operator=(DurableFile&& other) noexcept {
    if (this != &other) {
        discard();
        temp_ = std::move(other.temp_);
        fd_ = std::exchange(other.fd_, -1);
        placed_ = std::exchange(other.placed_, true);
    }
    return *this;
}

void DurableFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!placed_ && !temp_.empty()) ::unlink(temp_.c_str());
    placed_ = true;
}

int DurableFile::write(std::span<const std::byte> bytes) {
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

int DurableFile::copyFrom(int sourceFd, std::uint64_t offset, std::uint64_t length) {
    auto from = static_cast<off_t>(offset);
    while (length > 0) {
        // A request larger than 1 << 30 bytes goes in several calls; the call advances `from`
        // itself, while the destination uses the descriptor's own offset, so the bytes are
        // appended.
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1 << 30));
        ssize_t n = ::copy_file_range(sourceFd, &from, fd_, nullptr, chunk, 0);
        // Across file systems (or where the kernel has no such call) the bytes go through here.
        if (n < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
            n = ::sendfile(fd_, sourceFd, &from, chunk);
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A zero count means the source ended before `length` bytes were copied; returning here
        // keeps the loop from spinning forever.
        if (n == 0) return EIO;
        length -= static_cast<std::uint64_t>(n);
    }
    return 0;
}

int DurableFile::flush() {
    if (fd_ < 0) return 0;
    if (::fsync(fd_) != 0) return errno;
    const int closed = ::close(fd_);
    // fd_ is cleared even when close fails, so a later flush returns 0 without closing the number
    // again.
    fd_ = -1;
    return closed == 0 ? 0 : errno;
}

int DurableFile::putAt(const fs::path& destination, Mode mode) {
    // With createNew, RENAME_NOREPLACE makes the rename fail with EEXIST when the destination
    // exists; placed_ then stays false, so the temporary is still unlinked by discard.
    const unsigned flags = mode == Mode::createNew ? RENAME_NOREPLACE : 0;
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, destination.c_str(), flags) != 0) {
        return errno;
    }
    placed_ = true;
    return 0;
}

int writeFile(const fs::path& file, std::string_view bytes, mode_t mode, DurableFile::Mode how) {
    auto created = DurableFile::createBeside(file);
    if (const int* error = std::get_if<int>(&created)) return *error;
    auto& pending = std::get<DurableFile>(created);
    // The final bits before any byte lands: the hidden file starts 0600 whatever the umask.
    if (::fchmod(pending.fd(), mode) != 0) return errno;
    if (const int error = pending.write(bytes)) return error;
    if (const int error = pending.flush()) return error;
    if (const int error = pending.putAt(file, how)) return error;
    return flushFolder(folderOf(file));
}

}  // namespace kit::files
