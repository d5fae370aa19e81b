// Lets a second `lumora` process hand its link to the Lumora window that is already running, over
// a local socket that only the same user can reach. A lock file beside the socket decides which
// process owns it, so a window that is busy never loses its socket to a second start. Main thread
// only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QLocalServer;

class InstanceChannel : public QObject {
public:
    // Handles one forwarded link and answers whether it was accepted.
    using Handler = std::function<bool(const std::string& url)>;

    enum class Answer {
        accepted,
        refused,
        noWindow,   // nobody listens on the socket
        noAnswer,   // a window took the link but never answered
        untrusted,  // the socket, its folder or the process behind it is not this user's
    };

    enum class Claim { owned, heldByAnother, failed };

    // The longest link the channel carries: ten thousand descriptors of long, fully
    // percent-encoded names fit.
    static constexpr qint64 kMaxLinkBytes = 16 << 20;

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Takes the lock beside the socket; held until this object goes. `error` says why it failed.
    Claim claim(std::string* error = nullptr);

    // Claims the socket unless already done, then starts answering forwarded links; false when
    // another process owns the socket or it cannot be served.
    bool listen(Handler handler, std::string* error = nullptr);

    // Stops answering and removes the socket; the lock is held until this object goes.
    void close();

    // Sends a link to the running window, once the socket and the process listening on it are
    // known to be this user's.
    static Answer forward(const std::string& url);

    // Forwards the link; when no window runs, starts one (this executable without arguments)
    // and forwards the link to it once it listens.
    static Answer handOver(const std::string& url);

    // Waits until the window that owns the socket answers a liveness probe; false when it ends
    // or does not listen in time.
    static bool awaitOwner();

    static QString socketName();

    // Why the socket's folder or file cannot be trusted, or none when it can (or is not there).
    static std::optional<std::string> unsafeLocation();

    // What a failed hand-off tells the user.
    static std::string describe(Answer answer);

private:
    void acceptConnection();

    QLocalServer* server_ = nullptr;
    Handler handler_;
    int lockFd_ = -1;
};
