/*
 * Checks how Qt network failures become URL error values. Each failure context maps to a code in
 * the NSURLErrorDomain domain with a non-empty description. Unknown failures keep Qt's own
 * message. A helper recognises loopback host names.
 */
#include <gtest/gtest.h>

#include "kit/network/detail/ErrorMapping.h"

namespace kit::network::detail {
namespace {

TEST(ErrorMapping, QtFailuresBecomeUrlErrorCodes) {
    using E = QNetworkReply::NetworkError;
    struct Case {
        const char* name;
        FailureContext failure;
        int code;
    };
    // The case names show what each context holds, in order: the Qt error, whether the client's
    // own timer cancelled the request, whether the host is remote, and whether a network path is
    // up, then Qt's message. For example, a Qt cancel gives -999, but with the own-timer flag set
    // it counts as a timeout, -1001. With no network path, remote connection failures become
    // -1009.
    const Case cases[] = {
        {"own timer fired", {E::OperationCanceledError, true, true, true, {}}, -1001},
        {"socket timeout", {E::TimeoutError, false, true, true, {}}, -1001},
        {"refused", {E::ConnectionRefusedError, false, true, true, {}}, -1004},
        {"no such host", {E::HostNotFoundError, false, true, true, {}}, -1003},
        {"closed mid-way", {E::RemoteHostClosedError, false, true, true, {}}, -1005},
        {"cancelled", {E::OperationCanceledError, false, true, true, {}}, -999},
        {"tls", {E::SslHandshakeFailedError, false, true, true, {}}, -1200},
        {"qt says offline", {E::TemporaryNetworkFailureError, false, true, true, {}}, -1009},
        {"redirect loop", {E::TooManyRedirectsError, false, true, true, {}}, -1007},
        {"bad scheme", {E::ProtocolUnknownError, false, true, true, {}}, -1002},
        {"anything else", {E::ProtocolFailure, false, true, true, {}}, -1},
        // Without a path, remote connection failures are "offline" whatever Qt says...
        {"offline, no host", {E::HostNotFoundError, false, true, false, {}}, -1009},
        {"offline, refused", {E::ConnectionRefusedError, false, true, false, {}}, -1009},
        {"offline, timeout", {E::TimeoutError, false, true, false, {}}, -1009},
        // ...but loopback needs no network, and caller decisions stay what they are.
        {"offline, loopback refused", {E::ConnectionRefusedError, false, false, false, {}}, -1004},
        {"offline, cancelled", {E::OperationCanceledError, false, true, false, {}}, -999},
        {"offline, own timer", {E::OperationCanceledError, true, true, false, {}}, -1001},
    };
    // SCOPED_TRACE tags any failure with the case name, since the table rows otherwise look alike.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = networkErrorFor(c.failure);
        EXPECT_EQ(error.domain, "NSURLErrorDomain");
        EXPECT_EQ(error.code, c.code);
        EXPECT_FALSE(error.localizedDescription.empty());
    }
}

TEST(ErrorMapping, UnknownFailuresKeepQtsDescription) {
    FailureContext failure;
    failure.qtError = QNetworkReply::ProtocolFailure;
    // ProtocolFailure falls into the catch-all -1 row, and there the Qt message in the context
    // becomes the description.
    failure.qtMessage = QStringLiteral("Garbled answer");
    EXPECT_EQ(networkErrorFor(failure).localizedDescription, "Garbled answer");
}

TEST(ErrorMapping, LoopbackHosts) {
    // Any 127.x.x.x address counts as loopback, as do ::1 and localhost in any letter case. A
    // private address, a public name and an empty string do not.
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("127.3.2.1")));
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("::1")));
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("LocalHost")));
    EXPECT_FALSE(isLoopbackHost(QStringLiteral("10.0.0.1")));
    EXPECT_FALSE(isLoopbackHost(QStringLiteral("tile.openstreetmap.org")));
    EXPECT_FALSE(isLoopbackHost(QString()));
}

}  // namespace
}  // namespace kit::network::detail
