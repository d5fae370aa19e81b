// HTTP requests on a network thread of their own. Thread-safe: send() may be called from any
// thread; completions run on the client's network thread and must not block it for long.
// Needs a QCoreApplication (or QApplication) to exist, as Qt's networking does.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/network/NetworkError.h"
#include "rx/Disposable.h"

namespace kit::network {

class PathSource;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;
    // For the whole exchange, from sending to the last byte of the answer.
    std::chrono::milliseconds timeout{30000};
};

struct HttpResponse {
    int status = 0;  // 0 when no answer arrived
    HttpHeaders headers;
    std::string body;
    std::optional<NetworkError> error;  // transport failures only; an HTTP 500 is an answer

    // No error and a 2xx status.
    bool ok() const;
    // First header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

class HttpClient {
public:
    struct Options {
        std::string userAgent = "Lumora/0.1";
        // Consulted when a request to a remote host fails, to report "not connected" as such.
        // Null: the machine's own (netlink) source.
        std::shared_ptr<PathSource> pathSource;
    };

    static std::shared_ptr<HttpClient> create(std::string userAgent = "Lumora/0.1");
    static std::shared_ptr<HttpClient> create(Options options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request; completion runs once on the network thread with the answer or the
    // error. Disposing aborts the request; once dispose() returns the completion is not running
    // and will not run (unless dispose() is called from inside that very completion).
    // A request still running when the client is destroyed is dropped without a completion.
    rx::Disposable send(HttpRequest request, std::function<void(HttpResponse)> completion);

    const std::string& userAgent() const;

private:
    struct Impl;
    explicit HttpClient(Options options);
    std::shared_ptr<Impl> impl_;
};

}  // namespace kit::network
