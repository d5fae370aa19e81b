/*
 * Loads the app's storyboard from the compiled-in resource and registers with it, by name, the
 * segue and controller classes it can make, then attaches the dependency container. Each
 * registration maps a name to a factory that makes a new instance per call.
 * registerNavigationClasses() has external linkage and covers only the segues and the view host;
 * the scene groups register their own screens through their own functions.
 */
#include "lumora/Routing/AppStoryboard.h"

#include "kit/ui/Storyboard.h"
#include "lumora/Routing/AnyViewHosting.h"
#include "lumora/Routing/PopFromEdgeSegue.h"
#include "lumora/Routing/SwapSegue.h"
#include "lumora/Scenes/AlbumsList/AlbumsListController.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Finish/FinishController.h"
#include "lumora/Scenes/Location/List/LocationListScene.h"
#include "lumora/Scenes/Location/LocationController.h"
#include "lumora/Scenes/Location/Map/LocationMapController.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchController.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosScene.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewScene.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryController.h"
#include "lumora/Scenes/Settings/SettingsScene.h"

// The resource lives in a static library: nothing else would pull its registration in. Outside
// any namespace, as the registration function it names is.
static void initRoutingResources() {
    Q_INIT_RESOURCE(routing);
}

namespace {

template <class Segue>
void registerSegue(kit::ui::Storyboard& storyboard, const char* name) {
    storyboard.registerSegueClass(
        QString::fromLatin1(name), [](const QString& identifier, kit::ui::ViewControllerPtr source,
                                      kit::ui::ViewControllerPtr destination) {
            // Each segue is made fresh with the identifier and the two controllers it links,
            // passed on unchanged.
            return std::make_shared<Segue>(identifier, std::move(source), std::move(destination));
        });
}

template <class Controller>
void registerController(kit::ui::Storyboard& storyboard, const char* name) {
    // Controllers registered this way need a default constructor; the container attached later is
    // not passed to them here.
    storyboard.registerControllerClass(QString::fromLatin1(name),
                                       [] { return std::make_shared<Controller>(); });
}

}  // namespace

void registerNavigationClasses(kit::ui::Storyboard& storyboard) {
    registerSegue<PresentFromTopSegue>(storyboard, "PresentFromTopSegue");
    registerSegue<PresentFromBottomSegue>(storyboard, "PresentFromBottomSegue");
    registerSegue<PresentFromRightSegue>(storyboard, "PresentFromRightSegue");
    registerSegue<SwapSegue>(storyboard, "SwapSegue");
    // AnyViewHosting registers itself because its constructor takes a private tag only the class
    // can make.
    AnyViewHosting::registerWith(storyboard);
}

std::shared_ptr<kit::ui::Storyboard> loadAppStoryboard(di::Container* container, QString* error) {
    // Must run before the file read, or the resource path below would not resolve.
    initRoutingResources();
    auto storyboard =
        kit::ui::Storyboard::fromFile(QStringLiteral(":/ui/lumora-storyboard.json"), error);
    // fromFile reports its failure through error; a null storyboard returns at once, with no
    // classes registered.
    if (!storyboard) return nullptr;
    registerNavigationClasses(*storyboard);
    registerController<EditorController>(*storyboard, "EditorController");
    registerController<PhotoLibraryController>(*storyboard, "PhotoLibraryController");
    registerController<AlbumsListController>(*storyboard, "AlbumsListController");
    registerController<FinishController>(*storyboard, "FinishController");
    registerController<MapSearchController>(*storyboard, "MapSearchController");
    registerController<LocationController>(*storyboard, "LocationController");
    registerController<LocationMapController>(*storyboard, "LocationMapController");
    // These scenes register their own screens, possibly several classes each.
    registerLocationListScreens(*storyboard);
    registerLocationPhotosScreens(*storyboard);
    registerPhotoPreviewScreens(*storyboard);
    registerSettingsScreens(*storyboard);
    storyboard->setContainer(container);
    return storyboard;
}
