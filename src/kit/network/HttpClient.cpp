/*
 * Runs HTTP requests for callers on any thread through a QNetworkAccessManager that lives on a
 * private network thread. send() creates a shared RequestState that holds the completion, posts
 * start() to the thread's context object and returns a Disposable that cancels the request. When
 * the reply finishes, responseFor turns it into an HttpResponse and deliver calls the completion
 * unless the request is already cancelled or done. The destructor sets closing under postMutex so
 * nothing more is posted, then ends the thread, which deletes the context along with the manager
 * and any remaining replies; when the destructor runs on that thread itself, ThreadReaper joins it
 * from elsewhere.
 */
#include "kit/network/HttpClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kit/network/Path.h"
#include "kit/network/detail/ErrorMapping.h"

namespace kit::network {

namespace {

// Compares ASCII letters without regard to case. std::equal with four iterators also checks the
// lengths, so strings of different length never match.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

QByteArray toBytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toStd(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Qt reports HTTP error statuses as reply errors too; those are answers, not failures.
bool isAnswerWithStatus(QNetworkReply::NetworkError error) {
    // Compares raw enum values. Qt numbers content errors 201–299 and server errors 401–499;
    // together with ProtocolInvalidOperationError, these are how Qt reports HTTP 4xx and 5xx
    // statuses.
    const int code = static_cast<int>(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) ||
           error == QNetworkReply::ProtocolInvalidOperationError || (code >= 401 && code <= 499);
}

// Shared by the caller, the network thread and the Disposable. mutex guards completion and the
// three flags. running and runningThread mark a completion in progress, so cancelling from another
// thread can wait for it.
struct RequestState {
    std::mutex mutex;
    std::condition_variable finished;
    std::function<void(HttpResponse)> completion;
    bool cancelled = false;
    bool running = false;
    bool done = false;
    std::thread::id runningThread;

    // Network thread only.
    QPointer<QNetworkReply> reply;
    bool timedOut = false;
};

// The completion is moved out and called with the lock released, so it may itself cancel or send
// without deadlocking. While running is set, a cancel from another thread waits until done is set
// and finished is notified.
void deliver(RequestState& state, HttpResponse response) {
    std::function<void(HttpResponse)> completion;
    {
        std::lock_guard lock(state.mutex);
        if (state.cancelled || state.done) return;
        state.running = true;
        state.runningThread = std::this_thread::get_id();
        completion = std::move(state.completion);
    }
    completion(std::move(response));
    // The captures are destroyed before done is set, so a canceller woken by finished knows the
    // completion and everything it held are gone.
    completion = nullptr;
    {
        std::lock_guard lock(state.mutex);
        state.running = false;
        state.done = true;
    }
    state.finished.notify_all();
}

// The client's network thread. What lives on it is deleted by the thread itself once its event
// loop has ended, not through deleteLater(): Qt stops delivering events, deferred deletions
// included, once the application object is gone, and a client may end after it.
class NetworkThread final : public QThread {
public:
    explicit NetworkThread(QObject* context) : context_(context) {
        setObjectName(QStringLiteral("Network"));
    }

protected:
    // Runs the event loop until quit(), then deletes the context on this thread, taking its
    // children with it.
    void run() override {
        exec();
        delete context_;
    }

private:
    QObject* context_;
};

// Joins the network threads of clients destroyed from their own completions; a thread cannot
// wait for itself. They are joined when the application object is destroyed (while Qt can still
// wind them down) and at exit at the latest, so nothing is left running or leaked.
class ThreadReaper {
public:
    static ThreadReaper& instance() {
        static ThreadReaper reaper;
        return reaper;
    }

    // First joins and removes reapers that have already finished. Then it starts a new one that
    // waits for the thread to end and deletes it. The atomic flag tells later calls which reapers
    // can be joined without blocking.
    void reap(QThread* thread) {
        std::lock_guard lock(mutex_);
        std::erase_if(reapers_,
                      [](std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>& entry) {
                          if (!*entry.second) return false;
                          entry.first.join();
                          return true;
                      });
        auto finished = std::make_shared<std::atomic<bool>>(false);
        reapers_.emplace_back(std::thread([thread, finished] {
                                  thread->wait();
                                  delete thread;
                                  *finished = true;
                              }),
                              finished);
        // Qt forgets its post routines once it has run them, so each application object gets its
        // own registration.
        if (!joinOnQuitRegistered_ && QCoreApplication::instance()) {
            joinOnQuitRegistered_ = true;
            // The post routine joins every reaper when the application object is destroyed.
            // joinAll clears the flag so that a later application object registers again.
            qAddPostRoutine([] { instance().joinAll(); });
        }
    }

    // Destruction at program exit joins any reapers still left.
    ~ThreadReaper() { joinAll(); }

private:
    void joinAll() {
        std::lock_guard lock(mutex_);
        for (auto& entry : reapers_) entry.first.join();
        reapers_.clear();
        joinOnQuitRegistered_ = false;
    }

    std::mutex mutex_;
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> reapers_;
    bool joinOnQuitRegistered_ = false;
};

}  // namespace

// Only a response with no error and a 2xx status is ok; 204 is ok, while 304 is not.
bool HttpResponse::ok() const {
    return !error && status >= 200 && status < 300;
}

// Returns the first header whose name matches without regard to case; later duplicates are not
// returned.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    return std::nullopt;
}

struct HttpClient::Impl : std::enable_shared_from_this<Impl> {
    std::string userAgent;
    std::shared_ptr<PathSource> pathSource;

    // Guards posting to `context`: nothing is posted once the client is closing.
    std::mutex postMutex;
    bool closing = false;
    QThread* thread = nullptr;
    QObject* context = nullptr;  // lives on `thread`; parent of the manager and its replies

    QNetworkAccessManager* manager = nullptr;  // network thread only, made on first use

    // Holding postMutex across the invoke keeps the destructor from setting closing between the
    // check and the post. Returns false once closing.
    bool post(std::function<void()> work) {
        std::lock_guard lock(postMutex);
        if (closing) return false;
        return QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
    }

    bool isClosing() {
        std::lock_guard lock(postMutex);
        return closing;
    }

    // Runs on the network thread; a request cancelled while it was still queued never starts.
    void start(const std::shared_ptr<RequestState>& state, const HttpRequest& request) {
        {
            std::lock_guard lock(state->mutex);
            if (state->cancelled) return;
        }
        // Created here so it lives on the network thread, as a child of context.
        if (!manager) manager = new QNetworkAccessManager(context);

        QNetworkRequest qRequest(QUrl(QString::fromStdString(request.url)));
        bool hasUserAgent = false;
        for (const auto& [name, value] : request.headers) {
            if (equalsIgnoringCase(name, "User-Agent")) hasUserAgent = true;
            qRequest.setRawHeader(toBytes(name), toBytes(value));
        }
        // A User-Agent supplied by the request, in any letter case, takes the place of the
        // client's default.
        if (!hasUserAgent) qRequest.setRawHeader("User-Agent", toBytes(userAgent));

        std::string method = request.method;
        std::transform(method.begin(), method.end(), method.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        QNetworkReply* reply = nullptr;
        // A GET with a body, and any method other than GET or HEAD, goes through sendCustomRequest
        // with the verb in upper case, so "post" is sent as "POST".
        if (method == "GET" && request.body.empty()) {
            reply = manager->get(qRequest);
        } else if (method == "HEAD") {
            reply = manager->head(qRequest);
        } else {
            reply = manager->sendCustomRequest(qRequest, toBytes(method), toBytes(request.body));
        }
        state->reply = reply;

        // The timer is a child of the reply and dies with it. When it fires, it flags the state
        // and aborts, so responseFor reports a timeout rather than a plain abort.
        if (request.timeout.count() > 0) {
            auto* timer = new QTimer(reply);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, reply, [state, reply] {
                state->timedOut = true;
                reply->abort();
            });
            timer->start(request.timeout);
        }

        const bool loopback =
            detail::isLoopbackHost(QUrl(QString::fromStdString(request.url)).host());
        // The handler holds Impl only weakly, so a pending reply does not keep the client alive.
        // Once the client is gone or closing, no completion runs, but the reply is still scheduled
        // for deletion.
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [weak = weak_from_this(), state, reply, loopback] {
                             reply->deleteLater();
                             const auto self = weak.lock();
                             if (!self || self->isClosing()) return;
                             deliver(*state, self->responseFor(*state, *reply, loopback));
                         });
    }

    // A reply is an answer when it has an HTTP status, did not time out and its error is one of
    // the HTTP-status kinds; a 404 gives status 404 with headers and body, and ok() is false.
    // Anything else becomes an error built from a FailureContext.
    HttpResponse responseFor(const RequestState& state, QNetworkReply& reply, bool loopback) {
        HttpResponse response;
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!state.timedOut && status.isValid() && isAnswerWithStatus(reply.error())) {
            response.status = status.toInt();
            for (const auto& [name, value] : reply.rawHeaderPairs())
                response.headers.emplace_back(toStd(name), toStd(value));
            response.body = toStd(reply.readAll());
            return response;
        }
        detail::FailureContext failure;
        failure.qtError = reply.error();
        failure.timedOut = state.timedOut;
        failure.remoteHost = !loopback;
        failure.qtMessage = reply.errorString();
        // Path status is consulted only for remote hosts that did not time out.
        if (failure.remoteHost && !state.timedOut && pathSource)
            failure.pathSatisfied = pathSource->current() == PathStatus::satisfied;
        response.error = detail::networkErrorFor(failure);
        return response;
    }
};

// Without a pathSource in the options, makeNetlinkPathSource is used. The context is moved to the
// network thread before that thread starts, so all work posted to it runs there.
HttpClient::HttpClient(Options options) : impl_(std::make_shared<Impl>()) {
    impl_->userAgent = std::move(options.userAgent);
    impl_->pathSource =
        options.pathSource ? std::move(options.pathSource) : makeNetlinkPathSource();
    impl_->context = new QObject();
    impl_->thread = new NetworkThread(impl_->context);
    impl_->context->moveToThread(impl_->thread);
    impl_->thread->start();
}

std::shared_ptr<HttpClient> HttpClient::create(std::string userAgent) {
    Options options;
    options.userAgent = std::move(userAgent);
    return create(std::move(options));
}

std::shared_ptr<HttpClient> HttpClient::create(Options options) {
    return std::shared_ptr<HttpClient>(new HttpClient(std::move(options)));
}

HttpClient::~HttpClient() {
    {
        std::lock_guard lock(impl_->postMutex);
        // The context is deleted by the network thread as it winds down, together with the
        // manager and the replies still running.
        impl_->closing = true;
    }
    QThread* thread = impl_->thread;
    thread->quit();
    // A thread cannot wait for itself, so when the client is destroyed on the network thread, the
    // join is handed to ThreadReaper.
    if (QThread::currentThread() == thread) {
        // Destroyed from one of our own completions.
        ThreadReaper::instance().reap(thread);
    } else {
        thread->wait();
        delete thread;
    }
}

// start() checks cancelled before doing anything, so cancelling while the request is still queued
// stops it.
rx::Disposable HttpClient::send(HttpRequest request, std::function<void(HttpResponse)> completion) {
    auto state = std::make_shared<RequestState>();
    state->completion = std::move(completion);
    impl_->post(
        [impl = impl_, state, request = std::move(request)] { impl->start(state, request); });
    // Does nothing if the request is already done or cancelled. If the completion is running on
    // another thread, it waits until that returns; if called from inside the completion, it
    // returns at once. Otherwise it drops the completion and posts an abort of the reply.
    return rx::Disposable([weak = std::weak_ptr<Impl>(impl_), state] {
        std::function<void(HttpResponse)> dropped;
        {
            std::unique_lock lock(state->mutex);
            if (state->done || state->cancelled) return;
            state->cancelled = true;
            if (state->running) {
                if (state->runningThread != std::this_thread::get_id())
                    state->finished.wait(lock, [&] { return state->done; });
                return;
            }
            // The completion is moved out here and destroyed only after the lock is released.
            dropped = std::move(state->completion);
        }
        if (const auto impl = weak.lock()) {
            impl->post([state] {
                // reply is a QPointer, so it is null once the reply has been deleted. Aborting
                // emits finished, and deliver then sees cancelled and skips the completion.
                if (state->reply) state->reply->abort();
            });
        }
    });
}

const std::string& HttpClient::userAgent() const {
    return impl_->userAgent;
}

}  // namespace kit::network
