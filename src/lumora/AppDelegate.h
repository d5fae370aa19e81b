// The process entry point of the app: builds the one dependency container, runs the launch
// sequence and receives lumora:// links. Everything here runs on the main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace di {
class Container;
}
namespace kit::ui {
class ViewController;
class Window;
}  // namespace kit::ui

class AppDelegate {
public:
    // Builds the container and registers every repository and scene that exists.
    AppDelegate();
    ~AppDelegate();

    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Sets up analytics with the device identifier as user id, starts the remote-configuration
    // fetch and reports the first launch. Never fails the launch.
    bool didFinishLaunching();

    // Accepts a link of the app's own scheme; true only when it was parsed and handed over.
    bool open(const std::string& url);

    // The window with the storyboard's initial screen, completed by the container, shown.
    kit::ui::Window& makeWindow();
    // Null until makeWindow().
    kit::ui::Window* window() const { return window_.get(); }

    // The top-most visible controller from `from`, or from the window's root when null; null
    // when there is neither. Also answers every controller's dismiss-top action.
    kit::ui::ViewController* topViewController(kit::ui::ViewController* from = nullptr) const;

    const std::shared_ptr<di::Container>& dependencyContainer() const {
        return dependencyContainer_;
    }

    // Settings read at launch (user defaults keys).
    static constexpr const char* analyticsApiKeySetting = "analyticsApiKey";
    static constexpr const char* analyticsEndpointSetting = "analyticsEndpoint";
    static constexpr const char* remoteConfigUrlSetting = "remoteConfigURL";
    // "light" or "dark"; anything else, or nothing, follows the desktop.
    static constexpr const char* appearanceSetting = "appearance";
    // The window's size and place when it was last closed.
    static constexpr const char* windowFrameSetting = "windowFrame";

    // Light or dark as the settings or else the desktop ask; before makeWindow(), since views
    // take their colours when they are made.
    void followAppearance();

    // Photos and videos dropped on the window become the editor's selection, as a shared link's
    // do; the user hears which files were not taken and why.
    void filesDropped(const std::vector<std::filesystem::path>& files);

private:
    std::shared_ptr<di::Container> dependencyContainer_;
    // After the container: the screens go before the container that completed them.
    std::unique_ptr<kit::ui::Window> window_;
};
