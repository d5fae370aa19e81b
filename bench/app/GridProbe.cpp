/*
 * Measures what the library benchmark waits on: process wall and CPU time, resident memory, and
 * the photo grid's state. itemsInView turns the scroll position and the first item's frame into a
 * range of item indices. visibleItems and screenFilled are built on that range. expectedScreens
 * reads the library once, before anything is timed, to get each filter's length and the identities
 * its first screen must show. screenFilled is then polled from inside waitFor, which keeps the Qt
 * event loop running between checks so cells and thumbnails can arrive.
 */
#include "GridProbe.h"

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <charconv>
#include <fstream>

#include "kit/photos/PhotoLibrary.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/CollectionView.h"
#include "lumora/Scenes/PhotoLibrary/PhotoCollectionCell.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryController.h"

namespace bench {
namespace {

// Adds user and system time from getrusage, so every thread of the process counts.
double cpuMilliseconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Converts a timeval to milliseconds; for example, 1 s and 500000 µs give 1500.0.
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Numbers in the script's words never depend on the locale the application object took.
std::string fixed(double value) {
    // Formats with one decimal through to_chars, so 12.345 becomes "12.3" whatever the locale.
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr;
    return std::string(text, end);
}

// The items whose frames meet the viewport, at most up to `total`.
std::pair<std::size_t, std::size_t> itemsInView(const kit::ui::CollectionView& grid,
                                                std::size_t total) {
    // A null frame for the first item means nothing is laid out yet, so the range is empty.
    const QRect first = grid.frameFor({0, 0});
    if (first.isNull()) return {0, 0};
    const std::size_t columns = std::size_t(grid.columns());
    // The row pitch, gaps included, is the top of the first item of the second row minus the top
    // of the first item; every row is taken to have this pitch.
    const int step = grid.frameFor({0, int(columns)}).top() - first.top();
    const int top = grid.verticalScrollBar()->value();
    const int bottom = top + grid.viewport()->height();
    auto rowTop = [&](int row) { return first.top() + row * step; };
    // Guesses the first row one row early, clamped at 0; max(1, step) avoids dividing by zero. The
    // loop below then skips rows that end at or above the top of the viewport.
    int row = std::max(0, (top - first.top()) / std::max(1, step) - 1);
    while (rowTop(row) + first.height() <= top) ++row;
    // last is exclusive. For example, with first.top 0, step 100, height 90, scroll 250 and
    // viewport 400, row becomes 2 and last becomes 7.
    int last = row;
    while (rowTop(last) < bottom) ++last;
    // Rows become item indices by multiplying by columns, so 4 columns turn rows 2..7 into items
    // 8..28. Both ends are clamped to total because the last row may be partly filled.
    return {std::min(total, std::size_t(row) * columns),
            std::min(total, std::size_t(last) * columns)};
}

}  // namespace

// Both clocks are read at construction, so a Stopwatch times from the point where it is declared.
Stopwatch::Stopwatch() : start_(std::chrono::steady_clock::now()), cpuStart_(cpuMilliseconds()) {}

std::string Stopwatch::words(const std::string& prefix) const {
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
            .count();
    // Repeats the prefix on both keys; the prefix "open_" gives "open_ms=812.4
    // open_cpu_ms=1033.0".
    return prefix + "ms=" + fixed(wall) + " " + prefix +
           "cpu_ms=" + fixed(cpuMilliseconds() - cpuStart_);
}

// Reads kB values and prints MiB with one decimal: "VmRSS: 204800 kB" gives rss_mb=200.0. A line
// without digits reports 0, and an unreadable file gives an empty string.
std::string memoryWords() {
    std::ifstream status("/proc/self/status");
    std::string line;
    std::string words;
    while (std::getline(status, line)) {
        for (const auto& [field, key] : {std::pair{"VmRSS:", "rss_mb="}, {"VmHWM:", "hwm_mb="}}) {
            if (!line.starts_with(field)) continue;
            const auto digits = line.find_first_of("0123456789");
            long kib = 0;
            if (digits != std::string::npos)
                std::from_chars(line.data() + digits, line.data() + line.size(), kib);
            // Words keep the file's order, and a space is added only between them.
            words += (words.empty() ? "" : " ") + std::string(key) + fixed(double(kib) / 1024);
        }
    }
    return words;
}

// ready is checked before any events are processed, so a condition that already holds returns true
// at once. Otherwise the loop gives up after 60000 ms.
bool waitFor(const std::function<bool()>& ready) {
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > 60000) return false;
        // Wakes on the next event (a thumbnail, a queued stream value, a timer) or soon after.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Passes an effectively unbounded total so clamping never shortens the range.
std::size_t visibleItems(const kit::ui::CollectionView& grid) {
    const auto [begin, end] = itemsInView(grid, std::size_t(-1) / 2);
    // Counts only when the range starts at item 0, that is, when the grid is at the top of its
    // list; otherwise it returns 0.
    return begin == 0 ? end : 0;
}

Expected expectedScreens(kit::photos::PhotoLibrary& library, std::size_t visible) {
    Expected expected;
    const auto albums =
        library.fetchAssetCollections(kit::photos::CollectionType::smartAlbum,
                                      kit::photos::CollectionSubtype::smartAlbumUserLibrary);
    // With no user-library smart album, the maps stay empty and total stays 0.
    if (albums.count() == 0) return expected;
    const auto assets =
        library.fetchAssets(albums.object(0), kit::photos::FetchOptions::newestFirst());
    expected.total = assets.count();
    // operator[] gives every filter an entry in firstScreens, even a filter that keeps no asset.
    for (AssetFilter filter : allAssetFilters()) expected.firstScreens[filter];
    assets.enumerate([&](const kit::photos::Asset& asset, std::size_t) {
        for (auto& [filter, identities] : expected.firstScreens) {
            if (!assetFilterKeeps(filter, asset)) continue;
            ++expected.counts[filter];
            // For example, with visible 24, a filter that keeps 1000 assets holds the first 24
            // identities and a count of 1000.
            if (identities.size() < visible) identities.push_back(asset.localIdentifier);
        }
        return true;
    });
    return expected;
}

bool screenFilled(PhotoLibraryController& screen, const std::vector<std::string>& first,
                  std::size_t total) {
    // The grid counts as unfilled while its activity indicator is animating.
    if (screen.activity()->isAnimating()) return false;
    kit::ui::CollectionView& grid = *screen.grid();
    const auto [begin, end] = itemsInView(grid, total);
    if (begin == end) return false;
    for (std::size_t i = begin; i < end; ++i) {
        // The cast yields null for a missing cell or for a cell of another type; either one counts
        // as not filled.
        auto* cell = dynamic_cast<PhotoCollectionCell*>(grid.cellAt({0, int(i)}));
        if (!cell || !cell->cellModel() || cell->photoImageView()->showsPlaceholder()) return false;
        // Indices are absolute, so when first is given, every item in view must lie within first's
        // length and match its identity at that index.
        if (!first.empty() && (i >= first.size() || cell->cellModel()->identity != first[i]))
            return false;
    }
    return true;
}

}  // namespace bench
