// What library_bench looks at while it waits: time and memory of the process, the photo grid's
// screen in view, and the first screens the library says each filter must show. Main thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/ui/TopViewController.h"
#include "kit/ui/Window.h"
#include "lumora/Models/AssetFilter.h"

namespace kit::photos {
class PhotoLibrary;
}
namespace kit::ui {
class CollectionView;
}
class PhotoLibraryController;

namespace bench {

// Wall and CPU time (every thread of the process) since construction, in milliseconds.
class Stopwatch {
public:
    Stopwatch();
    // "PREFIXms=12.3 PREFIXcpu_ms=20.1".
    std::string words(const std::string& prefix = {}) const;

private:
    std::chrono::steady_clock::time_point start_;
    double cpuStart_;
};

// "rss_mb=… hwm_mb=…" from /proc/self/status.
std::string memoryWords();

// Runs the event loop until `ready` holds; false after a minute without it.
bool waitFor(const std::function<bool()>& ready);

template <class Controller>
Controller* topIn(kit::ui::Window& window) {
    return dynamic_cast<Controller*>(kit::ui::topViewController(window.rootViewController()));
}

// How many items the grid shows at the top of its list.
std::size_t visibleItems(const kit::ui::CollectionView& grid);

struct Expected {
    // Per filter, the identities of the items the first screen shows, newest first.
    std::map<AssetFilter, std::vector<std::string>> firstScreens;
    std::map<AssetFilter, std::size_t> counts;
    std::size_t total = 0;  // items of Recents
};

// Reads every asset of Recents, newest first, as the grid orders them.
Expected expectedScreens(kit::photos::PhotoLibrary& library, std::size_t visible);

// The grid is not loading, and every item in view has its cell with a thumbnail; when `first`
// is given, the items in view at the top are those. `total` bounds the items at the end.
bool screenFilled(PhotoLibraryController& screen, const std::vector<std::string>& first,
                  std::size_t total);

}  // namespace bench
