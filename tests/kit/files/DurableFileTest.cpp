#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/files/DurableFile.h"

namespace {

namespace fs = std::filesystem;
using kit::files::DurableFile;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "lumora-files-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

unsigned permissions(const fs::path& file) {
    struct stat status {};
    ::stat(file.c_str(), &status);
    return status.st_mode & 07777;
}

constexpr int kSize = 4 << 20;

// Each version is kSize bytes of its own letter.
char letterOf(int version) {
    return static_cast<char>('A' + version % 26);
}

// How the crash child ends: killed once it has reported `lines` versions in place, most often
// somewhere in the next one, or (with `cut`) killed by the kernel after `lines` versions when the
// next one grows past `cut` bytes, in the middle of writing it.
struct Round {
    int lines;
    std::optional<int> cut;
};

// Runs the crash child from version `first` and ends it as `round` says. Returns the last
// version it reported.
int runWriterUntil(const fs::path& file, int first, const Round& round) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const std::string from = std::to_string(first);
    const std::string size = std::to_string(kSize);
    const std::string after = std::to_string(round.lines);
    const std::string cut = std::to_string(round.cut.value_or(0));
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        if (round.cut) {
            ::execl(LUMORA_FILES_CRASH_CHILD, LUMORA_FILES_CRASH_CHILD, file.c_str(), from.c_str(),
                    size.c_str(), after.c_str(), cut.c_str(), static_cast<char*>(nullptr));
        } else {
            ::execl(LUMORA_FILES_CRASH_CHILD, LUMORA_FILES_CRASH_CHILD, file.c_str(), from.c_str(),
                    size.c_str(), static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    ::close(fds[1]);
    FILE* out = ::fdopen(fds[0], "r");
    int last = first - 1;
    char line[32];
    for (int read = 0; (round.cut || read < round.lines) && std::fgets(line, sizeof line, out);
         ++read) {
        last = std::stoi(line);
    }
    if (!round.cut) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::fclose(out);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), round.cut ? SIGXFSZ : SIGKILL);
    }
    return last;
}

// Killed at points its own progress picks, and by the kernel halfway through writing a version
// or just after all its bytes, the writer leaves the file as the version it last reported or the
// one after, whole, and nothing visible beside it.
TEST(DurableFileTest, KilledWriterLeavesTheOldFileOrTheNew) {
    TempFolder folder;
    const fs::path file = folder.path() / "settings.json";
    ASSERT_EQ(kit::files::writeFile(file, std::string(kSize, letterOf(0)), 0644), 0);
    const Round rounds[] = {
        {1, std::nullopt}, {0, kSize / 2}, {2, std::nullopt}, {1, kSize / 2},   {0, 1},
        {3, std::nullopt}, {1, kSize - 1}, {1, std::nullopt}, {5, std::nullopt}};
    int version = 0;
    for (const Round& round : rounds) {
        SCOPED_TRACE("after " + std::to_string(round.lines) + " versions from " +
                     std::to_string(version + 1) +
                     (round.cut ? ", cut at " + std::to_string(*round.cut) : std::string()));
        const int reported = runWriterUntil(file, version + 1, round);
        ASSERT_EQ(reported, version + round.lines);
        const std::string bytes = readAll(file);
        ASSERT_EQ(bytes.size(), std::size_t{kSize});
        const char letter = bytes.front();
        ASSERT_TRUE(letter == letterOf(reported) || letter == letterOf(reported + 1)) << letter;
        if (round.cut) {
            EXPECT_EQ(letter, letterOf(reported)) << "a cut version was put in place";
        }
        ASSERT_EQ(bytes.find_first_not_of(letter), std::string::npos) << "a mix of two versions";
        version = letter == letterOf(reported) ? reported : reported + 1;
        for (const auto& name : names(folder.path())) {
            EXPECT_TRUE(name == "settings.json" || name.starts_with(".settings.json.")) << name;
        }
    }
}

TEST(DurableFileTest, WriteFileReplacesOrCreatesNewAsAsked) {
    struct Case {
        const char* name;
        bool existing;
        DurableFile::Mode mode;
        mode_t permissions;
        int error;
        const char* content;  // afterwards
    };
    const Case cases[] = {
        {"creates", false, DurableFile::Mode::replace, 0600, 0, "new"},
        {"replaces", true, DurableFile::Mode::replace, 0644, 0, "new"},
        {"creates new", false, DurableFile::Mode::createNew, 0640, 0, "new"},
        {"keeps a taken name", true, DurableFile::Mode::createNew, 0644, EEXIST, "old"},
    };
    const mode_t umask = ::umask(077);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.path() / "file";
        if (c.existing) std::ofstream(file) << "old";
        EXPECT_EQ(kit::files::writeFile(file, "new", c.permissions, c.mode), c.error);
        EXPECT_EQ(readAll(file), c.content);
        if (c.error == 0) {
            EXPECT_EQ(permissions(file), c.permissions);  // whatever the umask
        }
        EXPECT_EQ(names(folder.path()), std::vector<std::string>{"file"});
    }
    ::umask(umask);
}

TEST(DurableFileTest, FailuresSayWhyAndLeaveNothingBehind) {
    TempFolder folder;
    EXPECT_EQ(kit::files::writeFile(folder.path() / "missing" / "file", "x", 0600), ENOENT);

    const fs::path file = folder.path() / "photo.jpg";
    std::ofstream(file) << "old";
    {
        auto created = DurableFile::createBeside(file);
        ASSERT_TRUE(std::holds_alternative<DurableFile>(created));
        auto& pending = std::get<DurableFile>(created);
        EXPECT_EQ(pending.tempPath().parent_path(), folder.path());
        EXPECT_TRUE(pending.tempPath().filename().string().starts_with(".photo.jpg."));
        ASSERT_EQ(pending.write(std::string_view("new")), 0);
        // A source that ends before the length asked for is an error, not a short file.
        const int source = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(pending.copyFrom(source, 0, 10), EIO);
        ::close(source);
    }
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"photo.jpg"});
    EXPECT_EQ(readAll(file), "old");
}

// A createNew rename that finds the name taken may try others; the flushed data goes with it.
TEST(DurableFileTest, TakenNameLeavesTheFileReadyForAnother) {
    TempFolder folder;
    const fs::path taken = folder.path() / "copy.jpg";
    std::ofstream(taken) << "someone else's";
    auto created = DurableFile::createBeside(taken);
    ASSERT_TRUE(std::holds_alternative<DurableFile>(created));
    auto& pending = std::get<DurableFile>(created);
    const int source = ::open(taken.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(pending.copyFrom(source, 0, 5), 0);
    ::close(source);
    ASSERT_EQ(pending.flush(), 0);
    EXPECT_EQ(pending.putAt(taken, DurableFile::Mode::createNew), EEXIST);
    EXPECT_EQ(pending.flush(), 0);
    const fs::path other = folder.path() / "copy 2.jpg";
    ASSERT_EQ(pending.putAt(other, DurableFile::Mode::createNew), 0);
    EXPECT_EQ(readAll(taken), "someone else's");
    EXPECT_EQ(readAll(other), "someo");
    EXPECT_EQ(names(folder.path()), (std::vector<std::string>{"copy 2.jpg", "copy.jpg"}));
}

}  // namespace
