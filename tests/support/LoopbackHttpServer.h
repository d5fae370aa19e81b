// A real HTTP/1.1 server on 127.0.0.1 for tests of network code: scripted answers per path,
// every request recorded. It serves from its own thread; every public member is thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace lumora::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent: path plus query
    std::string path;    // target without the query
    std::string query;   // text after '?', empty when none
    HeaderList headers;
    std::string body;

    // First header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

struct ScriptedResponse {
    enum class Kind { respond, hang, dropConnection };

    int status = 200;
    HeaderList headers;
    std::string body;
    Kind kind = Kind::respond;

    static ScriptedResponse ok(std::string body, std::string contentType = "text/plain");
    static ScriptedResponse json(std::string body, int status = 200);
    static ScriptedResponse withStatus(int status, std::string body = {});
    // Reads the request and never answers; the connection stays open until the server stops.
    static ScriptedResponse hang();
    // Reads the request and closes the connection without a byte of answer.
    static ScriptedResponse dropConnection();
};

class LoopbackHttpServer {
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    // Listens on 127.0.0.1 at an ephemeral port and starts serving at once.
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by pathAndQuery (which should start with '/').
    std::string url(std::string_view pathAndQuery = "/") const;

    // Every request to `path` (query ignored) gets this answer.
    void respond(std::string path, ScriptedResponse response);
    // Requests to `path` get these answers in turn; the last one repeats.
    void respondInTurn(std::string path, std::vector<ScriptedResponse> responses);
    // Answers requests that no scripted path matches; checked before the default answer.
    void setHandler(Handler handler);
    // The answer when nothing else matches; initially 404 with an empty body.
    void setDefaultResponse(ScriptedResponse response);

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    void clearRequests();
    // Waits (on I/O, not on a clock rule) until at least n requests have been recorded.
    bool waitForRequests(std::size_t n,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Connections the client closed (or reset), e.g. by aborting a request.
    std::size_t clientDisconnectCount() const;
    bool waitForClientDisconnects(
        std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // A loopback port with nothing listening on it, for connection-refused cases.
    static std::uint16_t closedPort();

private:
    struct Connection;

    void serve();
    void acceptConnections();
    bool readFrom(Connection& connection);
    void handleRequests(Connection& connection);
    ScriptedResponse responseFor(const RecordedRequest& request);

    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::uint16_t port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable activity_;
    std::vector<RecordedRequest> requests_;
    std::size_t clientDisconnects_ = 0;
    std::map<std::string, std::vector<ScriptedResponse>> scripts_;
    std::map<std::string, std::size_t> scriptPositions_;
    Handler handler_;
    ScriptedResponse defaultResponse_ = ScriptedResponse::withStatus(404);

    std::vector<std::unique_ptr<Connection>> connections_;  // serving thread only
    std::thread thread_;
};

}  // namespace lumora::test
