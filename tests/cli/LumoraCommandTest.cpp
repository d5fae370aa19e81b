// Runs the real `lumora` executable the way a terminal or a file manager does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstring>
#include <filesystem>
#include <optional>

#include "PhotoFiles.h"

namespace {

namespace fs = std::filesystem;

void setModificationTime(const fs::path& file, std::int64_t ms) {
    const timespec at{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
    const timespec times[2] = {at, at};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// What processes write into a pipe, read as it comes.
class PipeReader {
public:
    explicit PipeReader(int fd) : fd_(fd) {}
    ~PipeReader() { ::close(fd_); }

    // Reads until `fragment` has come; false at the end of the pipe without it.
    bool readUntil(const std::string& fragment) {
        while (text_.find(fragment) == std::string::npos) {
            if (!readSome()) return false;
        }
        return true;
    }
    // Reads until every writer has closed the pipe.
    bool readUntilEnd() {
        while (readSome()) {
        }
        return ended_;
    }
    const std::string& text() const { return text_; }

private:
    bool readSome() {
        if (ended_) return false;
        pollfd ready{fd_, POLLIN, 0};
        // A guard against a hung window, not a timing rule.
        if (::poll(&ready, 1, 60'000) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof(buffer));
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        text_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int fd_;
    std::string text_;
    bool ended_ = false;
};

// The process listening on a local socket.
std::optional<pid_t> listenerOf(const QString& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = socketPath.toLocal8Bit();
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    std::optional<pid_t> pid;
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0) {
        pid = credentials.pid;
    }
    ::close(fd);
    return pid;
}

struct CommandResult {
    int exitCode = -1;
    QString output;
};

class LumoraCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            environment.insert(QString::fromLatin1(name),
                               home.filePath(QString::fromLatin1(name).toLower()));
        }
        // The window's socket lives in the runtime folder, which must be private.
        QDir().mkpath(home.filePath(QStringLiteral("xdg_runtime_dir")));
        QFile::setPermissions(
            home.filePath(QStringLiteral("xdg_runtime_dir")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    CommandResult run(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(LUMORA_BINARY), arguments);
        EXPECT_TRUE(process.waitForFinished(60'000));
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }

    QTemporaryDir home;
    QProcessEnvironment environment;
};

// Opened from a browser or a file manager with no window running: the command starts the
// window, which the link reaches and whose editor selects the photo it names.
TEST_F(LumoraCommandTest, LinkWithNoWindowStartsOneWhoseEditorSelectsThePhoto) {
    const fs::path library = fs::path(home.path().toStdString()) / "Pictures";
    cli_test::writeImage(library / "harbour.png", "PNG");
    cli_test::writeImage(library / "market.png", "PNG");
    constexpr std::int64_t kTakenMs = 1'600'000'000'123;
    setModificationTime(library / "harbour.png", kTakenMs);
    setModificationTime(library / "market.png", kTakenMs);
    environment.insert(QStringLiteral("LUMORA_LIBRARY_DIR"), QString::fromStdString(library));

    // The window the command starts inherits its output; a pipe of this test's own keeps that
    // readable after the command has ended.
    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    QProcess command;
    command.setProcessEnvironment(environment);
    command.setChildProcessModifier([writeEnd = output[1]] {
        ::dup2(writeEnd, STDOUT_FILENO);
        ::dup2(writeEnd, STDERR_FILENO);
    });
    command.start(QStringLiteral(LUMORA_BINARY),
                  {QStringLiteral("lumora://share?assetIds=harbour*%1").arg(kTakenMs)});
    ::close(output[1]);
    PipeReader window(output[0]);

    ASSERT_TRUE(command.waitForFinished(60'000));
    EXPECT_EQ(command.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(command.exitCode(), 0) << window.text();
    EXPECT_TRUE(window.readUntil("Shared photos selected: 1 of 1")) << window.text();
    EXPECT_NE(window.text().find("Received assetIds: [SharedImageInfo(filename: harbour,"),
              std::string::npos)
        << window.text();

    // The window runs on by itself; the socket names its process.
    const std::optional<pid_t> pid =
        listenerOf(home.filePath(QStringLiteral("xdg_runtime_dir/lumora.socket")));
    ASSERT_TRUE(pid) << window.text();
    ::kill(*pid, SIGTERM);
    EXPECT_TRUE(window.readUntilEnd()) << window.text();
}

TEST_F(LumoraCommandTest, RefusesForeignSchemesSilently) {
    for (const char* url : {"Lumora://open?assetIds=a*1000", "http://open?assetIds=a*1000"}) {
        const CommandResult result = run({QString::fromLatin1(url)});
        EXPECT_EQ(result.exitCode, 1) << url;
        EXPECT_TRUE(result.output.isEmpty()) << result.output.toStdString();
    }
}

TEST_F(LumoraCommandTest, RefusesMalformedLinksWithTheErrorLine) {
    for (const char* url : {"lumora://open?assetids=a*1000", "lumora://open?assetIds=a*1000,b"}) {
        const CommandResult result = run({QString::fromLatin1(url)});
        EXPECT_EQ(result.exitCode, 1) << url;
        EXPECT_TRUE(result.output.contains(QStringLiteral("Invalid URL or album path missing")))
            << result.output.toStdString();
        EXPECT_FALSE(result.output.contains(QStringLiteral("Received assetIds")));
    }
}

TEST_F(LumoraCommandTest, SecondProcessHandsTheLinkToTheRunningWindow) {
    QProcess window;
    window.setProcessEnvironment(environment);
    window.setProcessChannelMode(QProcess::MergedChannels);
    window.start(QStringLiteral(LUMORA_BINARY), {});
    ASSERT_TRUE(window.waitForStarted());

    // Wait until the window answers on its socket (I/O readiness, not a timing rule).
    const QString socketName = home.filePath(QStringLiteral("xdg_runtime_dir/lumora.socket"));
    bool listening = false;
    for (int attempt = 0; attempt < 600 && !listening; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketName);
        listening = socket.waitForConnected(100);
        if (!listening) window.waitForReadyRead(100);
    }
    ASSERT_TRUE(listening) << window.readAll().toStdString();

    // A second start leaves the window its socket and ends.
    const CommandResult secondStart = run({});
    EXPECT_EQ(secondStart.exitCode, 0) << secondStart.output.toStdString();
    EXPECT_TRUE(secondStart.output.contains(QStringLiteral("Lumora is already running")))
        << secondStart.output.toStdString();

    const CommandResult accepted = run({QStringLiteral("lumora://open?assetIds=shared*5000")});
    const CommandResult refused = run({QStringLiteral("lumora://open?assetIds=broken")});

    window.terminate();
    window.waitForFinished(10'000);
    const QString windowOutput = QString::fromUtf8(window.readAll());

    EXPECT_EQ(accepted.exitCode, 0) << accepted.output.toStdString();
    EXPECT_EQ(refused.exitCode, 1) << refused.output.toStdString();
    EXPECT_TRUE(windowOutput.contains(QStringLiteral("Received assetIds: [")))
        << windowOutput.toStdString();
    EXPECT_TRUE(windowOutput.contains(QStringLiteral("filename: shared,")));
    EXPECT_FALSE(accepted.output.contains(QStringLiteral("Received assetIds")));
}

}  // namespace
