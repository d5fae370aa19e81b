// What the desktop rows of the settings screen read and change: the photo folders, the online
// map tiles, the use of this computer's position and the sending of usage data. Callable on
// the main thread; changes take effect at once for every open screen.
#pragma once

#include <filesystem>
#include <vector>

class DesktopSettingsUseCases {
public:
    enum class UsageData {
        unavailable,  // no server to send to is set up: nothing is ever sent
        off,
        on,
    };

    virtual ~DesktopSettingsUseCases() = default;

    virtual std::vector<std::filesystem::path> photoFolders() const = 0;
    virtual bool onlineMaps() const = 0;
    virtual void setOnlineMaps(bool on) = 0;
    virtual bool positionAllowed() const = 0;
    virtual void setPositionAllowed(bool allowed) = 0;
    virtual UsageData usageData() const = 0;
    virtual void setUsageData(bool on) = 0;
};
