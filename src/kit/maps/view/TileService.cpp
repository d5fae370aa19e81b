/*
 * Fetches, caches and serves map tiles for each of the three map types, using one URL template per
 * type. A load skips tiles already held in memory or refused for good. It reads the remaining ones
 * from the disk cache on the disk queue, and anything missing or stale goes to a download queue.
 * That queue is drained by `pump` with a capped number of requests in flight. Each finished tile
 * is settled: it is stored in a small least-recently-stored memory cache, waiters whose whole set
 * has now settled are called back, and the arrival handlers are notified. One mutex guards this
 * shared state, and callbacks always run after it is released.
 */
#include "kit/maps/view/TileService.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "kit/network/HttpClient.h"
#include "kit/services/UserDefaults.h"
#include "kit/services/XdgDirs.h"
#include "rx/ThreadPoolScheduler.h"

namespace kit::maps {

namespace {

constexpr int kTypeCount = 3;

// A type outside the three slots falls back to the first slot instead of indexing past the array.
int indexOf(MapType type) {
    const int index = static_cast<int>(type);
    return index >= 0 && index < kTypeCount ? index : 0;
}

// A stable name for a source's cache folder (FNV-1a of its template).
std::string folderName(const std::string& urlTemplate) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : urlTemplate) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Room for 16 hex digits and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The template is part of the key, so tiles with the same z/x/y from different sources never share
// an entry in the memory cache or the sets.
std::string tileId(const std::string& urlTemplate, const TileKey& key) {
    return urlTemplate + '|' + std::to_string(key.z) + '/' + std::to_string(key.x) + '/' +
           std::to_string(key.y);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes past the inserted text, so a replacement that contains the pattern is not
    // replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

TileSource TileSource::openStreetMap() {
    return {"https://tile.openstreetmap.org/{z}/{x}/{y}.png", "© OpenStreetMap contributors", 19};
}

// Settings keys per map type, for example "mapTiles.satellite". The attribution and maximum zoom
// are read from this key with ".attribution" and ".maxZoom" appended.
std::string tileSettingsKey(MapType type) {
    switch (type) {
        case MapType::satellite:
            return "mapTiles.satellite";
        case MapType::hybrid:
            return "mapTiles.hybrid";
        case MapType::standard:
            break;
    }
    return "mapTiles.standard";
}

// Owned through a shared pointer. Network, disk and deadline callbacks capture only weak pointers,
// so work still queued does nothing once the service is gone.
struct TileService::Impl : std::enable_shared_from_this<Impl> {
    struct Job {
        std::string id;
        std::string url;
        std::filesystem::path file;
    };
    struct Waiter {
        std::set<std::string> remaining;
        std::function<void()> done;
    };
    struct Cached {
        QImage image;
        std::list<std::string>::iterator position;
    };

    Options options;
    mutable std::mutex mutex;
    std::optional<TileSource> sources[kTypeCount];
    std::unordered_map<std::string, Cached> memory;
    std::list<std::string> recency;  // least recently stored first
    std::set<std::string> pending;
    // Tile ids go here when the server answered with a client error. `load` skips them from then
    // on, so its waiters do not wait for them again.
    std::set<std::string> unavailable;  // answered with a client error; not asked again
    std::deque<Job> queue;
    std::size_t active = 0;
    std::vector<std::shared_ptr<Waiter>> waiters;
    std::map<std::string, rx::Disposable> inFlight;
    // Guards the handlers' lives: a handler never runs after its removal has returned.
    std::recursive_mutex handlerMutex;
    std::map<int, std::function<void()>> arrived;
    int nextHandler = 0;

    std::filesystem::path fileFor(const std::string& urlTemplate, const TileKey& key) const {
        return options.cacheDirectory / folderName(urlTemplate) / std::to_string(key.z) /
               std::to_string(key.x) / (std::to_string(key.y) + ".png");
    }

    // Re-storing an id moves it to the newest end. The cache keeps at least one tile. With
    // memoryTiles 2 and tiles A and B held, storing C evicts A.
    void store(const std::string& id, QImage image) {  // mutex held
        if (auto it = memory.find(id); it != memory.end()) {
            recency.erase(it->second.position);
            memory.erase(it);
        }
        recency.push_back(id);
        memory[id] = Cached{std::move(image), std::prev(recency.end())};
        while (memory.size() > std::max<std::size_t>(options.memoryTiles, 1)) {
            memory.erase(recency.front());
            recency.pop_front();
        }
    }

    // A transient failure leaves the tile neither stored nor marked unavailable, so a later load
    // asks for it again. Every waiter drops the id either way, so a failed tile still lets a fetch
    // finish.
    void settle(const std::string& id, std::optional<QImage> image, bool permanent) {
        std::vector<std::function<void()>> done;
        bool notify = false;
        {
            std::lock_guard lock(mutex);
            pending.erase(id);
            if (image) {
                store(id, std::move(*image));
                notify = true;
            } else if (permanent) {
                unavailable.insert(id);
            }
            for (auto it = waiters.begin(); it != waiters.end();) {
                (*it)->remaining.erase(id);
                if ((*it)->remaining.empty()) {
                    done.push_back(std::move((*it)->done));
                    it = waiters.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // Waiter callbacks run after the non-recursive mutex is released, so they may call back
        // into the service without deadlocking.
        for (auto& callback : done) {
            if (callback) callback();
        }
        if (notify) notifyHandlers();
    }

    void notifyHandlers() {
        // The lock is recursive, so a handler may add or dispose a handler on the same thread
        // without deadlocking.
        std::lock_guard handlers(handlerMutex);
        for (auto& [key, handler] : arrived) handler();
    }

    void pump() {
        for (;;) {
            Job job;
            {
                std::lock_guard lock(mutex);
                // A configured limit of 0 still allows one request. The loop keeps starting jobs
                // until the limit is reached or the queue is empty.
                if (active >= std::max<std::size_t>(options.maxConcurrentRequests, 1) ||
                    queue.empty())
                    return;
                job = std::move(queue.front());
                queue.pop_front();
                ++active;
            }
            network::HttpRequest request;
            request.url = job.url;
            request.timeout = options.timeout;
            std::weak_ptr<Impl> weak = weak_from_this();
            auto disposable =
                options.http->send(std::move(request), [weak, job](network::HttpResponse response) {
                    if (auto self = weak.lock()) self->finished(job, std::move(response));
                });
            std::lock_guard lock(mutex);
            // A response that came back synchronously inside `send` has already settled and left
            // `pending`. Recording it then would leave a stale entry in `inFlight`.
            if (pending.count(job.id)) inFlight[job.id] = disposable;
        }
    }

    void finished(const Job& job, network::HttpResponse response) {
        std::optional<QImage> image;
        bool permanent = false;
        if (response.ok()) {
            QImage decoded;
            if (decoded.loadFromData(reinterpret_cast<const uchar*>(response.body.data()),
                                     static_cast<int>(response.body.size()))) {
                image = std::move(decoded);
                // Only bytes that decoded as an image are written to the disk cache.
                saveToDisk(job.file, response.body);
            }
        } else if (!response.error && response.status >= 400 && response.status < 500 &&
                   response.status != 408 && response.status != 429) {
            permanent = true;
        }
        {
            std::lock_guard lock(mutex);
            --active;
            inFlight.erase(job.id);
        }
        settle(job.id, std::move(image), permanent);
        pump();
    }

    static void saveToDisk(const std::filesystem::path& file, const std::string& bytes) {
        QDir().mkpath(QString::fromStdString(file.parent_path().string()));
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a
        // partial write never leaves a truncated tile for `readCache` to load.
        QSaveFile out(QString::fromStdString(file.string()));
        if (!out.open(QIODevice::WriteOnly)) return;
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
        out.commit();
    }

    void load(MapType type, const std::vector<TileKey>& keys, std::function<void()> done) {
        std::optional<TileSource> source;
        {
            std::lock_guard lock(mutex);
            source = sources[indexOf(type)];
        }
        // With no source for the type, or no network, `done` is called right away, so a fetch
        // never waits on tiles that cannot come.
        if (!source || (options.reachable && !options.reachable())) {
            if (done) done();
            return;
        }
        auto waiter = std::make_shared<Waiter>();
        waiter->done = std::move(done);
        std::vector<std::pair<std::string, TileKey>> fresh;
        {
            std::lock_guard lock(mutex);
            for (const TileKey& key : keys) {
                const std::string id = tileId(source->urlTemplate, key);
                if (memory.count(id) || unavailable.count(id)) continue;
                waiter->remaining.insert(id);
                // An id that is already pending is only waited on. It is not read or downloaded a
                // second time.
                if (pending.insert(id).second) fresh.emplace_back(id, key);
            }
            if (!waiter->remaining.empty()) waiters.push_back(waiter);
        }
        if (waiter->remaining.empty()) {
            if (waiter->done) waiter->done();
            return;
        }
        // Decoding cached files would stall a painting view, so it happens on the disk queue.
        std::weak_ptr<Impl> weak = weak_from_this();
        options.diskQueue->schedule([weak, fresh, source = *source] {
            if (auto self = weak.lock()) self->readCache(source, fresh);
        });
    }

    void readCache(const TileSource& source,
                   const std::vector<std::pair<std::string, TileKey>>& tiles) {
        for (const auto& [id, key] : tiles) {
            const std::filesystem::path file = fileFor(source.urlTemplate, key);
            const QString path = QString::fromStdString(file.string());
            QImage cached(path);
            if (!cached.isNull()) {
                const auto age =
                    QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime());
                // A modification time in the future (negative age) or one at least `maxAge` old
                // counts as stale.
                if (age >= 0 && age < std::chrono::seconds(options.maxAge).count()) {
                    // A fresh cached tile settles like a download does: it is stored, its waiters
                    // are released and the handlers are notified.
                    settle(id, std::move(cached), false);
                    continue;
                }
                // A stale tile still shows while its replacement loads.
                std::lock_guard lock(mutex);
                store(id, std::move(cached));
            }
            // A stale or absent tile is queued for download. It stays pending until its response
            // arrives.
            std::lock_guard lock(mutex);
            queue.push_back({id, tileUrl(source, key), file});
        }
        pump();
    }
};

TileService::TileService(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

TileService::~TileService() {
    // In-flight requests are swapped out under the mutex and disposed after it is released. Queued
    // jobs and waiters are dropped, so no waiter's callback runs.
    std::map<std::string, rx::Disposable> inFlight;
    {
        std::lock_guard lock(impl_->mutex);
        inFlight.swap(impl_->inFlight);
        impl_->queue.clear();
        impl_->waiters.clear();
    }
    for (auto& [id, disposable] : inFlight) disposable.dispose();
}

std::shared_ptr<TileService> TileService::create(Options options) {
    if (!options.http) options.http = network::HttpClient::create(kUserAgent);
    if (!options.diskQueue) options.diskQueue = rx::ThreadPoolScheduler::shared();
    if (options.cacheDirectory.empty()) options.cacheDirectory = services::appCacheDir() / "tiles";
    auto impl = std::make_shared<Impl>();
    impl->options = std::move(options);
    // Satellite and hybrid start without a source until `setSource` or `applySettings` gives them
    // one.
    impl->sources[indexOf(MapType::standard)] = defaultSource(MapType::standard);
    return std::shared_ptr<TileService>(new TileService(std::move(impl)));
}

std::shared_ptr<TileService> TileService::fromSettings(const services::UserDefaults& defaults,
                                                       std::function<bool()> reachable) {
    Options options;
    options.reachable = std::move(reachable);
    auto service = create(std::move(options));
    service->applySettings(defaults);
    return service;
}

std::optional<TileSource> TileService::defaultSource(MapType type) {
    if (type == MapType::standard) return TileSource::openStreetMap();
    return std::nullopt;
}

std::optional<TileSource> TileService::sourceFromSettings(const services::UserDefaults& defaults,
                                                          MapType type) {
    const std::string key = tileSettingsKey(type);
    const auto urlTemplate = defaults.string(key);
    // A missing key keeps the default source, while a key set to an empty string turns the type
    // off. The maximum zoom defaults to 19 and is clamped to 0…22, so 25 becomes 22.
    if (!urlTemplate) return defaultSource(type);
    if (urlTemplate->empty()) return std::nullopt;
    TileSource source{*urlTemplate, defaults.string(key + ".attribution").value_or(""), 19};
    if (const auto maxZoom = defaults.integer(key + ".maxZoom"))
        source.maxZoom = static_cast<int>(std::clamp<std::int64_t>(*maxZoom, 0, 22));
    return source;
}

void TileService::applySettings(const services::UserDefaults& defaults) {
    for (MapType type : {MapType::standard, MapType::satellite, MapType::hybrid})
        setSource(type, sourceFromSettings(defaults, type));
}

void TileService::setSource(MapType type, std::optional<TileSource> source) {
    {
        std::lock_guard lock(impl_->mutex);
        // Setting the same source again returns early, so handlers are notified only when
        // something changed.
        if (impl_->sources[indexOf(type)] == source) return;
        impl_->sources[indexOf(type)] = std::move(source);
    }
    impl_->notifyHandlers();
}

std::optional<TileSource> TileService::source(MapType type) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sources[indexOf(type)];
}

bool TileService::isActive(MapType type) const {
    if (!source(type)) return false;
    // With no reachability check set, the network counts as reachable.
    return !impl_->options.reachable || impl_->options.reachable();
}

int TileService::maxZoom(MapType type) const {
    const auto current = source(type);
    return current ? current->maxZoom : 0;
}

std::optional<TileLayer> TileService::layer(MapType type) const {
    const auto current = source(type);
    if (!current || !isActive(type)) return std::nullopt;
    std::weak_ptr<Impl> weak = impl_;
    const std::string urlTemplate = current->urlTemplate;
    TileLayer layer;
    layer.maxZoom = current->maxZoom;
    layer.attribution = QString::fromStdString(current->attribution);
    // The lookup answers only from the memory cache and never starts a load. Once the service is
    // gone it answers nothing.
    layer.lookup = [weak, urlTemplate](const TileKey& key) -> std::optional<QImage> {
        auto impl = weak.lock();
        if (!impl) return std::nullopt;
        std::lock_guard lock(impl->mutex);
        const auto it = impl->memory.find(tileId(urlTemplate, key));
        if (it == impl->memory.end()) return std::nullopt;
        return it->second.image;
    };
    return layer;
}

void TileService::request(MapType type, const std::vector<TileKey>& keys) {
    impl_->load(type, keys, {});
}

void TileService::fetch(MapType type, const std::vector<TileKey>& keys,
                        std::function<void()> done) {
    impl_->load(type, keys, std::move(done));
}

rx::Disposable TileService::onTileArrived(std::function<void()> handler) {
    std::lock_guard lock(impl_->handlerMutex);
    const int id = impl_->nextHandler++;
    impl_->arrived[id] = std::move(handler);
    std::weak_ptr<Impl> weak = impl_;
    // Ids only increase, so disposing removes exactly this handler, and doing so after the service
    // is gone does nothing.
    return rx::Disposable([weak, id] {
        if (auto impl = weak.lock()) {
            std::lock_guard lock(impl->handlerMutex);
            impl->arrived.erase(id);
        }
    });
}

void TileService::notifyChanged() {
    impl_->notifyHandlers();
}

std::string TileService::tileUrl(const TileSource& source, const TileKey& key) {
    std::string url = source.urlTemplate;
    replaceAll(url, "{z}", std::to_string(key.z));
    replaceAll(url, "{x}", std::to_string(key.x));
    replaceAll(url, "{y}", std::to_string(key.y));
    // `{s}` takes one of three letters, chosen by (x + y) mod 3: for z=3, x=4, y=5 that is (4 + 5)
    // % 3 = 0, giving "a", and "{z}/{x}/{y}.png" becomes "3/4/5.png".
    replaceAll(url, "{s}", std::string(1, "abc"[(key.x + key.y) % 3]));
    return url;
}

}  // namespace kit::maps
