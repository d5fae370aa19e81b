// The Lumora side of scripts/bench-library: one timed run of the app over a large library,
// printed as "key=value" words on one line. The library lives where the app keeps it
// ($XDG_DATA_HOME, $XDG_CACHE_HOME); the script points those at its own folders.
//   library_bench index DIR        a fresh index of DIR as the granted library, to its end
//   library_bench grid [--cold]    the app's composition offscreen, the editor's window, then
//                                  the grid of Recents on the existing index until its first
//                                  screen shows thumbnails; both filters; a scroll to the end.
//                                  --cold empties the thumbnail cache first.
#include <QApplication>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "GridProbe.h"
#include "di/Container.h"
#include "kit/photos/ImageManager.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/services/XdgDirs.h"
#include "kit/ui/Animation.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"
#include "lumora/AppDelegate.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorRouter.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryController.h"
#include "rx/MainScheduler.h"
#include "rx/QtMainThreadScheduler.h"

namespace {

namespace fs = std::filesystem;
namespace photos = kit::photos;
using bench::Stopwatch;

int index(const fs::path& dir) {
    photos::PhotoLibraryOptions options;
    options.prompt = [dir](std::function<void(photos::FolderGrant)> reply) {
        reply({photos::FolderGrant::Scope::wholeLibrary, {dir}});
    };
    // Where the app keeps its index, so that the grid's run finds it there.
    const fs::path database = kit::services::appDataDir() / "library.sqlite";
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(database.string() + suffix);

    const Stopwatch watch;
    photos::PhotoLibrary library(options);
    std::promise<void> granted;
    library.requestAuthorization([&granted](photos::AuthorizationStatus) { granted.set_value(); });
    granted.get_future().get();
    library.waitUntilIndexed();
    const std::string timing = watch.words();

    const auto all = library.fetchAssetCollections(
        photos::CollectionType::smartAlbum, photos::CollectionSubtype::smartAlbumUserLibrary);
    const std::size_t files = all.count() > 0 ? library.fetchAssets(all.object(0)).count() : 0;
    std::printf("files=%zu %s\n", files, timing.c_str());
    return files > 0 ? 0 : 1;
}

// Waits for each screen the grid must show and prints how long it took; the figures of the
// grid's rows are the app's own, its process start excluded.
int grid(bool cold) {
    if (cold) fs::remove_all(kit::services::appCacheDir() / "thumbnails");
    int argc = 1;
    char name[] = "library_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    rx::setMainScheduler(rx::MainThreadScheduler::instance());
    kit::ui::setAnimationScheduler(rx::MainThreadScheduler::instance());

    // As main() launches the window, then as the editor opens the grid.
    const Stopwatch launch;
    AppDelegate delegate;
    delegate.didFinishLaunching();
    kit::ui::Window& window = delegate.makeWindow();
    auto* navigation = dynamic_cast<kit::ui::NavigationController*>(window.rootViewController());
    auto* editor =
        navigation ? dynamic_cast<EditorController*>(navigation->topViewController()) : nullptr;
    if (!editor || !editor->router) {
        std::fprintf(stderr, "library_bench: the window does not show the editor\n");
        return 1;
    }
    const Stopwatch open;
    editor->router->navigate(EditorSegue::toPhotoLibrary({}));
    PhotoLibraryController* screen = nullptr;
    const auto shown = bench::waitFor([&] {
        screen = bench::topIn<PhotoLibraryController>(window);
        return screen && bench::screenFilled(*screen, {}, std::size_t(-1) / 2);
    });
    const std::string launchWords = launch.words("launch_");
    const std::string openWords = open.words("open_");
    if (!shown) {
        std::fprintf(stderr, "library_bench: the grid never showed its first screen\n");
        return 1;
    }

    // The first screen and the length of each filter, read from the library itself before it
    // is timed; a filter's first screen may be the one shown already, its length tells it apart.
    auto library = delegate.dependencyContainer()->resolve<photos::PhotoLibrary>().value();
    const auto expected = bench::expectedScreens(*library, bench::visibleItems(*screen->grid()));
    std::size_t shownItems = 0;
    auto counting = screen->viewModel->section.subscribe(
        [&shownItems](const std::vector<PhotoGridSection>& sections) {
            shownItems = sections.empty() ? 0 : sections.front().items.size();
        });
    std::string filterWords;
    for (const auto& [filter, key] : {std::pair{AssetFilter::gpsOnly, "with_location_"},
                                      std::pair{AssetFilter::withoutGPS, "without_location_"},
                                      std::pair{AssetFilter::all, "all_"}}) {
        const Stopwatch watch;
        screen->viewModel->setFilter(filter);
        const bool filled = bench::waitFor([&] {
            return shownItems == expected.counts.at(filter) &&
                   bench::screenFilled(*screen, expected.firstScreens.at(filter), expected.total);
        });
        filterWords += " " + watch.words(key);
        if (!filled) {
            std::fprintf(stderr,
                         "library_bench: the grid never showed the filter's first screen\n");
            return 1;
        }
    }

    counting.dispose();

    // A fling to the end, four screens a step; the last screen is shown in full.
    const Stopwatch scroll;
    QScrollBar* bar = screen->grid()->verticalScrollBar();
    const int page = 4 * screen->grid()->viewport()->height();
    for (int value = 0; value < bar->maximum(); value += page) {
        bar->setValue(value);
        QCoreApplication::processEvents();
    }
    bar->setValue(bar->maximum());
    const bool ended =
        bench::waitFor([&] { return bench::screenFilled(*screen, {}, expected.total); });
    const std::string scrollWords = scroll.words("scroll_");
    if (!ended) {
        std::fprintf(stderr, "library_bench: the grid's last screen never filled\n");
        return 1;
    }

    const auto images = delegate.dependencyContainer()->resolve<photos::ImageManager>().value();
    const photos::ImageManagerStats stats = images->stats();
    std::printf("items=%zu visible=%zu %s %s%s %s decodes=%zu cache_hits=%zu %s\n", expected.total,
                expected.firstScreens.at(AssetFilter::all).size(), launchWords.c_str(),
                openWords.c_str(), filterWords.c_str(), scrollWords.c_str(), stats.sourceDecodes,
                stats.cacheHits, bench::memoryWords().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "index") return index(args[1]);
    if (!args.empty() && args[0] == "grid" && args.size() <= 2)
        return grid(args.size() == 2 && args[1] == "--cold");
    std::fprintf(stderr, "usage: library_bench index DIR | grid [--cold]\n");
    return 2;
}
