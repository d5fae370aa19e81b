// The remote configuration target runs without a network client: it hands the client none, so
// these are linked only to satisfy the references and are never reached.
#include <cstdlib>

#include "kit/network/HttpClient.h"

namespace kit::network {

bool HttpResponse::ok() const {
    std::abort();
}

HttpClient::~HttpClient() = default;

rx::Disposable HttpClient::send(HttpRequest, std::function<void(HttpResponse)>) {
    std::abort();
}

}  // namespace kit::network
