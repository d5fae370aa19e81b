/*
 * Builds the application's dependency container and drives launch. The constructor registers
 * services, prompts, repositories and scenes. makeWindow restores and shows the window with the
 * storyboard's first screen, and didFinishLaunching wires analytics, the device identifier and
 * remote configuration. Incoming lumora links and files dropped on the window both become an
 * opening action that preselects photos, set on the shared OpeningActionRepository. Several
 * callbacks capture this, so the destructor clears the top-controller hook before the delegate
 * goes away.
 */
#include "lumora/AppDelegate.h"

#include <sstream>
#include <variant>

#include "di/Container.h"
#include "kit/location/LocationManager.h"
#include "kit/network/HttpClient.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/services/AnalyticsClient.h"
#include "kit/services/Keychain.h"
#include "kit/services/RemoteConfigClient.h"
#include "kit/services/StoreReview.h"
#include "kit/services/UserDefaults.h"
#include "kit/services/XdgDirs.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/DesktopAppearance.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Strings.h"
#include "kit/ui/TopViewController.h"
#include "kit/ui/Window.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Analytics/AnalyticsClientProvider.h"
#include "lumora/Analytics/ApplicationEvent.h"
#include "lumora/Analytics/DeviceIdentifier.h"
#include "lumora/Library/AppStoreReview.h"
#include "lumora/Library/OpeningLinkHandler.h"
#include "lumora/Library/SharedFiles.h"
#include "lumora/Logger/SLogger.h"
#include "lumora/Platform/AssetsProcessor/AssetsProcessor.h"
#include "lumora/Platform/ImageStore/ImageStore.h"
#include "lumora/Platform/Location/LocationPermissionPrompt.h"
#include "lumora/Platform/Location/LocationRegistration.h"
#include "lumora/Platform/LocationUsage/LocationUsageRepository.h"
#include "lumora/Platform/MapSearch/MapSearchRegistration.h"
#include "lumora/Platform/MapSnapshotter/MapSnapshotterRepository.h"
#include "lumora/Platform/MapTiles/MapTilesRegistration.h"
#include "lumora/Platform/OpeningAction/OpeningActionRepository.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryAccessPrompt.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRegistration.h"
#include "lumora/Platform/PhotoLibrary/SmartAlbumTitles.h"
#include "lumora/Platform/RemoteConfig/RemoteConfigService.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Scenes/AlbumsList/AlbumsListScene.h"
#include "lumora/Scenes/Editor/EditorScene.h"
#include "lumora/Scenes/Finish/FinishScene.h"
#include "lumora/Scenes/Location/List/LocationListScene.h"
#include "lumora/Scenes/Location/LocationScene.h"
#include "lumora/Scenes/Location/Map/LocationMapScene.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchScene.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosScene.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewScene.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryScene.h"
#include "lumora/Scenes/Settings/DesktopSettingsContext.h"
#include "lumora/Scenes/Settings/SettingsScene.h"
#include "rx/ThreadPoolScheduler.h"

namespace {

using di::Scope;

// A missing key reads as an empty string, so an unset API key or remote config address reaches its
// client empty.
std::string setting(kit::services::UserDefaults& defaults, const char* key) {
    return defaults.string(key).value_or(std::string{});
}

// The platform services the repositories stand on; one shared instance each.
void registerServices(di::Container& container) {
    container.registerFactory<kit::services::UserDefaults>(Scope::container, [](di::Resolver&) {
        return std::make_shared<kit::services::UserDefaults>(
            kit::services::UserDefaults::defaultPath());
    });
    container.registerFactory<kit::services::Keychain>(Scope::container, [](di::Resolver&) {
        return std::make_shared<kit::services::Keychain>(kit::services::Keychain::defaultPath());
    });
    container.registerFactory<kit::network::HttpClient>(
        Scope::container, [](di::Resolver&) { return kit::network::HttpClient::create(); });
    container.registerFactory<kit::services::AnalyticsClient>(
        Scope::container, [](di::Resolver& resolver) {
            // The endpoint is read from the defaults once, when the container first builds the
            // client.
            auto defaults = resolver.require<kit::services::UserDefaults>();
            kit::services::AnalyticsClientConfig config;
            // The outbox file lives in the app data directory.
            config.outboxPath = kit::services::appDataDir() / "analytics-outbox.jsonl";
            // Events leave the machine only once the user has agreed in the settings.
            config.endpoint = DesktopSettingsContext::consentedEndpoint(*defaults);
            return std::make_shared<kit::services::AnalyticsClient>(
                config, resolver.require<kit::network::HttpClient>(),
                rx::ThreadPoolScheduler::shared());
        });
    container.registerFactory<kit::services::RemoteConfigClient>(
        Scope::container, [](di::Resolver& resolver) {
            auto defaults = resolver.require<kit::services::UserDefaults>();
            // The remote configuration is fetched from the address in the settings and cached
            // under the cache directory.
            return std::make_shared<kit::services::RemoteConfigClient>(
                setting(*defaults, AppDelegate::remoteConfigUrlSetting),
                kit::services::appCacheDir() / "remote-config.json",
                resolver.require<kit::network::HttpClient>());
        });
    // The rating prompt counts requests; no prompt is drawn until the app has somewhere to send
    // a rating.
    container.registerFactory<kit::services::StoreReview>(
        Scope::container, [](di::Resolver& resolver) {
            return std::make_shared<kit::services::StoreReview>(
                resolver.require<kit::services::UserDefaults>(), nullptr);
        });
    // Resolves the StoreReview registered just above, so the one shared instance backs both.
    container.registerFactory<AppStoreReview>(Scope::container, [](di::Resolver& resolver) {
        return std::make_shared<AppStoreReview>(resolver.require<kit::services::UserDefaults>(),
                                                resolver.require<kit::services::StoreReview>());
    });
}

// Scenes, each with its view model and storyboard screen; later parts of the app add theirs here.
void registerScenes(di::Container& container) {
    registerEditorScene(container);
    registerSettingsScene(container);
    registerPhotoLibraryScene(container);
    registerAlbumsListScene(container);
    registerFinishScene(container);
    registerLocationScene(container);
    registerLocationListScene(container);
    registerLocationMapScene(container);
    registerLocationPhotosScene(container);
    registerMapSearchScene(container);
    registerPhotoPreviewScene(container);
}

// Repositories, in the order the app relies on; later parts of the app add theirs here.
void registerRepositories(di::Container& container) {
    registerPhotoLibraryRepositories(container);
    // Registered under its concrete type and, through implements, under
    // RemoteConfigRepositoryType, which didFinishLaunching resolves.
    container
        .autoRegister<RemoteConfigService, kit::services::RemoteConfigClient>(
            Scope::container,
            [](std::shared_ptr<kit::services::RemoteConfigClient> client) {
                return std::make_shared<RemoteConfigService>(std::move(client));
            })
        .implements<RemoteConfigRepositoryType>();
    registerLocationRepository(container);
    registerMapSearchRepository(container);
    // The map views and the snapshotter draw with the same online tiles.
    registerMapTiles(container);
    registerMapSnapshotterRepository(container);
    // The geocoder repository keeps the factory registered before it.
    registerGeocoderFactory(container);
    registerGeocoderRepository(container);
    registerLocationUsageRepository(container);
    registerAssetsProcessor(container);
    registerImageStore(container);
    // One container-wide instance, so links and dropped files both set their action on the same
    // repository.
    container
        .registerFactory<OpeningActionRepository>(
            Scope::container,
            [](di::Resolver&) { return std::make_shared<OpeningActionRepository>(); })
        .implements<OpeningActionRepositoryType>();
}

// Joins the items with ", " inside brackets, using each item's stream operator: two items print as
// "[a, b]", none as "[]".
std::string printed(const std::vector<SharedImageInfo>& list) {
    std::ostringstream out;
    out << '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out << ", ";
        out << list[i];
    }
    out << ']';
    return out.str();
}

}  // namespace

// Services come first because the photo library and repositories resolve them; the prompt and
// library callbacks capture this and look up the top controller only when they fire.
AppDelegate::AppDelegate() : dependencyContainer_(std::make_shared<di::Container>()) {
    registerServices(*dependencyContainer_);
    // Asking for the device position shows an alert over whatever the window shows.
    dependencyContainer_->registerInstance(std::make_shared<kit::location::PermissionPrompt>(
        alertLocationPermissionPrompt([this] { return topViewController(); })));
    // So does the first look at the photo library, which asks which folders it is made of.
    dependencyContainer_->registerFactory<kit::photos::PhotoLibrary>(
        di::Scope::container, [this](di::Resolver&) {
            // The folder prompt and smart-album titles go in through the options; the library
            // itself is built on first resolve.
            kit::photos::PhotoLibraryOptions options;
            options.prompt = alertFolderPrompt([this] { return topViewController(); });
            options.smartAlbumTitle = localizedSmartAlbumTitle;
            return std::make_shared<kit::photos::PhotoLibrary>(std::move(options));
        });
    registerRepositories(*dependencyContainer_);
    registerScenes(*dependencyContainer_);
    // kit::ui warnings are sent to SLogger as warnings.
    kit::ui::setWarningHandler([](const std::string& warning) { SLogger::warning(warning); });
    kit::ui::ViewController::setTopViewControllerHook([this] { return topViewController(); });
}

// The analytics facade holds the provider this delegate set up, and with it the network client;
// they go with the delegate so that nothing outlives the application object.
AppDelegate::~AppDelegate() {
    // The hook captures this, so it is cleared before the delegate is destroyed.
    kit::ui::ViewController::setTopViewControllerHook({});
    Analytics::reset();
}

kit::ui::Window& AppDelegate::makeWindow() {
    window_ = std::make_unique<kit::ui::Window>();
    window_->setWindowTitle(QStringLiteral("Lumora"));
    // The default size holds when no frame was saved; restoreFrameState replaces it otherwise.
    window_->resize(900, 640);
    // Without resolvable defaults the window keeps its default frame and nothing is saved on
    // close.
    if (auto defaults = dependencyContainer_->resolve<kit::services::UserDefaults>()) {
        // The close handler keeps only a weak reference, so closing after the defaults are gone
        // saves nothing.
        std::weak_ptr<kit::services::UserDefaults> store = defaults.value();
        if (const auto frame = defaults.value()->string(windowFrameSetting))
            window_->restoreFrameState(*frame);
        window_->setOnClose([store, window = window_.get()] {
            if (const auto kept = store.lock())
                kept->setString(windowFrameSetting, window->frameState());
        });
    }
    QString error;
    // When the storyboard fails to load, the error is logged and the window is still shown,
    // without a root controller.
    if (auto storyboard = loadAppStoryboard(dependencyContainer_.get(), &error))
        window_->setRootViewController(storyboard->instantiateInitialViewController());
    else
        SLogger::error("Cannot load the storyboard: " + error.toStdString());
    // Dropped files reach filesDropped through a handler that captures this.
    window_->setOnFilesDropped(
        [this](std::vector<std::filesystem::path> files) { filesDropped(files); });
    window_->makeKeyAndVisible();
    return *window_;
}

void AppDelegate::followAppearance() {
    std::optional<kit::ui::Appearance> chosen;
    if (auto defaults = dependencyContainer_->resolve<kit::services::UserDefaults>()) {
        if (const auto name = defaults.value()->string(appearanceSetting))
            chosen = kit::ui::appearanceNamed(*name);
    }
    // Asks the desktop only when no setting chose: that is a call over the session bus.
    const auto appearance = chosen ? *chosen : kit::ui::desktopAppearance();
    kit::ui::applyAppearance(appearance);
    // The log line names the mode and its source, for example "Appearance: dark (setting)".
    SLogger::debug(std::string("Appearance: ") +
                   (appearance == kit::ui::Appearance::dark ? "dark" : "light") +
                   (chosen ? " (setting)" : " (desktop)"));
}

void AppDelegate::filesDropped(const std::vector<std::filesystem::path>& files) {
    // Without a resolvable photo library the granted folder list stays empty and goes to
    // sortDroppedFiles as is.
    std::vector<std::filesystem::path> folders;
    if (auto library = dependencyContainer_->resolve<kit::photos::PhotoLibrary>())
        folders = library.value()->grantedFolders();
    const DroppedFiles dropped = sortDroppedFiles(files, folders);
    // Logs the count of dropped files and of each group that sortDroppedFiles produced.
    SLogger::info([&] {
        return "Files dropped: " + std::to_string(files.size()) + ", taken " +
               std::to_string(dropped.images.size()) + ", outside the library " +
               std::to_string(dropped.outsideLibrary.size()) + ", not photos " +
               std::to_string(dropped.notMedia.size());
    });
    // Only the images group becomes an opening action that preselects them.
    if (!dropped.images.empty()) {
        if (auto repository = dependencyContainer_->resolve<OpeningActionRepositoryType>())
            repository.value()->setAction(OpeningLinkHandler::preselectAssets(dropped.images));
    }
    if (const auto message = droppedFilesMessage(dropped)) {
        auto* top = topViewController();
        // With no controller to present from, the message is dropped silently.
        if (!top) return;
        auto alert = std::make_shared<kit::ui::AlertController>(
            QString::fromStdString(kit::ui::localized("DROP_NOT_TAKEN")),
            QString::fromStdString(*message));
        // The only action is a cancel-style OK with an empty handler.
        alert->addAction({QString::fromStdString(kit::ui::localized("OK")),
                          kit::ui::AlertActionStyle::cancel,
                          {}});
        top->present(alert, true);
    }
}

kit::ui::ViewController* AppDelegate::topViewController(kit::ui::ViewController* from) const {
    // An absent start means the window's root controller; with no window yet, a null start is
    // passed on.
    if (!from && window_) from = window_->rootViewController();
    return kit::ui::topViewController(from);
}

bool AppDelegate::didFinishLaunching() {
    auto& container = *dependencyContainer_;
    // Resolution failures are tolerated: each step below runs only for what resolved.
    auto defaults = container.resolve<kit::services::UserDefaults>();
    auto analyticsClient = container.resolve<kit::services::AnalyticsClient>();
    // Defaults are handed over before any event so that "first_event" and log-once bookkeeping
    // work from the first log.
    if (defaults) Analytics::setUserDefaults(defaults.value());
    // A provider is installed only when both defaults and the analytics client resolve; its API
    // key comes from the settings and is empty when unset.
    if (defaults && analyticsClient) {
        Analytics::setProvider(std::make_shared<AnalyticsClientProvider>(
            setting(*defaults.value(), analyticsApiKeySetting), analyticsClient.value()));
    }

    // Set after the provider, because setUserId does nothing while no provider is installed.
    if (auto keychain = container.resolve<kit::services::Keychain>()) {
        Analytics::setUserId(deviceIdentifier(*keychain.value()));
    }

    if (auto remoteConfig = container.resolve<RemoteConfigRepositoryType>()) {
        remoteConfig->fetchAndActivate();
    }

    // first_launch is log-once, so with defaults present it reaches the provider only on the first
    // launch of an installation.
    Analytics::log(ApplicationEvent::firstLaunch());
    return true;
}

bool AppDelegate::open(const std::string& url) {
    // Only URLs whose scheme compares equal to "lumora" are handled; any other URL, or one with no
    // scheme, returns false.
    if (urlScheme(url) != std::optional<std::string>("lumora")) return false;

    const auto components = URLComponents::parse(url);
    // A URL that fails to parse and a link without an asset list both end in the same error and
    // false.
    const auto list = components ? OpeningLinkHandler::parse(*components) : std::nullopt;
    if (!list) {
        SLogger::error("Invalid URL or album path missing");
        return false;
    }

    auto repository = dependencyContainer_->resolve<OpeningActionRepositoryType>();
    // The same message is logged when no repository can be resolved.
    if (!repository) {
        SLogger::error("Invalid URL or album path missing");
        return false;
    }
    // The asset list becomes the pending opening action, the same route filesDropped uses for
    // dropped images.
    repository->setAction(OpeningLinkHandler::preselectAssets(*list));
    SLogger::info([&] { return "Received assetIds: " + printed(*list); });
    return true;
}
