// The analytics client: events go into a durable outbox on disk, and batches are uploaded to an
// HTTP endpoint only when one is configured. Thread-safe. Logging an event only queues it: the
// outbox is written, and uploads are started, by work on the background scheduler, which also
// times flushes and retries; uploads run on the HTTP client's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "kit/network/NetworkError.h"
#include "rx/Scheduler.h"

namespace kit::network {
class HttpClient;
}

namespace kit::services {

using PropertyValue = std::variant<bool, std::int64_t, double, std::string>;
using Properties = std::map<std::string, PropertyValue>;

// What happened to one upload, for diagnostics and tests.
struct AnalyticsUploadReport {
    enum class Outcome {
        started,    // the request is on its way
        delivered,  // 2xx: the events left the outbox
        dropped,    // refused (4xx other than 429): the events left the outbox unsent
        willRetry,  // 5xx, 429 or a network error: retried after `retryIn`
        gaveUp,     // as willRetry, but the attempts are used up; the events stay in the outbox
    };
    Outcome outcome = Outcome::started;
    std::size_t events = 0;
    int attempt = 1;  // 1 for the first try of a batch
    int status = 0;
    std::optional<kit::network::NetworkError> error;
    std::chrono::milliseconds retryIn{0};
};

// One write of the outbox, for diagnostics and tests.
struct AnalyticsOutboxWrite {
    // Appended: `lines` new events went to the end of the file. Rewritten: the file was replaced
    // by the `lines` events still pending, dropping delivered and trimmed ones.
    bool rewritten = false;
    std::size_t lines = 0;
    bool ok = true;
};

struct AnalyticsClientConfig {
    std::filesystem::path outboxPath;  // empty: appDataDir()/"analytics-outbox.jsonl"
    std::string endpoint;              // empty: nothing leaves the machine
    std::size_t batchSize = 50;
    std::chrono::milliseconds initialBackoff{1000};
    std::chrono::milliseconds maxBackoff{300000};
    int maxAttemptsPerBatch = 6;
    // Pending events are uploaded this long after the first of them, or once a batch is full.
    std::chrono::milliseconds flushInterval{30000};
    std::chrono::milliseconds requestTimeout{30000};
    // The oldest events are dropped beyond this, so an unreachable endpoint cannot fill the disk.
    // Lines of dropped and delivered events leave the file in chunks of a tenth of this, so the
    // file may hold that many more until the next rewrite (and none once the client is gone).
    std::size_t maxOutboxEvents = 10000;
    // Wall clock for event times and session ids; empty: the system clock.
    std::function<std::chrono::system_clock::time_point()> clock;
    // Called on the thread that started or finished the upload; keep it short.
    std::function<void(const AnalyticsUploadReport&)> onUpload;
    // Called on the thread that wrote the outbox, after the data reached the disk.
    std::function<void(const AnalyticsOutboxWrite&)> onOutboxWrite;
};

// One identify operation: user properties to set or (with nullopt) to unset.
class AnalyticsIdentify {
public:
    AnalyticsIdentify& set(std::string key, std::optional<PropertyValue> value);
    const std::map<std::string, std::optional<PropertyValue>>& operations() const { return ops_; }

private:
    std::map<std::string, std::optional<PropertyValue>> ops_;
};

class AnalyticsClient {
public:
    // `background` reads what earlier runs left in the outbox (soon after construction, in front
    // of anything logged meanwhile), writes the outbox, starts uploads and times flushes and
    // retries; it may run work on several threads.
    AnalyticsClient(AnalyticsClientConfig config, std::shared_ptr<kit::network::HttpClient> http,
                    rx::SchedulerPtr background);
    // Stops timers and any upload in flight, then writes what is still queued on this thread;
    // what was not delivered stays in the outbox.
    ~AnalyticsClient();
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    static std::filesystem::path defaultOutboxPath();

    void setTrackingSessionEvents(bool enabled);
    // Starts the session (logging "session_start" when session events are tracked) and uploads
    // what earlier runs left in the outbox. The key is only ever sent, never stored.
    void initialize(std::string apiKey);
    void setUserId(std::string userId, bool startNewSession = false);
    void logEvent(std::string name, std::optional<Properties> properties);
    // Recorded as an "$identify" event.
    void identify(const AnalyticsIdentify& identify);
    // Uploads everything pending soon, without waiting for the flush interval (when an endpoint
    // and a key are set and no upload or retry is already under way).
    void flush();
    // Where later uploads go; empty keeps every event on this machine (the user's choice in the
    // settings). An upload already under way finishes where it started.
    void setEndpoint(std::string endpoint);

    // Events logged and neither delivered, refused nor trimmed, whether written yet or not, and
    // those earlier runs left once the outbox has been read.
    std::size_t pendingEventCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kit::services
