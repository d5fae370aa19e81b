// The desktop settings over the services that hold them: the photo library's folder grant, the
// "mapTiles.standard" setting and the map views' tile service, the location manager's
// remembered answer, and the analytics client's endpoint with the user's consent. Any service
// may be missing (the row then reads as off and changes nothing). Main thread.
#pragma once

#include <memory>

#include "lumora/Scenes/Settings/DesktopSettingsUseCases.h"

namespace kit::location {
class LocationManager;
}
namespace kit::maps {
class TileService;
}
namespace kit::photos {
class PhotoLibrary;
}
namespace kit::services {
class AnalyticsClient;
class UserDefaults;
}  // namespace kit::services

class DesktopSettingsContext : public DesktopSettingsUseCases {
public:
    // Usage data goes out only while this is true and an endpoint is set; absent means false.
    static constexpr const char* usageDataKey = "analyticsEnabled";

    struct Services {
        std::shared_ptr<kit::services::UserDefaults> defaults;
        std::shared_ptr<kit::photos::PhotoLibrary> library;
        std::shared_ptr<kit::maps::TileService> tiles;
        std::shared_ptr<kit::location::LocationManager> location;
        std::shared_ptr<kit::services::AnalyticsClient> analytics;
    };

    explicit DesktopSettingsContext(Services services);

    std::vector<std::filesystem::path> photoFolders() const override;
    bool onlineMaps() const override;
    void setOnlineMaps(bool on) override;
    bool positionAllowed() const override;
    void setPositionAllowed(bool allowed) override;
    UsageData usageData() const override;
    void setUsageData(bool on) override;

    // The endpoint the analytics client should use under these defaults: the configured one
    // with the user's consent, else none.
    static std::string consentedEndpoint(const kit::services::UserDefaults& defaults);

private:
    Services services_;
};
