/*
 * Helpers that the screen builders call while rendering. settleUntil pumps Qt's posted and pending
 * events and, when the animation scheduler runs on virtual time, moves it forward. editorIn and
 * topIn find controllers inside a window. newestPhotos takes a library through authorization and
 * indexing before reading it. All of them belong on the main thread, where settleUntil dispatches
 * the events.
 */
#include "gallery/ScreenSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "di/Container.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/ui/Animation.h"
#include "kit/ui/NavigationController.h"
#include "lumora/AppDelegate.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "rx/VirtualTimeScheduler.h"

namespace gallery {

// Runs queued work, the library's answers and the animations (on the gallery's virtual clock)
// until `ready` holds; false when it never does.
bool settleUntil(const std::function<bool()>& ready) {
    // The cast yields null when the animation scheduler is not a virtual one; then only events are
    // pumped and animations keep their real timing.
    auto clock = std::dynamic_pointer_cast<rx::VirtualTimeScheduler>(kit::ui::animationScheduler());
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        // The 20-second limit is wall time. Each round moves the virtual clock by 100 ms, so a 300
        // ms animation ends after three rounds.
        if (timer.elapsed() > 20000) return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (clock) clock->advanceBy(std::chrono::milliseconds(100));
    }
    return true;
}

void warn(const char* screen) {
    std::fprintf(stderr, "lumora: gallery: %s did not reach its state in time\n", screen);
}

EditorController* editorIn(kit::ui::Window& window) {
    // Only the root navigation's top controller is checked. The result is null when the root is
    // not a NavigationController or its top is not the editor.
    auto* navigation = dynamic_cast<kit::ui::NavigationController*>(window.rootViewController());
    return navigation ? dynamic_cast<EditorController*>(navigation->topViewController()) : nullptr;
}

// Waits for the library to answer its grant, then its newest photos.
std::vector<kit::photos::Asset> newestPhotos(AppDelegate& app, std::size_t count) {
    auto library = app.dependencyContainer()->resolve<kit::photos::PhotoLibrary>();
    if (!library) return {};
    bool answered = false;
    library.value()->requestAuthorization([&answered](kit::photos::AuthorizationStatus) {
        // The flag is set through qApp, so it changes on the thread that settleUntil pumps,
        // whichever thread delivers the answer.
        QMetaObject::invokeMethod(qApp, [&answered] { answered = true; });
    });
    if (!settleUntil([&] { return answered; })) return {};
    library.value()->waitUntilIndexed();
    auto albums = library.value()->fetchAssetCollections(
        kit::photos::CollectionType::smartAlbum,
        kit::photos::CollectionSubtype::smartAlbumUserLibrary);
    // Without a user-library smart album the result is empty, the same as when the grant never
    // arrives.
    if (albums.count() == 0) return {};
    kit::photos::FetchOptions options;
    options.sortByCreationDateDescending = true;
    auto assets = library.value()->fetchAssets(albums.object(0), options);
    std::vector<kit::photos::Asset> newest;
    // At most count photos come back, newest first; fewer when the library holds fewer.
    for (std::size_t i = 0; i < std::min(count, assets.count()); ++i)
        newest.push_back(assets.object(i));
    return newest;
}

}  // namespace gallery
