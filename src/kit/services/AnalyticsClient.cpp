// Kept whole: one State owns queue, outbox and upload, whose ordering rules read best together.
#include "kit/services/AnalyticsClient.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <iostream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <utility>

#include "kit/network/HttpClient.h"
#include "kit/services/XdgDirs.h"
#include "kit/services/detail/Files.h"
#include "kit/text/Uuid.h"

namespace kit::services {

using kit::network::HttpRequest;
using kit::network::HttpResponse;
using Json = nlohmann::json;

namespace {

constexpr auto kUtf8Replace = Json::error_handler_t::replace;

Json toJson(const PropertyValue& value) {
    return std::visit([](const auto& v) { return Json(v); }, value);
}

Json toJson(const Properties& properties) {
    Json object = Json::object();
    for (const auto& [key, value] : properties) object[key] = toJson(value);
    return object;
}

std::string lowerCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

AnalyticsIdentify& AnalyticsIdentify::set(std::string key, std::optional<PropertyValue> value) {
    ops_[std::move(key)] = std::move(value);
    return *this;
}

struct AnalyticsClient::State : std::enable_shared_from_this<State> {
    struct Upload {
        std::uint64_t generation = 0;
        std::size_t events = 0;
        int attempt = 0;
        std::string body;
        std::string url;
    };

    // One write of the outbox, planned under the lock and carried out outside it.
    struct OutboxWrite {
        bool rewrite = false;
        std::string bytes;
        std::size_t lines = 0;
        std::uint64_t first = 0;  // the numbers the file holds afterwards
        std::uint64_t end = 0;
    };

    AnalyticsClientConfig config;
    std::shared_ptr<kit::network::HttpClient> http;
    rx::SchedulerPtr background;

    mutable std::mutex mutex;
    // Events not yet delivered, oldest first, numbered on from `firstNumber`. Numbers never
    // repeat, so a write or an upload that ran while the queue changed still knows its events.
    std::deque<std::string> pending;
    // Events logged before the outbox is read start here, so that what earlier runs left can be
    // numbered in front of them.
    static constexpr std::uint64_t kFirstNumber = std::uint64_t{1} << 40;
    std::uint64_t firstNumber = kFirstNumber;
    // The outbox file holds the events numbered [fileFirst, fileEnd); those below firstNumber
    // were delivered or trimmed and leave at the next rewrite.
    std::uint64_t fileFirst = kFirstNumber;
    std::uint64_t fileEnd = kFirstNumber;
    bool loaded = false;
    // The file holds lines these numbers do not describe (damage, a failed write): it is
    // rewritten before anything is appended.
    bool fileNeedsRewrite = false;
    bool writeScheduled = false;
    bool flushWanted = false;
    std::string apiKey;
    std::optional<std::string> userId;
    std::int64_t sessionId = -1;
    bool trackSessions = false;
    bool closed = false;

    bool inFlight = false;
    std::size_t inFlightEvents = 0;
    std::uint64_t inFlightEnd = 0;  // the upload holds the events numbered below this
    std::uint64_t generation = 0;
    int attempt = 0;  // tries made on the batch at the front
    bool retryScheduled = false;
    bool flushScheduled = false;
    rx::Disposable request;
    rx::Disposable retryTimer;
    rx::Disposable flushTimer;
    rx::Disposable writeTask;
    // Held while the file is written, so writes from the background and from the destructor
    // never overlap.
    std::mutex fileMutex;

    std::int64_t nowMs() const {
        const auto now = config.clock ? config.clock() : std::chrono::system_clock::now();
        return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch())
            .count();
    }

    // --- outbox (mutex held unless said otherwise) ---

    std::uint64_t endNumber() const { return firstNumber + pending.size(); }

    // Stale lines are tolerated up to this many, so trimming and delivery do not rewrite the
    // whole file for every event.
    std::size_t compactionChunk() const {
        const std::size_t bound = config.maxOutboxEvents ? config.maxOutboxEvents : 10000;
        return std::max<std::size_t>(bound / 10, 1);
    }

    // With fileMutex held, not mutex: reads what earlier runs left, once, before the first
    // write, and puts it in front of what was logged since.
    void loadOnce() {
        {
            std::lock_guard lock(mutex);
            if (loaded) return;
        }
        detail::ensureDirectory(config.outboxPath.parent_path(), 0700);
        const auto read = detail::readFile(config.outboxPath);
        std::deque<std::string> earlier;
        bool damaged = false;
        if (read.status == detail::ReadStatus::ok) {
            damaged = !read.bytes.empty() && read.bytes.back() != '\n';
            std::size_t start = 0;
            while (start < read.bytes.size()) {
                std::size_t end = read.bytes.find('\n', start);
                if (end == std::string::npos) end = read.bytes.size();
                std::string line = read.bytes.substr(start, end - start);
                start = end + 1;
                if (line.empty()) continue;
                // A line cut short by a crash or edited by hand is skipped, not fatal.
                const auto parsed = Json::parse(line, nullptr, false);
                if (parsed.is_discarded() || !parsed.is_object() ||
                    !parsed.contains("event_type")) {
                    damaged = true;
                    continue;
                }
                earlier.push_back(std::move(line));
            }
        }
        std::lock_guard lock(mutex);
        loaded = true;
        firstNumber -= earlier.size();
        fileFirst = firstNumber;
        fileEnd = firstNumber + earlier.size();
        pending.insert(pending.begin(), std::make_move_iterator(earlier.begin()),
                       std::make_move_iterator(earlier.end()));
        fileNeedsRewrite = damaged;
        trimIfNeeded();
    }

    void append(Json event) {
        pending.push_back(event.dump(-1, ' ', false, kUtf8Replace));
        trimIfNeeded();
    }

    void trimIfNeeded() {
        if (config.maxOutboxEvents == 0 || pending.size() <= config.maxOutboxEvents) return;
        removeFront(pending.size() - config.maxOutboxEvents);
    }

    void removeFront(std::size_t count) {
        count = std::min(count, pending.size());
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(count));
        firstNumber += count;
    }

    // What the next write does, or nothing when the file is as it should be. `closing` drops
    // every stale line, so the file the next run reads holds only what is pending.
    std::optional<OutboxWrite> planWrite(bool closing) const {
        const std::uint64_t stale = std::min(firstNumber, fileEnd) - fileFirst;
        const bool nothingWanted = fileEnd > fileFirst && fileEnd <= firstNumber;
        OutboxWrite write;
        write.end = endNumber();
        if (fileNeedsRewrite || nothingWanted ||
            (stale > 0 && (closing || stale >= compactionChunk()))) {
            write.rewrite = true;
            write.first = firstNumber;
            for (const auto& line : pending) write.bytes += line + '\n';
            write.lines = pending.size();
            return write;
        }
        const std::uint64_t from = std::max(fileEnd, firstNumber);
        if (from >= write.end) return std::nullopt;
        // Into an empty file the numbering starts afresh.
        write.first = fileEnd == fileFirst ? from : fileFirst;
        for (auto number = from; number < write.end; ++number)
            write.bytes += pending[number - firstNumber] + '\n';
        write.lines = write.end - from;
        return write;
    }

    void applyWrite(const OutboxWrite& write, bool ok) {
        if (!ok) {
            // An append may have left part of a line behind; a rewrite left the old file.
            fileNeedsRewrite = true;
            return;
        }
        fileFirst = write.first;
        fileEnd = write.end;
        if (write.rewrite) fileNeedsRewrite = false;
    }

    // Runs without the lock. Writes everything queued, one flush to disk per write however many
    // events it carries, then starts an upload if one is due. `closing`: the last write, made
    // by the destructor.
    void writeOutbox(bool closing) {
        bool force = false;
        {
            std::lock_guard fileLock(fileMutex);
            loadOnce();
            for (;;) {
                std::optional<OutboxWrite> write;
                {
                    std::lock_guard lock(mutex);
                    if (closed && !closing) return;  // the destructor writes the rest
                    write = planWrite(closing);
                    if (!write) {
                        writeScheduled = false;
                        force = std::exchange(flushWanted, false);
                        break;
                    }
                }
                std::string error;
                const bool ok =
                    write->rewrite
                        ? detail::writeFileAtomically(config.outboxPath, write->bytes, 0600, &error)
                        : detail::appendDurably(config.outboxPath, write->bytes, 0600, &error);
                if (!ok) std::cerr << "Analytics outbox could not be written: " << error << '\n';
                {
                    std::lock_guard lock(mutex);
                    applyWrite(*write, ok);
                    // After a failure the next event tries again; retrying here could spin.
                    if (!ok) {
                        writeScheduled = false;
                        force = std::exchange(flushWanted, false);
                    }
                }
                if (config.onOutboxWrite) config.onOutboxWrite({write->rewrite, write->lines, ok});
                if (!ok) break;
            }
        }
        if (!closing) kick(force);
    }

    // Without the lock: queues one write for everything logged until it runs.
    void scheduleWrite() {
        {
            std::lock_guard lock(mutex);
            if (closed || writeScheduled) return;
            writeScheduled = true;
        }
        auto task = background->schedule([weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->writeOutbox(false);
        });
        std::lock_guard lock(mutex);
        writeTask = task;
    }

    Json makeEvent(std::string name) const {
        Json event = Json::object();
        event["event_type"] = std::move(name);
        if (userId) event["user_id"] = *userId;
        event["session_id"] = sessionId;
        event["time"] = nowMs();
        event["insert_id"] = lowerCased(kit::text::randomUuid());
        return event;
    }

    void appendNamed(std::string name, const std::optional<Properties>& properties) {
        Json event = makeEvent(std::move(name));
        if (properties) event["event_properties"] = toJson(*properties);
        append(std::move(event));
    }

    void startSession() {
        sessionId = std::max(nowMs(), sessionId + 1);
        if (trackSessions) appendNamed("session_start", std::nullopt);
    }

    // --- uploads ---

    // Starts an upload when one is due, or arms the flush timer when events wait for company.
    void kick(bool force) {
        std::optional<Upload> upload;
        bool armFlush = false;
        {
            std::lock_guard lock(mutex);
            if (closed || !http || config.endpoint.empty() || apiKey.empty() || inFlight ||
                retryScheduled || pending.empty())
                return;
            if (force || pending.size() >= config.batchSize) {
                upload = beginUpload();
            } else if (!flushScheduled) {
                flushScheduled = armFlush = true;
            }
        }
        if (armFlush) {
            auto timer = background->scheduleAfter(config.flushInterval, [weak = weak_from_this()] {
                const auto self = weak.lock();
                if (!self) return;
                {
                    std::lock_guard lock(self->mutex);
                    self->flushScheduled = false;
                }
                self->kick(true);
            });
            std::lock_guard lock(mutex);
            flushTimer = timer;
        }
        if (upload) send(*upload);
    }

    Upload beginUpload() {
        Upload upload;
        upload.events = std::min(std::max<std::size_t>(config.batchSize, 1), pending.size());
        Json events = Json::array();
        for (std::size_t i = 0; i < upload.events; ++i) events.push_back(Json::parse(pending[i]));
        Json body = {{"api_key", apiKey}, {"events", std::move(events)}};
        upload.body = body.dump(-1, ' ', false, kUtf8Replace);
        upload.url = config.endpoint;
        inFlight = true;
        inFlightEvents = upload.events;
        inFlightEnd = firstNumber + upload.events;
        upload.attempt = ++attempt;
        upload.generation = ++generation;
        return upload;
    }

    void send(const Upload& upload) {
        report({AnalyticsUploadReport::Outcome::started, upload.events, upload.attempt, 0,
                std::nullopt, std::chrono::milliseconds(0)});
        HttpRequest httpRequest;
        httpRequest.method = "POST";
        httpRequest.url = upload.url;
        httpRequest.headers = {{"Content-Type", "application/json"}, {"Accept", "*/*"}};
        httpRequest.body = upload.body;
        httpRequest.timeout = config.requestTimeout;
        auto disposable =
            http->send(std::move(httpRequest), [weak = weak_from_this()](HttpResponse response) {
                if (const auto self = weak.lock()) self->finished(std::move(response));
            });
        std::lock_guard lock(mutex);
        if (inFlight && generation == upload.generation) request = disposable;
    }

    void finished(HttpResponse response) {
        AnalyticsUploadReport result;
        bool continueDraining = false;
        bool removedEvents = false;
        {
            std::lock_guard lock(mutex);
            if (closed || !inFlight) return;
            inFlight = false;
            request = rx::Disposable();
            result.events = inFlightEvents;
            result.attempt = attempt;
            result.status = response.status;
            result.error = response.error;
            const bool refused = !response.error && response.status >= 400 &&
                                 response.status < 500 && response.status != 429;
            if (response.ok() || refused) {
                // Events trimmed while the upload was under way are gone already.
                removeFront(inFlightEnd > firstNumber ? inFlightEnd - firstNumber : 0);
                removedEvents = true;
                attempt = 0;
                result.outcome = refused ? AnalyticsUploadReport::Outcome::dropped
                                         : AnalyticsUploadReport::Outcome::delivered;
                if (refused) {
                    std::cerr << "Analytics upload refused with status " << response.status << "; "
                              << result.events << " events dropped\n";
                }
                continueDraining = !pending.empty();
            } else if (attempt >= config.maxAttemptsPerBatch) {
                attempt = 0;
                result.outcome = AnalyticsUploadReport::Outcome::gaveUp;
            } else {
                result.outcome = AnalyticsUploadReport::Outcome::willRetry;
                result.retryIn = backoffAfter(attempt);
                retryScheduled = true;
            }
            inFlightEvents = 0;
        }
        if (removedEvents) scheduleWrite();
        if (result.outcome == AnalyticsUploadReport::Outcome::willRetry) {
            auto timer = background->scheduleAfter(result.retryIn, [weak = weak_from_this()] {
                if (const auto self = weak.lock()) self->retry();
            });
            std::lock_guard lock(mutex);
            retryTimer = timer;
        }
        report(result);
        if (continueDraining) kick(true);
    }

    void retry() {
        std::optional<Upload> upload;
        {
            std::lock_guard lock(mutex);
            retryScheduled = false;
            if (closed) return;
            if (pending.empty()) {
                attempt = 0;
                return;
            }
            upload = beginUpload();
        }
        send(*upload);
    }

    std::chrono::milliseconds backoffAfter(int failedAttempts) const {
        auto delay = config.initialBackoff;
        for (int i = 1; i < failedAttempts && delay < config.maxBackoff; ++i) delay *= 2;
        return std::min(delay, config.maxBackoff);
    }

    void report(const AnalyticsUploadReport& result) const {
        if (config.onUpload) config.onUpload(result);
    }
};

AnalyticsClient::AnalyticsClient(AnalyticsClientConfig config,
                                 std::shared_ptr<kit::network::HttpClient> http,
                                 rx::SchedulerPtr background)
    : state_(std::make_shared<State>()) {
    if (config.outboxPath.empty()) config.outboxPath = defaultOutboxPath();
    state_->config = std::move(config);
    state_->http = std::move(http);
    state_->background = std::move(background);
    // The outbox is read by the first write, off this thread.
    state_->scheduleWrite();
}

AnalyticsClient::~AnalyticsClient() {
    rx::Disposable request, retryTimer, flushTimer, writeTask;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        request = state_->request;
        retryTimer = state_->retryTimer;
        flushTimer = state_->flushTimer;
        writeTask = state_->writeTask;
    }
    // Outside the lock: disposing waits for a completion that may be taking it.
    request.dispose();
    retryTimer.dispose();
    flushTimer.dispose();
    writeTask.dispose();
    // The events logged last are kept even though no background write will run for them.
    state_->writeOutbox(true);
}

std::filesystem::path AnalyticsClient::defaultOutboxPath() {
    return appDataDir() / "analytics-outbox.jsonl";
}

void AnalyticsClient::setTrackingSessionEvents(bool enabled) {
    std::lock_guard lock(state_->mutex);
    state_->trackSessions = enabled;
}

void AnalyticsClient::initialize(std::string apiKey) {
    {
        std::lock_guard lock(state_->mutex);
        state_->apiKey = std::move(apiKey);
        if (state_->sessionId < 0) state_->startSession();
        if (!state_->pending.empty()) state_->flushWanted = true;
    }
    state_->scheduleWrite();
}

void AnalyticsClient::setUserId(std::string userId, bool startNewSession) {
    {
        std::lock_guard lock(state_->mutex);
        if (startNewSession && state_->sessionId >= 0 && state_->trackSessions)
            state_->appendNamed("session_end", std::nullopt);
        state_->userId = std::move(userId);
        if (startNewSession) state_->startSession();
    }
    state_->scheduleWrite();
}

void AnalyticsClient::logEvent(std::string name, std::optional<Properties> properties) {
    {
        std::lock_guard lock(state_->mutex);
        state_->appendNamed(std::move(name), properties);
    }
    state_->scheduleWrite();
}

void AnalyticsClient::identify(const AnalyticsIdentify& identify) {
    {
        std::lock_guard lock(state_->mutex);
        Json set = Json::object();
        Json unset = Json::object();
        for (const auto& [key, value] : identify.operations()) {
            if (value) {
                set[key] = toJson(*value);
            } else {
                unset[key] = "-";
            }
        }
        Json userProperties = Json::object();
        if (!set.empty()) userProperties["$set"] = std::move(set);
        if (!unset.empty()) userProperties["$unset"] = std::move(unset);
        Json event = state_->makeEvent("$identify");
        event["user_properties"] = std::move(userProperties);
        state_->append(std::move(event));
    }
    state_->scheduleWrite();
}

void AnalyticsClient::flush() {
    {
        std::lock_guard lock(state_->mutex);
        state_->flushWanted = true;
    }
    state_->scheduleWrite();
}

void AnalyticsClient::setEndpoint(std::string endpoint) {
    {
        std::lock_guard lock(state_->mutex);
        state_->config.endpoint = std::move(endpoint);
    }
    state_->scheduleWrite();
}

std::size_t AnalyticsClient::pendingEventCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->pending.size();
}

}  // namespace kit::services
