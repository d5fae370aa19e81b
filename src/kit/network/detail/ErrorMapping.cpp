/*
 * Turns a failed Qt reply into a NetworkError in the URL error domain. networkErrorFor lets the
 * client's own timer win, then translates Qt's error code, then reports connection-level failures
 * to remote hosts as "not connected" when the machine had no path. isLoopbackHost decides which
 * hosts count as remote.
 */
#include "kit/network/detail/ErrorMapping.h"

#include <QHostAddress>

namespace kit::network::detail {

namespace {

NetworkError make(int code, const char* description) {
    return NetworkError{kUrlErrorDomain, code, description};
}

// Proxy variants map to the same codes as direct ones. Qt errors not listed give unknown, carrying
// Qt's own message when it has one.
NetworkError fromQt(const FailureContext& failure) {
    using E = QNetworkReply::NetworkError;
    switch (failure.qtError) {
        case E::TimeoutError:
        case E::ProxyTimeoutError:
            return make(url_error::timedOut, "The request timed out.");
        case E::ConnectionRefusedError:
        case E::ProxyConnectionRefusedError:
            return make(url_error::cannotConnectToHost, "Could not connect to the server.");
        case E::HostNotFoundError:
        case E::ProxyNotFoundError:
            return make(url_error::cannotFindHost,
                        "A server with the specified hostname could not be found.");
        case E::RemoteHostClosedError:
        case E::ProxyConnectionClosedError:
            return make(url_error::networkConnectionLost, "The network connection was lost.");
        case E::OperationCanceledError:
            return make(url_error::cancelled, "cancelled");
        case E::SslHandshakeFailedError:
            return make(url_error::secureConnectionFailed,
                        "An SSL error has occurred and a secure connection to the server cannot "
                        "be made.");
        case E::TemporaryNetworkFailureError:
        case E::NetworkSessionFailedError:
            return make(url_error::notConnectedToInternet,
                        "The Internet connection appears to be offline.");
        case E::TooManyRedirectsError:
            return make(url_error::httpTooManyRedirects, "too many HTTP redirects");
        case E::ProtocolUnknownError:
            return make(url_error::unsupportedUrl, "unsupported URL");
        default: {
            NetworkError error = make(url_error::unknown, "An unknown error occurred.");
            if (!failure.qtMessage.isEmpty())
                error.localizedDescription = failure.qtMessage.toStdString();
            return error;
        }
    }
}

}  // namespace

NetworkError networkErrorFor(const FailureContext& failure) {
    // Our own timer wins over whatever Qt reported for the aborted reply.
    if (failure.timedOut) return make(url_error::timedOut, "The request timed out.");
    NetworkError error = fromQt(failure);
    // Without a network path every remote failure is really "offline"; loopback still works
    // then, so its failures keep their own meaning.
    const bool connectionLevel = error.code != url_error::cancelled &&
                                 error.code != url_error::unsupportedUrl &&
                                 error.code != url_error::httpTooManyRedirects;
    if (connectionLevel && failure.remoteHost && !failure.pathSatisfied)
        return make(url_error::notConnectedToInternet,
                    "The Internet connection appears to be offline.");
    return error;
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace kit::network::detail
