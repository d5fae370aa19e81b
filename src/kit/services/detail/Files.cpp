/*
 * Thin POSIX helpers for the settings stores: creating a directory with a fixed mode, replacing a
 * whole file through kit::files::writeFile, appending durably, reading a whole file while telling
 * a missing file from a failed read, and renaming an unreadable file out of the way. Failures come
 * back as a bool, a status or an empty path, with an optional message built from errno.
 */
#include "kit/services/detail/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/files/DurableFile.h"

namespace kit::services::detail {

namespace {

// Must be called straight after the failing call, before anything else can change errno.
std::string describeErrno(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// write may accept fewer bytes than asked. The loop sends the rest and retries when a signal
// interrupts the call.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

bool ensureDirectory(const std::filesystem::path& directory, mode_t mode) {
    if (directory.empty()) return true;
    std::error_code error;
    if (std::filesystem::is_directory(directory, error)) return true;
    const auto parent = directory.parent_path();
    // Missing parents get create_directories' default mode. Its error is ignored, because mkdir
    // below then fails and reports it.
    if (!parent.empty() && parent != directory && !std::filesystem::exists(parent, error)) {
        std::filesystem::create_directories(parent, error);
    }
    // The umask can only take bits away, so the folder is never more open than `mode`;
    // chmod restores bits a strict umask removed.
    if (::mkdir(directory.c_str(), mode) != 0) return errno == EEXIST;
    ::chmod(directory.c_str(), mode);
    return true;
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                         std::string* error) {
    const int failed = kit::files::writeFile(file, bytes, mode);
    // failed is treated as an errno value, 0 meaning success.
    if (failed != 0 && error)
        *error = "cannot save " + file.string() + ": " + std::strerror(failed);
    return failed == 0;
}

bool appendDurably(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                   std::string* error) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, mode);
    if (fd < 0) {
        if (error) *error = describeErrno("cannot open", file);
        return false;
    }
    // Success is reported only after fdatasync; a short write or a failed sync makes ok false.
    const bool ok = writeAll(fd, bytes) && ::fdatasync(fd) == 0;
    if (!ok && error) *error = describeErrno("cannot append to", file);
    ::close(fd);
    return ok;
}

ReadResult readFile(const std::filesystem::path& file) {
    ReadResult result;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only ENOENT counts as missing. A permission error, for example, is failed, and
        // UserDefaults then moves the file aside.
        result.status = errno == ENOENT ? ReadStatus::missing : ReadStatus::failed;
        return result;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t received = ::read(fd, buffer, sizeof buffer);
        if (received > 0) {
            result.bytes.append(buffer, static_cast<std::size_t>(received));
            continue;
        }
        if (received < 0 && errno == EINTR) continue;
        // 0 means end of file. Any other error keeps the bytes read so far but marks the result
        // failed.
        result.status = received == 0 ? ReadStatus::ok : ReadStatus::failed;
        break;
    }
    ::close(fd);
    return result;
}

std::filesystem::path moveAside(const std::filesystem::path& file) {
    std::filesystem::path target = file;
    target += ".corrupt";
    // Candidates are tried in order: ".corrupt", then ".corrupt.2", ".corrupt.3" and so on.
    // symlink_status makes a dangling link count as taken.
    for (int n = 2; n < 1000; ++n) {
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(target, error))) break;
        target = file;
        target += ".corrupt." + std::to_string(n);
    }
    if (::rename(file.c_str(), target.c_str()) != 0) return {};
    kit::files::flushFolder(kit::files::folderOf(file));
    return target;
}

}  // namespace kit::services::detail
