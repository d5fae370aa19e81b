// Owns the remote-configuration client: configures it once and fetches and activates the remote
// values at launch. Created and called on the main thread; the fetch completes on the client's
// own thread, where the outcome is only logged.
#pragma once

#include <memory>

namespace kit::services {
class RemoteConfigClient;
}

class RemoteConfigRepositoryType {
public:
    virtual ~RemoteConfigRepositoryType() = default;
    virtual void fetchAndActivate() = 0;
};

class RemoteConfigHolderType {
public:
    virtual ~RemoteConfigHolderType() = default;
    virtual std::shared_ptr<RemoteConfigRepositoryType> remoteConfigRepository() const = 0;
};

class RemoteConfigService : public RemoteConfigRepositoryType {
public:
    static constexpr int minimumFetchIntervalSeconds = 43'200;

    explicit RemoteConfigService(std::shared_ptr<kit::services::RemoteConfigClient> remoteConfig);

    void fetchAndActivate() override;

    const std::shared_ptr<kit::services::RemoteConfigClient>& remoteConfig() const {
        return remoteConfig_;
    }

private:
    std::shared_ptr<kit::services::RemoteConfigClient> remoteConfig_;
};
