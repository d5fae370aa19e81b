/*
 * Checks that metadata writes which cannot finish return an error in the write domain, with a
 * fitting code and a non-empty message, and leave the file's bytes and the folder's listing as
 * they were. Failures come from helpers that hold a condition for their lifetime. LockedFolder and
 * LockedFile block writes through permissions or, for root, through the Linux immutable attribute.
 * FileSizeLimit lowers RLIMIT_FSIZE to act like a full disk. Each helper undoes its change in its
 * destructor. Tests that cannot set a lock skip that check instead of failing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>

#include "Tools.h"
#include "kit/photos/writer/MetadataWriter.h"

namespace {

namespace fs = std::filesystem;
using kit::photos::GeoPoint;
using kit::photos::WriteErrorCode;
using writer_test::errorOf;
using writer_test::TempFolder;

using Operation = std::function<kit::photos::WriteResult<kit::photos::Written>(const fs::path&)>;

// Sets or clears the immutable attribute, which even root must respect; false where the file
// system has none.
bool setImmutable(const fs::path& path, bool on) {
    // Opening read-only is enough for the flag ioctls, and it also works on directories.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // The result is true only if both the read and the write of the flags succeed. A file system
    // without these flags fails the first ioctl, so the result is false.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Only the immutable bit changes; every other attribute flag is written back as it was read.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// Makes a folder refuse new files: read-only permissions, and for root (who ignores them) the
// immutable attribute where the file system has one.
class LockedFolder {
public:
    // A non-root user is stopped by mode 0555 alone. access() still reports root as able to write,
    // so for root the immutable attribute has to be tried as well.
    explicit LockedFolder(const fs::path& folder) : folder_(folder) {
        fs::permissions(folder_, fs::perms(0555));
        if (::access(folder_.c_str(), W_OK) != 0) {
            locked_ = true;
            return;
        }
        locked_ = setImmutable(folder_, true);
        // Set only when the attribute was actually applied, so the destructor never clears a flag
        // it did not set.
        immutable_ = locked_;
    }
    ~LockedFolder() {
        if (immutable_) setImmutable(folder_, false);
        // The folder always gets mode 0755 back, whatever its mode was before the lock.
        fs::permissions(folder_, fs::perms(0755));
    }
    bool locked() const { return locked_; }

private:
    fs::path folder_;
    bool locked_ = false;
    bool immutable_ = false;
};

// Lets this process write no file beyond `bytes`, as a full disk would; writes past it fail
// with EFBIG instead of killing the process.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first, so a write past the limit fails with EFBIG instead of ending the
    // test process. Only the soft limit is lowered; the hard limit stays, which lets the
    // destructor raise it again.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

// Makes a file refuse to be replaced or read: the immutable attribute for root, who ignores
// permissions, and no permissions at all for everyone else.
class LockedFile {
public:
    // For a non-root user, mode none blocks reading as well as replacing, which is why the byte
    // check further down runs only for root.
    explicit LockedFile(const fs::path& file) : file_(file) {
        if (::geteuid() != 0) {
            fs::permissions(file_, fs::perms::none);
            locked_ = true;
            return;
        }
        locked_ = setImmutable(file_, true);
    }
    ~LockedFile() {
        if (::geteuid() == 0) {
            if (locked_) setImmutable(file_, false);
        } else {
            // The file gets mode 0644 back, not its earlier mode.
            fs::permissions(file_, fs::perms(0644));
        }
    }
    bool locked() const { return locked_; }

private:
    fs::path file_;
    bool locked_ = false;
};

void writeText(const fs::path& file, const std::string& text) {
    // The temporary stream flushes and closes at the end of this statement; a write failure is not
    // checked.
    std::ofstream(file) << text;
}

// A write that cannot happen reports why and leaves the file and its folder exactly as they were.
TEST(FailedWriteTest, ReportsTheCauseAndLeavesTheFileAsItWas) {
    // realPhoto selects a real media file from makeMedia; otherwise the file holds plain text
    // under the case's extension.
    struct Case {
        const char* name;
        const char* fileName;
        bool realPhoto;
        Operation operation;
        WriteErrorCode expected;
    };
    const auto setSomewhere = [](const fs::path& f) {
        return kit::photos::setLocation(f, GeoPoint{1, 2});
    };
    // A media extension on text bytes gives corruptFile, while a .txt file gives
    // unsupportedFormat. Latitude 90.5 is beyond ±90, longitude NaN is not a number, and a 25-hour
    // offset is longer than a day; all three give invalidArgument.
    const Case cases[] = {
        {"corrupt photo", "broken.jpg", false, setSomewhere, WriteErrorCode::corruptFile},
        {"corrupt photo, date", "broken.png", false,
         [](const fs::path& f) {
             return kit::photos::setCreationDate(f, std::chrono::system_clock::now(),
                                                 std::chrono::minutes(0));
         },
         WriteErrorCode::corruptFile},
        {"corrupt video", "broken.mp4", false, setSomewhere, WriteErrorCode::corruptFile},
        {"not a media file", "notes.txt", false, setSomewhere, WriteErrorCode::unsupportedFormat},
        {"latitude beyond the pole", "photo.jpg", true,
         [](const fs::path& f) {
             return kit::photos::setLocation(f, GeoPoint{90.5, 0});
         },
         WriteErrorCode::invalidArgument},
        {"longitude not a number", "photo.jpg", true,
         [](const fs::path& f) {
             return kit::photos::setLocation(f, GeoPoint{0, std::nan("")});
         },
         WriteErrorCode::invalidArgument},
        {"offset beyond a day", "photo.jpg", true,
         [](const fs::path& f) {
             return kit::photos::setCreationDate(f, std::chrono::system_clock::now(),
                                                 std::chrono::hours(25));
         },
         WriteErrorCode::invalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.path() / c.fileName;
        if (c.realPhoto) {
            writer_test::makeMedia(file);
        } else {
            writeText(file, "these bytes are no photo at all");
        }
        const std::string before = writer_test::bytesOf(file);

        const auto result = c.operation(file);

        ASSERT_TRUE(errorOf(result));
        EXPECT_EQ(errorOf(result)->domain, kit::photos::kWriteErrorDomain);
        EXPECT_EQ(errorOf(result)->code, static_cast<std::int64_t>(c.expected))
            << errorOf(result)->localizedDescription;
        EXPECT_FALSE(errorOf(result)->localizedDescription.empty());
        EXPECT_EQ(writer_test::bytesOf(file), before);
        // The listing must be exactly the one file, so no temporary or sidecar file may remain.
        EXPECT_EQ(writer_test::namesIn(folder.path()), std::vector<std::string>{c.fileName});
    }
}

TEST(FailedWriteTest, MissingFileIsNotFoundForEveryOperation) {
    TempFolder folder;
    // A photo, a raw and a video extension; all three operations must report notFound for each of
    // them.
    for (const char* name : {"gone.jpg", "gone.nef", "gone.mov"}) {
        SCOPED_TRACE(name);
        const fs::path file = folder.path() / name;
        const auto located = kit::photos::setLocation(file, GeoPoint{1, 2});
        const auto dated = kit::photos::setCreationDate(file, std::chrono::system_clock::now(),
                                                        std::chrono::minutes(0));
        const auto copied = kit::photos::copyWithoutLocation(file);
        for (const auto* error : {errorOf(located), errorOf(dated), errorOf(copied)}) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, static_cast<std::int64_t>(WriteErrorCode::notFound))
                << error->localizedDescription;
        }
    }
    // A failed operation on a missing file must not create anything.
    EXPECT_TRUE(writer_test::namesIn(folder.path()).empty());
}

TEST(FailedWriteTest, FolderThatRefusesNewFilesKeepsThePhoto) {
    TempFolder folder;
    const fs::path photo = folder.path() / "photo.jpg";
    writer_test::makeMedia(photo);
    writer_test::tagLikeACamera(photo);
    // The bytes are read before the lock, because reading afterwards could fail under the locked
    // state.
    const std::string before = writer_test::bytesOf(photo);
    LockedFolder lock(folder.path());
    if (!lock.locked()) GTEST_SKIP() << "this file system cannot refuse root a new file";

    const auto located = kit::photos::setLocation(photo, GeoPoint{1, 2});
    // The copy fails as well, because the locked folder cannot take the new file.
    const auto copied = kit::photos::copyWithoutLocation(photo);

    ASSERT_TRUE(errorOf(located));
    ASSERT_TRUE(errorOf(copied));
    // The error message must name the file it concerns.
    EXPECT_NE(errorOf(located)->localizedDescription.find("photo.jpg"), std::string::npos);
    EXPECT_EQ(errorOf(located)->code, static_cast<std::int64_t>(WriteErrorCode::ioFailure));
    EXPECT_EQ(errorOf(copied)->code, static_cast<std::int64_t>(WriteErrorCode::ioFailure));
    EXPECT_EQ(writer_test::bytesOf(photo), before);
    EXPECT_EQ(writer_test::namesIn(folder.path()), std::vector<std::string>{"photo.jpg"});
}

// Every operation on every kind of file, on a disk that is full and on a file that may not be
// replaced: the error names the file, which keeps every byte, and nothing is left beside it.
TEST(FailedWriteTest, FullDiskAndLockedFileLeaveTheOriginalAndNoDebris) {
    struct Case {
        const char* fileName;
        Operation operation;
        // Cases that leave this false skip the locked-file half of the loop.
        bool replaces = true;  // a copy leaves the file alone, so a lock does not stop it
    };
    const auto locate = [](const fs::path& f) {
        return kit::photos::setLocation(f, GeoPoint{1, 2});
    };
    const auto date = [](const fs::path& f) {
        return kit::photos::setCreationDate(f, std::chrono::system_clock::now(),
                                            std::chrono::minutes(0));
    };
    // Wraps copyWithoutLocation so it fits Operation: an error passes through, and a success
    // becomes an empty Written.
    const auto copy = [](const fs::path& f) -> kit::photos::WriteResult<kit::photos::Written> {
        const auto copied = kit::photos::copyWithoutLocation(f);
        if (const auto* error = errorOf(copied)) return *error;
        return kit::photos::Written{};
    };
    const Case cases[] = {
        {"photo.jpg", locate}, {"photo.png", date}, {"photo.jpg", copy, false},
        {"clip.mp4", locate},  {"clip.mov", date},  {"clip.mp4", copy, false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const fs::path file = folder.path() / c.fileName;
        writer_test::makeMedia(file);
        writer_test::tagLikeACamera(file);
        const std::string before = writer_test::bytesOf(file);
        {
            SCOPED_TRACE(std::string("disk full: ") + c.fileName);
            // The lambda keeps the 512-byte limit to the operation alone. The limit is lifted
            // before any assertion can return early, and before the file is read back. Any new
            // version larger than 512 bytes fails to be written.
            const auto result = [&] {
                FileSizeLimit full(512);
                return c.operation(file);
            }();
            ASSERT_TRUE(errorOf(result));
            EXPECT_EQ(errorOf(result)->code, static_cast<std::int64_t>(WriteErrorCode::ioFailure));
            EXPECT_NE(errorOf(result)->localizedDescription.find(c.fileName), std::string::npos)
                << errorOf(result)->localizedDescription;
            EXPECT_EQ(writer_test::bytesOf(file), before);
            EXPECT_EQ(writer_test::namesIn(folder.path()), std::vector<std::string>{c.fileName});
        }
        if (!c.replaces) continue;
        SCOPED_TRACE(std::string("locked: ") + c.fileName);
        LockedFile lock(file);
        // Skips the case silently when the lock cannot be set; the disk-full half has already run.
        if (!lock.locked()) continue;  // this file system cannot lock a file against root
        const auto result = c.operation(file);
        ASSERT_TRUE(errorOf(result));
        EXPECT_NE(errorOf(result)->localizedDescription.find(c.fileName), std::string::npos)
            << errorOf(result)->localizedDescription;
        EXPECT_EQ(writer_test::namesIn(folder.path()), std::vector<std::string>{c.fileName});
        // Only root can read the file while it is locked; for other users the lock has removed
        // read permission.
        if (::geteuid() == 0) {
            EXPECT_EQ(writer_test::bytesOf(file), before);
        }
    }
}

}  // namespace
