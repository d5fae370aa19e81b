// The channel a second `lumora` process hands its link over: in the temporary folder when there
// is no runtime folder, it trusts only a private folder of this user and a listener of this user,
// and the lock beside the socket keeps a busy window's socket from a second start.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTemporaryDir>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "InstanceChannel.h"

namespace {

namespace fs = std::filesystem;
using Answer = InstanceChannel::Answer;

// Used as the uid and gid of the other user; changing a file's owner or a process's ids to it
// needs root, so those cases run only when geteuid() is 0.
constexpr uid_t kNobody = 65534;

// Forwards from another thread while this one serves the channel.
Answer forwardWhileServing(const std::string& url) {
    // The channel answers only while this thread's event loop runs, so forward() has to block in a
    // second thread; without exec() here it would wait for a reply that never comes.
    QEventLoop loop;
    // Only a start value: the client thread overwrites it before it asks the loop to quit, and
    // join() comes before the return.
    Answer answer = Answer::noWindow;
    std::thread client([&] {
        answer = InstanceChannel::forward(url);
        // Queued, so quit() is delivered inside loop.exec() on this thread; a quit() that ran
        // before exec() had started would be lost and the loop would never end.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    client.join();
    return answer;
}

class FallbackChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        // qgetenv gives the same empty value for an unset and an empty variable, so whether
        // XDG_RUNTIME_DIR was set is kept apart and TearDown puts it back only then.
        hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        savedTmp = qgetenv("TMPDIR");
        // With no runtime folder and TMPDIR pointing into temp, the channel falls back to a folder
        // inside temp, which folder() rebuilds.
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
    }
    void TearDown() override {
        if (hadRuntime) qputenv("XDG_RUNTIME_DIR", savedRuntime);
        // A null value means TMPDIR was unset before the test, so it is unset again rather than
        // set to an empty string.
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    }

    // The expected fallback folder: "lumora-" and the real uid, for example lumora-1000 for uid
    // 1000, directly inside the folder used as TMPDIR.
    fs::path folder() const {
        return fs::path(temp.path().toStdString()) / ("lumora-" + std::to_string(getuid()));
    }
    fs::path socket() const { return folder() / "lumora.socket"; }

    // A handler that takes every link, for checks where only the result of listen() or forward()
    // matters.
    static bool accept(const std::string&) { return true; }

    // Used as TMPDIR for the whole test, so the fallback folder and everything prepared in it go
    // away with it.
    QTemporaryDir temp;
    bool hadRuntime = false;
    QByteArray savedRuntime;
    QByteArray savedTmp;
};

TEST_F(FallbackChannelTest, MakesAPrivateFolderWhoseSocketAnswers) {
    std::vector<std::string> received;
    InstanceChannel channel;
    std::string error;
    ASSERT_TRUE(channel.listen(
        [&received](const std::string& url) {
            received.push_back(url);
            return true;
        },
        &error))
        << error;
    // socketName() must already name the socket inside the fallback folder, not a path of its own.
    EXPECT_EQ(InstanceChannel::socketName().toStdString(), socket().string());
    struct stat info {};
    // lstat, not stat, so a symbolic link in place of the folder shows up as a link instead of
    // being followed to its target.
    ASSERT_EQ(::lstat(folder().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Exactly 0700: read, write and search for the owner, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, getuid());

    // The link has to arrive once and unchanged.
    EXPECT_EQ(forwardWhileServing("lumora://share?assetIds=a*1"), Answer::accepted);
    EXPECT_EQ(received, std::vector<std::string>{"lumora://share?assetIds=a*1"});
}

// Each place someone else could have prepared: nothing listens there for us, nothing is sent.
TEST_F(FallbackChannelTest, RefusesAFolderOrSocketOthersCouldHavePrepared) {
    // Target of the symbolic-link case: a private folder of this user, so the link itself is the
    // only thing wrong.
    const fs::path elsewhere = fs::path(temp.path().toStdString()) / "elsewhere";
    const struct {
        const char* name;
        std::function<void()> prepare;
        const char* reason;
        bool needsRoot;
    } cases[] = {
        {"folder open to others",
         [&] {
             fs::create_directory(folder());
             ::chmod(folder().c_str(), 0755);
         },
         "is open to other users", false},
        {"folder of another user",
         [&] {
             fs::create_directory(folder());
             ::chmod(folder().c_str(), 0700);
             // A failed ASSERT only leaves the lambda; ASSERT_NO_FATAL_FAILURE around prepare()
             // turns it into the end of the test.
             ASSERT_EQ(::chown(folder().c_str(), kNobody, kNobody), 0);
         },
         "belongs to another user", true},
        {"folder is a symbolic link",
         [&] {
             fs::create_directory(elsewhere);
             ::chmod(elsewhere.c_str(), 0700);
             fs::create_directory_symlink(elsewhere, folder());
         },
         "is not a folder", false},
        {"socket is a plain file",
         [&] {
             fs::create_directory(folder());
             ::chmod(folder().c_str(), 0700);
             std::FILE* file = std::fopen(socket().c_str(), "w");
             ASSERT_TRUE(file);
             std::fclose(file);
         },
         "is not a socket of this user", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) continue;
        // Each case starts from nothing; remove_all on folder() removes a symbolic link itself and
        // not its target, so elsewhere is removed separately.
        fs::remove_all(folder());
        fs::remove_all(elsewhere);
        ASSERT_NO_FATAL_FAILURE(c.prepare());

        InstanceChannel channel;
        std::string error;
        EXPECT_FALSE(channel.listen(accept, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // describe() gets only the answer yet must name this case's reason, so the reason of the
        // latest refused check has to reach it.
        EXPECT_EQ(InstanceChannel::forward("lumora://share?assetIds=a*1"), Answer::untrusted);
        EXPECT_NE(InstanceChannel::describe(Answer::untrusted).find(c.reason), std::string::npos)
            << InstanceChannel::describe(Answer::untrusted);
    }
    fs::remove_all(folder());
}

// A socket in our own folder whose listener runs as another user (it bound the socket, then
// dropped to that user before listening): the link is never written to it.
TEST_F(FallbackChannelTest, SendsNothingToAListenerOfAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to start a listener as another user";
    fs::create_directory(folder());
    ::chmod(folder().c_str(), 0700);
    // ready tells the parent that the child is listening; report carries back how many bytes the
    // child read.
    int ready[2];
    int report[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(report), 0);
    const std::string path = socket().string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        // Order matters: bind while still root so the socket appears in our private folder, drop
        // the group before the user (after setresuid the process can no longer change its group),
        // then listen under the other user; any failure exits 2.
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0 || ::listen(listener, 1) != 0) {
            ::_exit(2);
        }
        (void)!::write(ready[1], "r", 1);
        // Counts every byte until the connecting side closes; the test needs that count to be
        // zero.
        const int connection = ::accept(listener, nullptr, nullptr);
        long total = 0;
        char buffer[256];
        for (ssize_t n; (n = ::read(connection, buffer, sizeof(buffer))) > 0;) total += n;
        (void)!::write(report[1], &total, sizeof(total));
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(report[1]);
    char byte = 0;
    // If the child exits early its copy of the write end closes and read returns 0, so the
    // assertion fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the listener did not start";

    EXPECT_EQ(InstanceChannel::forward("lumora://share?assetIds=secret*1"), Answer::untrusted);

    long received = -1;
    EXPECT_EQ(::read(report[0], &received, sizeof(received)),
              static_cast<ssize_t>(sizeof(received)));
    // Zero bytes read means forward() refused before writing any of the link.
    EXPECT_EQ(received, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(ready[0]);
    ::close(report[0]);
}

// The owner is busy (its event loop does not run) while a second start tries: the lock, not an
// unanswered probe, decides, and the owner keeps its socket until it goes.
TEST_F(FallbackChannelTest, SecondStartNeverTakesTheSocketOfABusyWindow) {
    std::vector<std::string> received;
    auto owner = std::make_unique<InstanceChannel>();
    // No event loop runs until forwardWhileServing, so the owner cannot answer anything a second
    // start might send.
    ASSERT_TRUE(owner->listen([&received](const std::string& url) {
        received.push_back(url);
        return true;
    }));

    InstanceChannel second;
    std::string error;
    EXPECT_EQ(second.claim(&error), InstanceChannel::Claim::heldByAnother) << error;
    EXPECT_FALSE(second.listen(accept, &error));
    EXPECT_NE(error.find("another Lumora window owns"), std::string::npos) << error;
    struct stat info {};
    // The failed second start must leave the owner's socket in place, still a socket.
    ASSERT_EQ(::lstat(socket().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(forwardWhileServing("lumora://share?assetIds=a*1"), Answer::accepted);
    EXPECT_EQ(received, std::vector<std::string>{"lumora://share?assetIds=a*1"});

    owner.reset();
    // With the owner destroyed the answer is noWindow, not untrusted: the folder itself is still
    // acceptable.
    EXPECT_EQ(InstanceChannel::forward("lumora://share?assetIds=a*1"), Answer::noWindow);
    InstanceChannel next;
    // The lock went with the owner, so a new channel can take the socket.
    EXPECT_TRUE(next.listen(accept, &error)) << error;
}

}  // namespace
