#include "InstanceChannel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Millisecond timeouts for Qt's blocking waits; a starting window is polled every 100 ms up to the
// 30 second limit.
constexpr int kConnectTimeoutMs = 1000;
// A window may be busy (a large library, a slow disk) before its event loop reads the link.
constexpr int kAnswerTimeoutMs = 60000;
// A window started for a link may take a while to load its library and maps.
constexpr std::chrono::seconds kWindowStartTimeout{30};
constexpr std::chrono::milliseconds kWindowPollInterval{100};

// This variable decides both where the socket lives and how strict the folder check is.
bool usesRuntimeDir() {
    return !qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty();
}

QString socketFolder() {
    return QFileInfo(InstanceChannel::socketName()).path();
}

std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// SO_PEERCRED gives the uid of the process at the other end of a Unix socket; an invalid
// descriptor or a failed call yields none, which never equals getuid.
std::optional<uid_t> peerUid(qintptr descriptor) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    const int fd = static_cast<int>(descriptor);
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

// Only a process of our own user may hand us links, or be handed ours.
bool peerIsSameUser(const QLocalSocket& socket) {
    return peerUid(socket.socketDescriptor()) == getuid();
}

// Signal 0 only probes; ESRCH means no such process, while success or EPERM counts as still
// running.
bool processHasEnded(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() {
    // The socket goes while the lock is still held, so no new owner sees it vanish.
    close();
    // Closing the descriptor releases the flock, so the next instance can claim.
    if (lockFd_ >= 0) ::close(lockFd_);
}

void InstanceChannel::close() {
    // Nulling the pointer makes the destructor's second close a no-op after an earlier one.
    delete server_;
    server_ = nullptr;
}

QString InstanceChannel::socketName() {
    // The per-user runtime folder is private to the user; a private folder in the temporary
    // folder is the fallback.
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The fallback names the uid, as /tmp/lumora-1000/lumora.socket for uid 1000 when the
    // temporary folder is /tmp.
    if (!runtimeDir.isEmpty()) return runtimeDir + QStringLiteral("/lumora.socket");
    return QDir::tempPath() + QStringLiteral("/lumora-%1/lumora.socket").arg(getuid());
}

// A reason when the folder or socket cannot be trusted; none when both pass or the folder does not
// exist yet. lstat does not follow links, so a symlink standing in for the folder fails the folder
// check.
std::optional<std::string> InstanceChannel::unsafeLocation() {
    const QString folder = socketFolder();
    struct stat info {};
    if (::lstat(local(folder).c_str(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return local(folder) + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) return local(folder) + " is not a folder";
    if (info.st_uid != getuid()) return local(folder) + " belongs to another user";
    // Anyone may create files in the shared temporary folder: our folder there must be closed.
    const mode_t open = usesRuntimeDir() ? (S_IWGRP | S_IWOTH) : (S_IRWXG | S_IRWXO);
    if ((info.st_mode & open) != 0) return local(folder) + " is open to other users";

    const QString socket = socketName();
    // A missing socket passes; an existing entry must be a socket of this user.
    if (::lstat(local(socket).c_str(), &info) == 0 &&
        (!S_ISSOCK(info.st_mode) || info.st_uid != getuid())) {
        return local(socket) + " is not a socket of this user";
    }
    return std::nullopt;
}

InstanceChannel::Claim InstanceChannel::claim(std::string* error) {
    // A second claim keeps the lock already held.
    if (lockFd_ >= 0) return Claim::owned;
    const auto fail = [error](std::string reason) {
        if (error) *error = std::move(reason);
        return Claim::failed;
    };
    // Only the fallback folder is created here, with mode 0700; an existing one is left to
    // unsafeLocation.
    if (!usesRuntimeDir() && ::mkdir(local(socketFolder()).c_str(), 0700) != 0 && errno != EEXIST) {
        return fail(local(socketFolder()) + ": " + std::strerror(errno));
    }
    if (auto reason = unsafeLocation()) return fail(*reason);

    const std::string lockPath = local(socketName() + QStringLiteral(".lock"));
    // O_NOFOLLOW refuses a symlink in place of the lock, and fstat checks the file actually
    // opened.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(lockPath + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
        ::close(fd);
        return fail(lockPath + " is not a lock file of this user");
    }
    // LOCK_NB turns a held lock into EWOULDBLOCK at once, reported as heldByAnother with no error
    // text; errno is saved before close can change it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        ::close(fd);
        if (reason == EWOULDBLOCK) return Claim::heldByAnother;
        return fail(lockPath + ": " + std::strerror(reason));
    }
    // The descriptor stays open until the destructor, and the lock lasts as long as it does.
    lockFd_ = fd;
    return Claim::owned;
}

bool InstanceChannel::listen(Handler handler, std::string* error) {
    if (claim(error) != Claim::owned) {
        // heldByAnother leaves the error empty, so a message is supplied here; other failures keep
        // their own.
        if (error && error->empty()) *error = "another Lumora window owns " + local(socketName());
        return false;
    }
    handler_ = std::move(handler);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // With the lock held, a socket already there is a crashed window's.
    QLocalServer::removeServer(socketName());
    if (!server_->listen(socketName())) {
        if (error) *error = server_->errorString().toStdString();
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnection);
    return true;
}

void InstanceChannel::acceptConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Each socket deletes itself once disconnected, whether aborted or answered.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // More than kMaxLinkBytes waiting unread aborts the connection before any line is
            // read.
            if (socket->bytesAvailable() > kMaxLinkBytes) {
                socket->abort();
                return;
            }
            // Without a full line this waits for the next readyRead; only the first line is
            // answered before disconnecting.
            if (!socket->canReadLine()) return;
            const QByteArray line = socket->readLine().trimmed();
            // An empty line is a liveness probe.
            const bool accepted = !line.isEmpty() && handler_ && handler_(line.toStdString());
            // "1" only when the handler accepted a non-empty line, so an empty probe always gets
            // "0".
            socket->write(accepted ? "1\n" : "0\n");
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

InstanceChannel::Answer InstanceChannel::forward(const std::string& url) {
    // Checked before connecting, so a link is never sent through a location that fails the checks.
    if (unsafeLocation()) return Answer::untrusted;
    QLocalSocket socket;
    socket.connectToServer(socketName());
    if (!socket.waitForConnected(kConnectTimeoutMs)) return Answer::noWindow;
    // Checked on the connected socket: whoever listens there now is who reads the link.
    if (!peerIsSameUser(socket)) {
        socket.abort();
        return Answer::untrusted;
    }
    socket.write(QByteArray::fromStdString(url) + '\n');
    // A window that connected but stalls past the timeout gives noAnswer rather than noWindow, so
    // handOver starts no second window for it.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kAnswerTimeoutMs)) return Answer::noAnswer;
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerTimeoutMs)) return Answer::noAnswer;
    }
    return socket.readLine().trimmed() == "1" ? Answer::accepted : Answer::refused;
}

InstanceChannel::Answer InstanceChannel::handOver(const std::string& url) {
    Answer answer = forward(url);
    if (answer != Answer::noWindow) return answer;

    std::error_code ec;
    // /proc/self/exe names this executable on Linux; the copy starts with no arguments, and the
    // link reaches it later through forward.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    qint64 pid = 0;
    if (ec ||
        !QProcess::startDetached(QString::fromStdString(self.string()), {}, QString(), &pid)) {
        return Answer::noWindow;
    }
    const auto deadline = std::chrono::steady_clock::now() + kWindowStartTimeout;
    for (;;) {
        // Looked at before forwarding: a window that ended either failed or waited for the
        // one owning the socket to listen, so one more try tells.
        const bool ended = processHasEnded(pid);
        answer = forward(url);
        // Stops on any answer other than noWindow, after the started process ended, or at the
        // deadline; otherwise waits 100 ms and tries again.
        if (answer != Answer::noWindow || ended || std::chrono::steady_clock::now() >= deadline) {
            return answer;
        }
        std::this_thread::sleep_for(kWindowPollInterval);
    }
}

bool InstanceChannel::awaitOwner() {
    const auto deadline = std::chrono::steady_clock::now() + kWindowStartTimeout;
    for (;;) {
        const Answer answer = forward(std::string());
        // Refused also proves an owner is listening, since the empty probe is always answered "0".
        if (answer == Answer::accepted || answer == Answer::refused) return true;
        // An untrusted location ends the wait at once instead of polling until the deadline.
        if (answer == Answer::untrusted || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kWindowPollInterval);
    }
}

std::string InstanceChannel::describe(Answer answer) {
    switch (answer) {
        case Answer::accepted:
            return "took the link";
        case Answer::refused:
            return "refused the link";
        case Answer::noWindow:
            return "did not answer; is a display available?";
        case Answer::noAnswer:
            return "took the link but did not answer";
        case Answer::untrusted:
            // Runs the location check again to name the reason; when it now passes, the untrusted
            // answer came from the peer uid check.
            if (auto reason = unsafeLocation()) return "cannot be reached safely: " + *reason;
            return "cannot be reached safely: the process at " + local(socketName()) +
                   " belongs to another user";
    }
    return {};
}
