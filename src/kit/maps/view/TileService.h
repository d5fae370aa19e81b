// Online XYZ raster tiles for the map view and the snapshotter: one source per map type (a URL
// template with {z}, {x} and {y}), fetched over HTTP with the client's User-Agent, a few at a
// time, kept in memory and in a disk cache read on a background queue. Thread-safe; handlers
// run on the HTTP client's thread, the disk queue, or the thread that asked.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/maps/MapType.h"
#include "kit/maps/view/MapRenderer.h"
#include "rx/Disposable.h"
#include "rx/Scheduler.h"

namespace kit::network {
class HttpClient;
}
namespace kit::services {
class UserDefaults;
}

namespace kit::maps {

struct TileSource {
    std::string urlTemplate;
    std::string attribution;
    int maxZoom = 19;

    static TileSource openStreetMap();
    friend bool operator==(const TileSource&, const TileSource&) = default;
};

// Settings keys: "mapTiles.standard", "mapTiles.satellite", "mapTiles.hybrid" hold a URL
// template (empty: that type stays offline); "<key>.attribution" the credit to show with it.
std::string tileSettingsKey(MapType type);

class TileService {
public:
    struct Options {
        std::shared_ptr<network::HttpClient> http;  // null: a client with kUserAgent
        std::filesystem::path cacheDirectory;       // empty: <XDG cache>/lumora/tiles
        std::function<bool()> reachable;            // null: always reachable
        std::chrono::hours maxAge{24 * 7};          // cached tiles older than this are refetched
        std::size_t maxConcurrentRequests = 2;
        std::size_t memoryTiles = 384;
        std::chrono::milliseconds timeout{15000};
        rx::SchedulerPtr diskQueue;  // reads the disk cache; null: the shared background pool
    };

    static constexpr const char* kUserAgent =
        "Lumora/0.1 (Linux desktop photo location editor; map tiles)";

    static std::shared_ptr<TileService> create(Options options);
    // The app's service: the sources the defaults name (OpenStreetMap for the standard type
    // unless they say otherwise), online only while `reachable` answers true.
    static std::shared_ptr<TileService> fromSettings(const services::UserDefaults& defaults,
                                                     std::function<bool()> reachable);
    ~TileService();
    TileService(const TileService&) = delete;
    TileService& operator=(const TileService&) = delete;

    // OpenStreetMap for the standard type; nothing for satellite and hybrid.
    static std::optional<TileSource> defaultSource(MapType type);
    // The defaults' sources: a missing key keeps the default source, an empty one turns it off.
    static std::optional<TileSource> sourceFromSettings(const services::UserDefaults& defaults,
                                                        MapType type);
    void applySettings(const services::UserDefaults& defaults);

    void setSource(MapType type, std::optional<TileSource> source);
    std::optional<TileSource> source(MapType type) const;

    // A source is on for the type and the network is reachable.
    bool isActive(MapType type) const;
    int maxZoom(MapType type) const;
    // The renderer's view of the type's tiles (memory only), while active.
    std::optional<TileLayer> layer(MapType type) const;

    // Loads the tiles not in memory, from the disk cache or the network.
    void request(MapType type, const std::vector<TileKey>& keys);
    // As request(); `done` runs once every tile has arrived or failed.
    void fetch(MapType type, const std::vector<TileKey>& keys, std::function<void()> done);
    // `handler` runs whenever what the layers show may have changed (a tile has arrived, on the
    // HTTP client's thread; a source or the reachability changed, on the thread that said so),
    // until the result is disposed; once dispose() returns it is not running and will not run.
    rx::Disposable onTileArrived(std::function<void()> handler);
    // Runs the handlers above: the network came or went, so the views draw again and ask for
    // their tiles if they are online now.
    void notifyChanged();

    // The URL of a tile of the source.
    static std::string tileUrl(const TileSource& source, const TileKey& key);

private:
    struct Impl;
    explicit TileService(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

}  // namespace kit::maps
