/*
 * Serves remote configuration values from one JSON object, which a fetch replaces whole and which
 * a cache file restores at construction. fetchAndActivate skips the network while the last fetch
 * is younger than the minimum interval. Otherwise it sends a request, and received parses, stores
 * and caches the answer under the mutex. Every completion, early errors included, is posted to a
 * serial queue, so none runs inside the calling method or on the network thread. The typed getters
 * convert leniently between strings, numbers and booleans.
 */
#include "kit/services/RemoteConfigClient.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "kit/network/HttpClient.h"
#include "kit/services/XdgDirs.h"
#include "kit/services/detail/Files.h"
#include "kit/text/Numbers.h"
#include "rx/SerialQueue.h"

namespace kit::services {

using Json = nlohmann::json;
using Status = RemoteConfigFetchAndActivateStatus;

// The return after the switch covers a value outside the three enumerators.
std::string toString(RemoteConfigFetchAndActivateStatus status) {
    switch (status) {
        case Status::successFetchedFromRemote:
            return "successFetchedFromRemote";
        case Status::successUsingPreFetchedData:
            return "successUsingPreFetchedData";
        case Status::error:
            return "error";
    }
    return "error";
}

// url, cacheFile, http, now and queue are set once by the constructor and then read without the
// lock; the mutex guards settings, values and lastFetch.
struct RemoteConfigClient::State : std::enable_shared_from_this<State> {
    std::string url;
    std::filesystem::path cacheFile;
    std::shared_ptr<kit::network::HttpClient> http;
    Clock now;
    std::shared_ptr<rx::SerialQueue> queue;

    mutable std::mutex mutex;
    RemoteConfigSettings settings;
    Json values = Json::object();
    std::optional<std::chrono::system_clock::time_point> lastFetch;

    // Runs in the constructor, before another thread can reach the state, so it takes no lock; a
    // cache without a usable values object leaves values empty and lastFetch unset, so the first
    // fetch is not throttled.
    void loadCache() {
        const auto read = detail::readFile(cacheFile);
        if (read.status != detail::ReadStatus::ok) return;
        const auto parsed = Json::parse(read.bytes, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("values") ||
            !parsed["values"].is_object())
            return;  // a cache only; the next fetch replaces it
        values = parsed["values"];
        if (parsed.contains("fetchedAt") && parsed["fetchedAt"].is_number_integer()) {
            // The clock ticks in nanoseconds: not every count of milliseconds is a time on it.
            using std::chrono::milliseconds;
            constexpr auto kEarliest = std::chrono::duration_cast<milliseconds>(
                std::chrono::system_clock::duration::min());
            constexpr auto kLatest = std::chrono::duration_cast<milliseconds>(
                std::chrono::system_clock::duration::max());
            const milliseconds fetchedAt(parsed["fetchedAt"].get<std::int64_t>());
            // Example: a stored count of 10^16 ms lies beyond the nanosecond clock's span of about
            // 292 years on either side of the epoch, so lastFetch stays unset.
            if (fetchedAt >= kEarliest && fetchedAt <= kLatest) {
                lastFetch = std::chrono::system_clock::time_point(fetchedAt);
            }
        }
    }

    // Called with the mutex held, so readers of values wait while the file is written; a failed
    // write is only logged, and the values in memory stay current.
    void saveCache() const {
        Json document = {{"values", values}};
        if (lastFetch) {
            document["fetchedAt"] =
                std::chrono::duration_cast<std::chrono::milliseconds>(lastFetch->time_since_epoch())
                    .count();
        }
        detail::ensureDirectory(cacheFile.parent_path(), 0700);
        std::string error;
        if (!detail::writeFileAtomically(
                cacheFile, document.dump(2, ' ', false, Json::error_handler_t::replace), 0600,
                &error))
            std::cerr << "Remote configuration cache could not be saved: " << error << '\n';
    }

    void complete(Completion completion, Status status, std::optional<RemoteConfigError> error) {
        if (!completion) return;
        // The completion runs later on the serial queue, in posting order; a null completion is
        // dropped before anything is queued.
        queue->schedule([completion = std::move(completion), status, error = std::move(error)] {
            completion(status, error);
        });
    }

    // Network thread: takes the answer, then hands the result to the queue.
    void received(const kit::network::HttpResponse& response, Completion completion) {
        // A transport failure, a non-2xx status and a body that is not a JSON object all leave
        // values, lastFetch and the cache as they were, so the next call is not throttled.
        if (response.error) {
            complete(std::move(completion), Status::error,
                     RemoteConfigError{response.error->localizedDescription});
            return;
        }
        if (!response.ok()) {
            complete(std::move(completion), Status::error,
                     RemoteConfigError{"The configuration server answered with status " +
                                       std::to_string(response.status) + "."});
            return;
        }
        auto parsed = Json::parse(response.body, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            complete(std::move(completion), Status::error,
                     RemoteConfigError{"The remote configuration is not a JSON object."});
            return;
        }
        {
            std::lock_guard lock(mutex);
            // The answer replaces values whole, so a key the new object lacks no longer resolves
            // even if the cache had it; the cache is written before the completion is queued.
            values = std::move(parsed);
            lastFetch = now();
            saveCache();
        }
        complete(std::move(completion), Status::successFetchedFromRemote, std::nullopt);
    }

    std::optional<Json> value(const std::string& key) const {
        std::lock_guard lock(mutex);
        const auto it = values.find(key);
        // A key present with JSON null counts as absent for every getter.
        if (it == values.end() || it->is_null()) return std::nullopt;
        return *it;
    }
};

RemoteConfigClient::RemoteConfigClient(std::string url, std::filesystem::path cacheFile,
                                       std::shared_ptr<kit::network::HttpClient> http, Clock now)
    : state_(std::make_shared<State>()) {
    state_->url = std::move(url);
    // An empty cacheFile falls back to defaultCachePath() and a null clock to the system clock, so
    // now is always callable.
    state_->cacheFile = cacheFile.empty() ? defaultCachePath() : std::move(cacheFile);
    state_->http = std::move(http);
    state_->now = now ? std::move(now) : Clock(&std::chrono::system_clock::now);
    state_->queue = std::make_shared<rx::SerialQueue>("RemoteConfig");
    state_->loadCache();
}

RemoteConfigClient::~RemoteConfigClient() = default;

std::filesystem::path RemoteConfigClient::defaultCachePath() {
    return appCacheDir() / "remote-config.json";
}

void RemoteConfigClient::setConfigSettings(RemoteConfigSettings settings) {
    std::lock_guard lock(state_->mutex);
    state_->settings = settings;
}

RemoteConfigSettings RemoteConfigClient::configSettings() const {
    std::lock_guard lock(state_->mutex);
    return state_->settings;
}

void RemoteConfigClient::fetchAndActivate(Completion completion) {
    // Without a URL the call fails before the throttle check, so no cached values are reported as
    // pre-fetched then.
    if (state_->url.empty()) {
        state_->complete(std::move(completion), Status::error,
                         RemoteConfigError{"No remote configuration address is set", true});
        return;
    }
    RemoteConfigSettings settings;
    {
        std::lock_guard lock(state_->mutex);
        // Copied under the lock, so a setConfigSettings during the request does not change its
        // timeout.
        settings = state_->settings;
        if (state_->lastFetch) {
            const auto now = state_->now();
            // A clock that went backwards must not hold the cached values forever. Compared
            // without subtracting the cached time, which may lie at either end of the clock.
            if (*state_->lastFetch <= now &&
                *state_->lastFetch > now - settings.minimumFetchInterval) {
                // Example: with a 12-hour interval, a fetch 1 hour ago completes here; one 13
                // hours ago, or stamped later than now, goes to the network.
                state_->complete(std::move(completion), Status::successUsingPreFetchedData,
                                 std::nullopt);
                return;
            }
        }
    }
    // The throttle check comes first, so a recent fetch still reports pre-fetched data even with
    // no network client.
    if (!state_->http) {
        state_->complete(std::move(completion), Status::error,
                         RemoteConfigError{"No network client is available"});
        return;
    }
    kit::network::HttpRequest request;
    request.url = state_->url;
    request.headers = {{"Accept", "application/json"}};
    request.timeout = settings.fetchTimeout;
    // Fire and forget: the request owns what it needs, and the answer is dropped if the client
    // is gone by then.
    state_->http->send(std::move(request),
                       [weak = std::weak_ptr<State>(state_), completion = std::move(completion)](
                           kit::network::HttpResponse response) mutable {
                           if (const auto self = weak.lock())
                               self->received(response, std::move(completion));
                       });
}

std::optional<std::string> RemoteConfigClient::stringValue(const std::string& key) const {
    const auto value = state_->value(key);
    if (!value) return std::nullopt;
    // Non-string values come back as compact JSON text, e.g. 3 as "3" and an object as {"a":1}.
    if (value->is_string()) return value->get<std::string>();
    return value->dump();
}

std::optional<double> RemoteConfigClient::numberValue(const std::string& key) const {
    const auto value = state_->value(key);
    if (!value) return std::nullopt;
    // JSON booleans are not numbers here, so true yields nullopt; numeric strings such as "2.5" go
    // through parseDouble.
    if (value->is_number()) return value->get<double>();
    if (!value->is_string()) return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    return kit::text::parseDouble(text);
}

std::optional<bool> RemoteConfigClient::boolValue(const std::string& key) const {
    const auto value = state_->value(key);
    if (!value) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>();
    // Any nonzero number is true, e.g. 0.5, while 0 and -0.0 are false.
    if (value->is_number()) return value->get<double>() != 0.0;
    if (!value->is_string()) return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    // Matching is exact and case-sensitive: "True" or "on" yields nullopt.
    if (text == "true" || text == "yes" || text == "1") return true;
    if (text == "false" || text == "no" || text == "0") return false;
    return std::nullopt;
}

}  // namespace kit::services
