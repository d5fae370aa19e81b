// A real photo library on virtual time for the grid's tests: folders of small JPEGs (one
// located), the repositories and context the app builds, and a clock that runs handed-over work.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PhotoLibrary/PhotoLibraryFixture.h"
#include "lumora/Analytics/AnalyticsEvent.h"
#include "lumora/Platform/PhotoLibrary/FetchedCollectionRepository.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryContext.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryViewModel.h"
#include "rx/VirtualTimeScheduler.h"

namespace kit::services {
class UserDefaults;
}

namespace photo_grid_test {

// Virtual time that the library's threads can hand work to: runUntil() runs what is due now and
// waits for the next hand-over, so results from other threads arrive without a sleep.
class HandOverClock : public rx::Scheduler {
public:
    Clock::time_point now() const override { return time->now(); }
    rx::Disposable schedule(std::function<void()> work) override;
    rx::Disposable scheduleAfter(Duration delay, std::function<void()> work) override;

    // False when `done` still fails after ten seconds without anything to run.
    bool runUntil(const std::function<bool()>& done);

    const std::shared_ptr<rx::VirtualTimeScheduler> time =
        std::make_shared<rx::VirtualTimeScheduler>();

private:
    void handedOver();

    std::mutex mutex_;
    std::condition_variable posted_;
    bool pending_ = false;
};

class EventLog : public AnalyticsProvider {
public:
    void start() override {}
    void setUserId(const std::string&) override {}
    void log(const EnrichedAnalyticsEvent& event) override { events.push_back(event); }
    void setUserProperty(const UserProperty&) override {}
    std::vector<std::string> names() const;
    std::vector<EnrichedAnalyticsEvent> events;
};

// Latest values of a stream delivered on the clock's (the test's) thread.
template <class T>
struct Latest {
    std::vector<T> values;
    rx::Disposable subscription;

    void watch(const rx::Observable<T>& stream) {
        subscription = stream.subscribe([this](const T& value) { values.push_back(value); });
    }
    bool has() const { return !values.empty(); }
    T last() const { return values.back(); }
    ~Latest() { subscription.dispose(); }
};

// "Trip" holds five photos without location, dated 1 to 5 July 2023 (newest first in the grid
// is trip[4]); "Located" holds one photo with a location, dated 1 August 2023.
class GridTest : public photo_library_test::PhotoLibraryTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the library with `grant` and builds the repositories and context over it.
    void openWith(kit::photos::FolderGrant grant, const std::string& database = "library.sqlite",
                  const std::function<void(kit::photos::PhotoLibraryOptions&)>& adjust = {});
    std::shared_ptr<PhotoLibraryViewModel> makeViewModel(
        std::vector<kit::photos::Asset> preselected = {});
    // The indexed record of a photo file.
    kit::photos::Asset assetFor(const std::filesystem::path& file);

    std::filesystem::path tripFolder, locatedFolder;
    std::vector<std::filesystem::path> trip;
    std::filesystem::path located;

    std::shared_ptr<HandOverClock> clock = std::make_shared<HandOverClock>();
    std::shared_ptr<kit::photos::PhotoLibrary> library;
    std::shared_ptr<PhotoLibraryRepository> repository;
    std::shared_ptr<FetchedCollectionRepository> fetchedCollection;
    std::shared_ptr<PhotoLibraryContext> context;

    std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
    std::shared_ptr<kit::services::UserDefaults> defaults;
    std::vector<std::vector<kit::photos::Asset>> selections;
    int closes = 0;
};

}  // namespace photo_grid_test
