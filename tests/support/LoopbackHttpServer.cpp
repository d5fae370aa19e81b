/*
 * Serves HTTP/1.1 on loopback from one background thread that polls an eventfd, the listening
 * socket and every accepted connection, all non-blocking. Bytes are buffered per connection until
 * a full head and Content-Length body have arrived. Each parsed request is answered from a
 * per-path script, then the handler, then the default answer, and is recorded under the mutex so
 * test threads can wait on the condition variable. Answers are queued in the connection's output
 * buffer and sent as the socket takes them. The destructor signals the eventfd, joins the thread
 * and only then closes descriptors.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace lumora::test {

namespace {

// The four-iterator std::equal also compares lengths, so "Content-Length" never matches
// "Content-Len". The cast to unsigned char keeps tolower defined for bytes above 127.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Strips spaces and tabs from both ends, and carriage returns from the end only; " 12\r" becomes
// "12".
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Any code not listed, e.g. 418, gets the word "Status", so the status line always has a reason
// phrase.
const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// handleRequests uses this for two choices: whether to append the body and whether to add
// Content-Length.
bool hasBody(int status, const std::string& method) {
    return method != "HEAD" && status != 204 && status != 304 && !(status >= 100 && status < 200);
}

// Must run right after the failing call, before anything else can change errno.
void throwErrno(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

// Scans in received order, so with repeated headers the first one wins.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    return std::nullopt;
}

ScriptedResponse ScriptedResponse::ok(std::string body, std::string contentType) {
    ScriptedResponse response;
    response.body = std::move(body);
    response.headers.emplace_back("Content-Type", std::move(contentType));
    return response;
}

// Builds on ok and then overwrites the status, so json("{}", 201) answers 201 with
// application/json.
ScriptedResponse ScriptedResponse::json(std::string body, int status) {
    ScriptedResponse response = ok(std::move(body), "application/json");
    response.status = status;
    return response;
}

// Adds no headers at all, not even Content-Type.
ScriptedResponse ScriptedResponse::withStatus(int status, std::string body) {
    ScriptedResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

ScriptedResponse ScriptedResponse::hang() {
    ScriptedResponse response;
    response.kind = Kind::hang;
    return response;
}

ScriptedResponse ScriptedResponse::dropConnection() {
    ScriptedResponse response;
    response.kind = Kind::dropConnection;
    return response;
}

// Owned by the serving thread. input holds bytes not yet parsed into a request, and output holds
// bytes that send has not yet taken. closed marks the socket for closing at the end of the pass,
// after which fd becomes -1 and the entry is erased.
struct LoopbackHttpServer::Connection {
    int fd = -1;
    std::string input;
    std::string output;
    bool hanging = false;  // a scripted hang: ignore everything that follows
    bool closeAfterWrite = false;
    bool closed = false;
};

// Port 0 lets the kernel pick a free port, which getsockname reads back. The non-blocking flag
// lets the accept4 loop end on EAGAIN instead of stalling serve().
LoopbackHttpServer::LoopbackHttpServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throwErrno("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throwErrno("bind");
    if (::listen(listenFd_, 64) != 0) throwErrno("listen");
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throwErrno("eventfd");
    // The thread starts last, so serve() finds both descriptors open. It captures this, which is
    // why copying is deleted.
    thread_ = std::thread([this] { serve(); });
}

// Writing to the eventfd makes it readable, and serve() checks that first and returns. Only after
// join may this thread touch connections_. Connections closed here are not counted as client
// disconnects.
LoopbackHttpServer::~LoopbackHttpServer() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
    thread_.join();
    for (auto& connection : connections_) {
        if (connection->fd >= 0) ::close(connection->fd);
    }
    ::close(wakeFd_);
    ::close(listenFd_);
}

std::string LoopbackHttpServer::url(std::string_view pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
}

void LoopbackHttpServer::respond(std::string path, ScriptedResponse response) {
    respondInTurn(std::move(path), {std::move(response)});
}

void LoopbackHttpServer::respondInTurn(std::string path, std::vector<ScriptedResponse> responses) {
    // responseFor indexes the list without a size check, so an empty list is refused here.
    if (responses.empty()) throw std::invalid_argument("respondInTurn needs at least one answer");
    std::lock_guard lock(mutex_);
    // Scripting a path again replaces its list and restarts it at the first answer. This line must
    // come before the move below, which empties path.
    scriptPositions_[path] = 0;
    scripts_[std::move(path)] = std::move(responses);
}

void LoopbackHttpServer::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void LoopbackHttpServer::setDefaultResponse(ScriptedResponse response) {
    std::lock_guard lock(mutex_);
    defaultResponse_ = std::move(response);
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackHttpServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void LoopbackHttpServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// The predicate is rechecked on every notify from the serving thread. The result is false if the
// timeout passes with fewer than n requests recorded since the last clearRequests.
bool LoopbackHttpServer::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return activity_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

std::size_t LoopbackHttpServer::clientDisconnectCount() const {
    std::lock_guard lock(mutex_);
    return clientDisconnects_;
}

bool LoopbackHttpServer::waitForClientDisconnects(std::size_t n,
                                                  std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return activity_.wait_for(lock, timeout, [&] { return clientDisconnects_ >= n; });
}

std::uint16_t LoopbackHttpServer::closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throwErrno("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throwErrno("bind");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Bound but never listening: nothing accepts on this port until the kernel hands it out
    // again, which it does not do for a while after close.
    ::close(fd);
    return ntohs(address.sin_port);
}

// Lookup uses the path without the query. The position stops at the last entry, so a script [A, B]
// answers A, B, B, B.
ScriptedResponse LoopbackHttpServer::responseFor(const RecordedRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        const auto script = scripts_.find(request.path);
        if (script != scripts_.end()) {
            std::size_t& position = scriptPositions_[request.path];
            const ScriptedResponse& response = script->second[position];
            if (position + 1 < script->second.size()) ++position;
            return response;
        }
        // The handler is copied under the lock, so a concurrent setHandler cannot destroy the one
        // being run.
        handler = handler_;
        if (!handler) return defaultResponse_;
    }
    // The handler runs unlocked so that it may call back into the server.
    return handler(request);
}

// The pollfd list is rebuilt each pass in a fixed layout: index 0 is the eventfd, index 1 is the
// listener, and index i is connections_[i-2]. POLLOUT is requested only while output is pending,
// so poll with no timeout does not spin.
void LoopbackHttpServer::serve() {
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({wakeFd_, POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        for (const auto& connection : connections_) {
            short events = POLLIN;
            if (!connection->output.empty()) events |= POLLOUT;
            fds.push_back({connection->fd, events, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any event on the eventfd ends serving at once, even with output still queued.
        if (fds[0].revents != 0) return;
        // Accepted connections are appended past the end of this pass's pollfd list, so the loop
        // below skips them until the next pass and the index mapping stays valid.
        if (fds[1].revents & POLLIN) acceptConnections();

        for (std::size_t i = 2; i < fds.size(); ++i) {
            Connection& connection = *connections_[i - 2];
            // POLLHUP and POLLERR also go through readFrom, where recv reports end of stream or an
            // error and the connection is closed.
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                // Counted for hanging connections too, so a test can see a client abort a request
                // that never got an answer.
                if (!readFrom(connection)) {
                    connection.closed = true;
                    {
                        std::lock_guard lock(mutex_);
                        ++clientDisconnects_;
                    }
                    activity_.notify_all();
                } else if (!connection.hanging) {
                    handleRequests(connection);
                }
            }
            // Tries to send without waiting for POLLOUT. A partial send drops only the sent
            // prefix. On EAGAIN the rest waits for the next pass, which then asks for POLLOUT.
            // MSG_NOSIGNAL avoids SIGPIPE if the peer is gone.
            if (!connection.closed && !connection.output.empty()) {
                const ssize_t sent = ::send(connection.fd, connection.output.data(),
                                            connection.output.size(), MSG_NOSIGNAL);
                if (sent > 0) {
                    connection.output.erase(0, static_cast<std::size_t>(sent));
                } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    connection.closed = true;
                }
            }
            // Set by a 400, by dropConnection and by a client's Connection: close. The socket
            // closes only once earlier queued answers have drained.
            if (!connection.closed && connection.closeAfterWrite && connection.output.empty()) {
                connection.closed = true;
            }
            if (connection.closed && connection.fd >= 0) {
                ::close(connection.fd);
                connection.fd = -1;
            }
        }
        // Erasing after the loop keeps the i-2 indexing valid throughout the pass.
        std::erase_if(connections_, [](const auto& connection) { return connection->fd < 0; });
    }
}

void LoopbackHttpServer::acceptConnections() {
    for (;;) {
        // Drains every pending connection. Any failure, EAGAIN included, ends the loop.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connections_.push_back(std::move(connection));
    }
}

// Reads until the socket would block. A hanging connection discards its bytes so input does not
// grow. Returns false on end of stream or a hard error, and true while the socket is still open.
bool LoopbackHttpServer::readFrom(Connection& connection) {
    char buffer[16384];
    for (;;) {
        const ssize_t received = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (received > 0) {
            if (!connection.hanging)
                connection.input.append(buffer, static_cast<std::size_t>(received));
            continue;
        }
        if (received == 0) return false;
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

void LoopbackHttpServer::handleRequests(Connection& connection) {
    // Loops so that pipelined requests already in input are answered in order. It stops once the
    // connection hangs or is due to close, or when the head or body is incomplete.
    while (!connection.hanging && !connection.closeAfterWrite) {
        const std::size_t headerEnd = connection.input.find("\r\n\r\n");
        if (headerEnd == std::string::npos) return;

        RecordedRequest request;
        std::string_view head(connection.input.data(), headerEnd);
        const std::size_t lineEnd = head.find("\r\n");
        std::string_view requestLine = head.substr(0, lineEnd);
        const std::size_t firstSpace = requestLine.find(' ');
        const std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
        // A request line with fewer than two spaces gets a 400. closeAfterWrite then stops any
        // further parsing of this connection.
        if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos) {
            connection.output += "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
            connection.closeAfterWrite = true;
            return;
        }
        request.method = std::string(requestLine.substr(0, firstSpace));
        request.target =
            std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
        // "/a?b=1&c" gives path "/a" and query "b=1&c". Without '?', substr with npos keeps the
        // whole target.
        const std::size_t question = request.target.find('?');
        request.path = request.target.substr(0, question);
        if (question != std::string::npos) request.query = request.target.substr(question + 1);

        std::size_t contentLength = 0;
        bool clientWantsClose = false;
        std::string_view rest =
            lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
        while (!rest.empty()) {
            const std::size_t end = rest.find("\r\n");
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
            const std::size_t colon = line.find(':');
            // Lines without a colon are skipped and not recorded.
            if (colon == std::string_view::npos) continue;
            std::string name(trim(line.substr(0, colon)));
            std::string value(trim(line.substr(colon + 1)));
            // Body length comes only from this header; a repeated header overrides the earlier
            // value, and without it the body is empty.
            if (equalsIgnoringCase(name, "Content-Length")) contentLength = std::stoul(value);
            if (equalsIgnoringCase(name, "Connection") && equalsIgnoringCase(value, "close"))
                clientWantsClose = true;
            request.headers.emplace_back(std::move(name), std::move(value));
        }

        const std::size_t bodyStart = headerEnd + 4;
        // On an incomplete body, input is left untouched and the head is parsed again after the
        // next read. A 100-byte head plus Content-Length 50 waits until input holds 154 bytes.
        if (connection.input.size() < bodyStart + contentLength) return;
        request.body = connection.input.substr(bodyStart, contentLength);
        // Consumes exactly this request, so a pipelined next one starts at the front.
        connection.input.erase(0, bodyStart + contentLength);

        // Decide the answer before publishing the request, so that a test woken by
        // waitForRequests can rely on the script it set having been consulted.
        ScriptedResponse response = responseFor(request);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        activity_.notify_all();

        // For hang, clearing input and setting hanging stops the loop, and later bytes are
        // discarded. For dropConnection, no output is queued, so serve() closes the socket once
        // earlier answers are sent.
        switch (response.kind) {
            case ScriptedResponse::Kind::hang:
                connection.hanging = true;
                connection.input.clear();
                return;
            case ScriptedResponse::Kind::dropConnection:
                connection.closeAfterWrite = true;
                return;
            case ScriptedResponse::Kind::respond:
                break;
        }

        std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                          reasonPhrase(response.status) + "\r\n";
        bool hasLength = false;
        for (const auto& [name, value] : response.headers) {
            if (equalsIgnoringCase(name, "Content-Length")) hasLength = true;
            out += name + ": " + value + "\r\n";
        }
        const bool withBody = hasBody(response.status, request.method);
        // Added unless scripted. A HEAD request gets the length the body would have but no body,
        // and 204, 304 and 1xx answers to other methods get neither. Body "hi" on GET gives
        // "Content-Length: 2".
        if (!hasLength && (withBody || request.method == "HEAD"))
            out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        // Keep-alive unless the client asked to close. In that case close is echoed and the socket
        // shuts after this answer is written.
        out += clientWantsClose ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        out += "\r\n";
        if (withBody) out += response.body;
        connection.output += out;
        if (clientWantsClose) connection.closeAfterWrite = true;
    }
}

}  // namespace lumora::test
