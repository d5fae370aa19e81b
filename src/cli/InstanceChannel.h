// Lets a second `lumora URL` process hand its link to the Lumora window that is already running,
// over a local socket that only the same user can reach. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLocalServer;

class InstanceChannel : public QObject {
public:
    // Handles one forwarded link and answers whether it was accepted.
    using Handler = std::function<bool(const std::string& url)>;

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Starts answering forwarded links; false when the socket cannot be served.
    bool listen(Handler handler);

    // Sends a link to the running instance: its answer, or none when no instance answers.
    static std::optional<bool> forward(const std::string& url);

    static QString socketName();

private:
    void acceptConnection();

    QLocalServer* server_ = nullptr;
    Handler handler_;
};
