// Turns Qt's description of a failed reply into the NetworkError callers inspect.
#pragma once

#include <QNetworkReply>
#include <QString>

#include "kit/network/NetworkError.h"

namespace kit::network::detail {

struct FailureContext {
    QNetworkReply::NetworkError qtError = QNetworkReply::NoError;
    bool timedOut = false;      // our own timer fired
    bool remoteHost = true;     // not a loopback address or "localhost"
    bool pathSatisfied = true;  // the machine had a usable network path
    QString qtMessage;
};

NetworkError networkErrorFor(const FailureContext& failure);

// Loopback addresses and "localhost" are reachable without any network.
bool isLoopbackHost(const QString& host);

}  // namespace kit::network::detail
