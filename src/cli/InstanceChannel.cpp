#include "InstanceChannel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kAnswerTimeoutMs = 10000;
constexpr qint64 kMaxUrlBytes = 1 << 20;

// Only a process of our own user may hand us links.
bool peerIsSameUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    const int fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == getuid();
}

}  // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::socketName() {
    // The per-user runtime folder is private to the user; the temporary folder is the fallback.
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty()) return runtimeDir + QStringLiteral("/lumora.socket");
    return QDir::tempPath() + QStringLiteral("/lumora-%1.socket").arg(getuid());
}

bool InstanceChannel::listen(Handler handler) {
    handler_ = std::move(handler);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketName())) {
        // A stale socket of a crashed instance: nobody answers on it, so it can go.
        if (forward(std::string()).has_value()) return false;
        QLocalServer::removeServer(socketName());
        if (!server_->listen(socketName())) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnection);
    return true;
}

void InstanceChannel::acceptConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxUrlBytes) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine()) return;
            const QByteArray line = socket->readLine().trimmed();
            // An empty line is a liveness probe.
            const bool accepted = !line.isEmpty() && handler_ && handler_(line.toStdString());
            socket->write(accepted ? "1\n" : "0\n");
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

std::optional<bool> InstanceChannel::forward(const std::string& url) {
    QLocalSocket socket;
    socket.connectToServer(socketName());
    if (!socket.waitForConnected(kConnectTimeoutMs)) return std::nullopt;
    socket.write(QByteArray::fromStdString(url) + '\n');
    if (!socket.waitForBytesWritten(kConnectTimeoutMs)) return std::nullopt;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerTimeoutMs)) return std::nullopt;
    }
    return socket.readLine().trimmed() == "1";
}
