// Remote configuration: fetches a flat JSON object from a URL, activates it and keeps the last
// values on disk for the next launch. Thread-safe; completions run on the client's own serial
// queue, labelled "RemoteConfig".
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit::network {
class HttpClient;
}

namespace kit::services {

enum class RemoteConfigFetchAndActivateStatus {
    successFetchedFromRemote,
    successUsingPreFetchedData,
    error,
};

// "successFetchedFromRemote", "successUsingPreFetchedData" or "error".
std::string toString(RemoteConfigFetchAndActivateStatus status);

struct RemoteConfigSettings {
    std::chrono::seconds minimumFetchInterval{43200};
    std::chrono::seconds fetchTimeout{60};
};

struct RemoteConfigError {
    std::string localizedDescription;
    // No address is set: there is nothing to fetch, which is no fault of the network or server.
    bool notConfigured = false;
};

class RemoteConfigClient {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using Completion =
        std::function<void(RemoteConfigFetchAndActivateStatus, std::optional<RemoteConfigError>)>;

    // `url` empty: not configured, every fetch fails. `cacheFile` empty: defaultCachePath().
    // Values cached by an earlier run are active at once.
    RemoteConfigClient(std::string url, std::filesystem::path cacheFile,
                       std::shared_ptr<kit::network::HttpClient> http,
                       Clock now = &std::chrono::system_clock::now);
    ~RemoteConfigClient();
    RemoteConfigClient(const RemoteConfigClient&) = delete;
    RemoteConfigClient& operator=(const RemoteConfigClient&) = delete;

    // appCacheDir()/"remote-config.json"
    static std::filesystem::path defaultCachePath();

    void setConfigSettings(RemoteConfigSettings settings);
    RemoteConfigSettings configSettings() const;

    // Within minimumFetchInterval of the last successful fetch no request is made and the
    // cached values stay active. On any failure the values in use are kept.
    void fetchAndActivate(Completion completion);

    // Strings as they are, numbers and booleans in their JSON spelling.
    std::optional<std::string> stringValue(const std::string& key) const;
    // Numbers, and strings that are a number in full ("2.5", "-3").
    std::optional<double> numberValue(const std::string& key) const;
    // Booleans, numbers (non-zero is true), and the strings "true"/"false"/"yes"/"no"/"1"/"0".
    std::optional<bool> boolValue(const std::string& key) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kit::services
