// The map search screen in an offscreen window, presented over the map source inside a navigation
// controller as in the app: the container completes it from the scene's own registration, typing
// goes through the real field and store on virtual time, rows are clicked, the chosen place
// reaches the opener's handler and the screen closes. The repository's answers and the local search
// are scripted at the edge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <map>

#include "../Routing/RoutingTestSupport.h"
#include "Editor/EditorTestSupport.h"
#include "di/Container.h"
#include "kit/maps/view/MapView.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/StoryboardSegue.h"
#include "kit/ui/Strings.h"
#include "lumora/Platform/MapSearch/MapSearchRegistration.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchController.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchItem.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchScene.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchViewModel.h"
#include "rx/BehaviorSubject.h"
#include "rx/MainScheduler.h"
#include "rx/PublishSubject.h"
#include "support/Clicks.h"

namespace {

using namespace std::chrono_literals;
using F = MapSearchFeature;
using kit::maps::SearchCompletion;
using Completions = std::vector<SearchCompletion>;
using TimePoint = rx::Scheduler::Clock::time_point;

// The three places the scripted repository returns for Paris, in the order the rows must show
// them.
const SearchCompletion kParis{"Paris", "Île-de-France, France", 2988507, {48.85341, 2.3488}};
const SearchCompletion kParisTexas{"Paris", "Texas, United States", 4717560, {33.66, -95.55}};
const SearchCompletion kParisTennessee{
    "Paris", "Tennessee, United States", 4646571, {36.302, -88.326}};

// The navigation controller's root is the Opener, which presents MapSearch modally over full
// screen through the toSearch segue; both scene classes are registered on the storyboard in SetUp.
const char* const kStoryboard = R"({
  "initialScene": "Main",
  "scenes": [
    {"tag": "Main", "class": "NavigationController", "root": "LocationMap"},
    {"tag": "LocationMap", "class": "Opener"},
    {"tag": "MapSearch", "class": "MapSearchController"}
  ],
  "segues": [
    {"source": "LocationMap", "identifier": "toSearch", "kind": "modal",
     "presentation": "overFullScreen", "destination": "MapSearch"}
  ]
})";

// Stands for the map source: a map beneath, and a hook to reach the search before it loads.
class Opener : public kit::ui::ViewController {
public:
    std::function<void(kit::ui::ViewController&)> onPrepare;
    // The destination has not loaded yet, so onPrepare can set the search controller's fields
    // before they are used.
    void prepare(kit::ui::StoryboardSegue& segue, QObject*) override {
        if (onPrepare) onPrepare(*segue.destination());
    }

protected:
    void loadView() override {
        auto* map = new kit::maps::MapView;
        // Gives the modal search, presented over full screen, a map beneath it.
        map->setRegion(kit::maps::Coordinate{48.8566, 2.3522}, 8000, 8000, false);
        setView(map);
    }
};

// The place service at the edge: each query is answered from the script 50 ms later, on the
// virtual clock, with nothing replayed to later listeners.
class ScriptedSearchRepository : public MapSearchRepositoryType {
public:
    explicit ScriptedSearchRepository(std::shared_ptr<rx::VirtualTimeScheduler> clock)
        : clock_(std::move(clock)) {}

    // The subject does not replay, so a listener that subscribes late misses earlier answers.
    rx::Observable<Completions> results() const override { return lists.asObservable(); }
    void setQuery(const std::string& text) override {
        queries.push_back(text);
        queriedAt.push_back(clock_->now());
        const auto it = answers.find(text);
        // Unscripted text gets an empty list rather than no answer, so any earlier rows are
        // replaced by none.
        const Completions list = it == answers.end() ? Completions{} : it->second;
        // The answer comes 50 ms after the query on the virtual clock; tests must advance past it
        // before rows appear.
        clock_->scheduleAfter(50ms, [lists = lists, list] { lists.onNext(list); });
    }

    std::map<std::string, Completions> answers;
    std::vector<std::string> queries;
    std::vector<TimePoint> queriedAt;
    rx::PublishSubject<Completions> lists;

private:
    std::shared_ptr<rx::VirtualTimeScheduler> clock_;
};

using test_support::click;

// Press and release go straight to the widget, with text as the characters it inserts.
void key(QWidget* widget, int code, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Shown on the offscreen platform and activated: the keyboard goes to the active window only.
std::unique_ptr<kit::ui::Window> activeWindow(kit::ui::ViewControllerPtr root) {
    auto window = std::make_unique<kit::ui::Window>();
    // The phone size, also used by the rendering test.
    window->resize(390, 844);
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    window->activateWindow();
    // Lets activation and showing take effect before the window is checked as active.
    QApplication::processEvents();
    EXPECT_TRUE(window->isActiveWindow());
    return window;
}

// On screen: shown, and not clipped away by the panel or the list.
bool onScreen(const QWidget* widget) {
    // Flushes posted layout and show events so visibility reflects the current rows.
    QCoreApplication::sendPostedEvents();
    // visibleRegion is empty when parents clip the widget entirely, which catches rows cut off by
    // the panel or the list.
    return widget->isVisible() && !widget->visibleRegion().isEmpty();
}

std::vector<std::string> rowTexts(const MapSearch& view) {
    std::vector<std::string> texts;
    // Rows in the form title | subtitle, the same form row() builds from a completion, so the two
    // compare directly.
    for (const auto* item : view.items())
        texts.push_back((item->title() + QStringLiteral(" | ") + item->subtitle()).toStdString());
    return texts;
}

std::string row(const SearchCompletion& completion) {
    return completion.title + " | " + completion.subtitle;
}

class MapSearchScreenTest : public routing_testing::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        // The screen's main-thread work runs on the same virtual clock as the repository, so
        // advance drives both.
        rx::setMainScheduler(clock);
        ASSERT_TRUE(home.isValid());
        // Analytics keeps its settings in a file in the temporary directory, so each test starts
        // with a fresh file, and events records the names logged.
        Analytics::setUserDefaults(std::make_shared<kit::services::UserDefaults>(
            home.filePath(QStringLiteral("defaults.json")).toStdString()));
        Analytics::setProvider(events);

        // Only the exact text Paris has scripted places.
        repository->answers = {{"Paris", {kParis, kParisTexas, kParisTennessee}}};
        container->registerInstance<MapSearchRepositoryType>(repository);
        // The tagged reachability stream the scene resolves; a BehaviorSubject hands its current
        // value to a screen opened later.
        container->registerInstance(std::make_shared<rx::Observable<bool>>(network.asObservable()),
                                    kNetworkReachabilityTag);
        // What the map source's router leaves in the container before its segue.
        container->registerFactory<MapSearchViewModel::Configuration>(
            di::Scope::perRequest, [this](di::Resolver&) {
                // perRequest gives each opened screen a new configuration whose handler records
                // the chosen location in the fixture.
                auto configuration = std::make_shared<MapSearchViewModel::Configuration>();
                configuration->setLocationHandler = [this](Location location) {
                    chosen.push_back(location);
                };
                return configuration;
            });
        // The scene's own registration is what completes MapSearchController from the container,
        // as in the app.
        registerMapSearchScene(*container);

        QString error;
        storyboard = kit::ui::Storyboard::fromJson(kStoryboard, &error);
        ASSERT_TRUE(storyboard) << error.toStdString();
        storyboard->registerControllerClass(QStringLiteral("Opener"),
                                            [] { return std::make_shared<Opener>(); });
        storyboard->registerControllerClass(QStringLiteral("MapSearchController"),
                                            [] { return std::make_shared<MapSearchController>(); });
        // Controllers made by the storyboard are completed from this container.
        storyboard->setContainer(container.get());
        root = storyboard->instantiateInitialViewController();
        auto* navigation = dynamic_cast<kit::ui::NavigationController*>(root.get());
        ASSERT_TRUE(navigation);
        // The opener is the navigation root's top controller.
        opener =
            std::dynamic_pointer_cast<Opener>(navigation->topViewController()->shared_from_this());
        ASSERT_TRUE(opener);
        // Set before any segue, so every opened search uses a local search that records the
        // completion and answers synchronously with localItems and no error.
        opener->onPrepare = [this](kit::ui::ViewController& destination) {
            if (auto* search = dynamic_cast<MapSearchController*>(&destination))
                search->localSearch = [this](const SearchCompletion& completion,
                                             kit::maps::LocalSearch::Completion done) {
                    resolved.push_back(completion);
                    done(localItems, std::nullopt);
                };
        };
        window = activeWindow(root);
    }
    void TearDown() override {
        // The window goes first, then the controller pointers, then Analytics and the main
        // scheduler are reset so nothing carries into the next test.
        window.reset();
        opener.reset();
        root.reset();
        Analytics::reset();
        rx::setMainScheduler(nullptr);
        VirtualTimeTest::TearDown();
    }

    // Opens the search as the map source does and lets it slide in.
    void open() {
        // Runs the segue as the map source would and fails the test if it cannot.
        ASSERT_TRUE(opener->performSegue(QStringLiteral("toSearch")));
        // The outermost container presents, as for every modal screen.
        search = dynamic_cast<MapSearchController*>(root->presentedViewController());
        // The screen must have its view model, store and view as soon as it is presented.
        ASSERT_TRUE(search && search->viewModel && search->store() && search->searchView());
        // One virtual second lets the presentation finish sliding in.
        advance(1);
    }

    MapSearch& view() { return *search->searchView(); }
    QLineEdit& field() { return *view().textField(); }
    const F::State& state() { return search->store()->state(); }
    // The search is shown by being presented over the root, so anything presented there means it
    // is open.
    bool isOpen() { return root->presentedViewController() != nullptr; }

    // Key by key into the field, `pause` apart on the virtual clock.
    void type(const QString& text, std::chrono::milliseconds pause = 0ms) {
        for (const QChar c : text) {
            // The key code is the uppercased character and the text the character as typed.
            key(&field(), c.toUpper().unicode(), QString(c));
            clock->advanceBy(pause);
        }
    }
    // Types and waits past the pause and the repository's answer.
    void searchFor(const QString& text) {
        type(text);
        // Half a second covers the 300 ms debounce plus the repository's 50 ms answer.
        advance(0.5);
    }

    QTemporaryDir home;
    std::shared_ptr<editor_testing::EventLog> events = std::make_shared<editor_testing::EventLog>();
    std::shared_ptr<ScriptedSearchRepository> repository =
        std::make_shared<ScriptedSearchRepository>(clock);
    rx::BehaviorSubject<bool> network{true};
    std::shared_ptr<di::Container> container = std::make_shared<di::Container>();
    std::shared_ptr<kit::ui::Storyboard> storyboard;
    kit::ui::ViewControllerPtr root;
    std::shared_ptr<Opener> opener;
    std::unique_ptr<kit::ui::Window> window;
    MapSearchController* search = nullptr;

    std::vector<Location> chosen;
    std::vector<SearchCompletion> resolved;
    std::vector<kit::maps::MapItem> localItems;
};

TEST_F(MapSearchScreenTest, OpensWithAnEmptyFocusedFieldAndItsPlaceholder) {
    open();
    EXPECT_EQ(field().placeholderText().toStdString(),
              kit::ui::localized("FIND_PLACE_OR_ENTER_COORDINATES"));
    EXPECT_TRUE(field().text().isEmpty());
    EXPECT_TRUE(view().items().empty());
    EXPECT_EQ(view().cornerRadius(), 10);
    EXPECT_TRUE(field().hasFocus());
    EXPECT_TRUE(view().isEditing());
    EXPECT_TRUE(view().clearButton()->isVisible());
    EXPECT_TRUE(state().isInternetReachable);
    EXPECT_TRUE(repository->queries.empty());
}

TEST_F(MapSearchScreenTest, QuickTypingSendsOneQuery300MillisecondsAfterTheLastKey) {
    open();
    const TimePoint start = clock->now();
    // Keys at 0, 100, 200, 300 and 400 ms, with the clock left at +500 ms.
    type(QStringLiteral("Paris"), 100ms);  // the last key at +400 ms
    EXPECT_EQ(state().searchText, "Paris");
    EXPECT_TRUE(repository->queries.empty());
    // Now at +699 ms: still nothing.
    clock->advanceBy(199ms);
    EXPECT_TRUE(repository->queries.empty());
    clock->advanceBy(1ms);
    // Exactly 300 ms after the last key, at +700 ms, the one query goes out.
    EXPECT_EQ(repository->queries, std::vector<std::string>{"Paris"});
    EXPECT_EQ(repository->queriedAt, std::vector<TimePoint>{start + 700ms});

    // The answer's places, as rows in the service's order.
    clock->advanceBy(50ms);
    EXPECT_EQ(rowTexts(view()),
              (std::vector<std::string>{row(kParis), row(kParisTexas), row(kParisTennessee)}));
    // Five more seconds bring no second query.
    advance(5);
    EXPECT_EQ(repository->queries.size(), 1u);
}

// Text set on the field from outside the keyboard (assistive tools, scripts) counts as typed.
TEST_F(MapSearchScreenTest, TextSetOnTheFieldIsSearchedLikeTypedText) {
    open();
    // setText sends no key events, yet the store sees the text at once and the debounce still
    // runs.
    field().setText(QStringLiteral("Paris"));
    EXPECT_EQ(state().searchText, "Paris");
    advance(1);
    EXPECT_EQ(repository->queries, std::vector<std::string>{"Paris"});
    EXPECT_EQ(view().items().size(), 3u);
}

TEST_F(MapSearchScreenTest, ATypedCoordinateIsTheFirstRowAndClickingItChoosesItAndCloses) {
    open();
    searchFor(QStringLiteral("48.8584, 2.2945"));
    ASSERT_FALSE(view().items().empty());
    const MapSearchItem* first = view().items().front();
    // The typed coordinate becomes the first row, written as lat. and lon. with the numbers as
    // typed.
    EXPECT_EQ(first->title().toStdString(), "lat. 48.8584 lon. 2.2945");
    EXPECT_EQ(first->subtitle().toStdString(), kit::ui::localized("SHOW_COORDINATE_ON_MAP"));

    click(view().items().front());
    // The analytics event is logged on the click itself, before the clock moves.
    EXPECT_EQ(events->names(),
              std::vector<std::string>{"location_screen_search_coordinate_clicked"});
    advance(1);
    EXPECT_EQ(chosen, std::vector<Location>{(Location{48.8584, 2.2945})});
    EXPECT_FALSE(isOpen());
    // A coordinate row skips the local search entirely.
    EXPECT_TRUE(resolved.empty());
}

TEST_F(MapSearchScreenTest, ClickingAPlaceResolvesItThroughTheLocalSearchAndCloses) {
    open();
    kit::maps::Placemark placemark;
    placemark.coordinate = kit::maps::Coordinate{33.6609, -95.5555};
    localItems = {{"Paris", placemark}};
    searchFor(QStringLiteral("Paris"));
    ASSERT_EQ(view().items().size(), 3u);

    // Row 1 is the Texas completion; the local search answers with a slightly different
    // coordinate, so chosen shows that the placemark's coordinate wins over the completion's own.
    click(view().items()[1]);
    EXPECT_EQ(events->names(), std::vector<std::string>{"location_screen_search_result_clicked"});
    advance(1);
    EXPECT_EQ(resolved, std::vector<SearchCompletion>{kParisTexas});
    EXPECT_EQ(chosen, std::vector<Location>{(Location{33.6609, -95.5555})});
    EXPECT_FALSE(isOpen());
}

TEST_F(MapSearchScreenTest, APlaceThatResolvesToNothingShowsTheErrorAndTheScreenStays) {
    open();
    searchFor(QStringLiteral("Paris"));
    // localItems is empty, so the local search answers with no items and no error, which ends in
    // the alert.
    click(view().items()[0]);
    advance(1);
    EXPECT_EQ(resolved, std::vector<SearchCompletion>{kParis});
    EXPECT_TRUE(chosen.empty());
    auto* alert = search->presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle().toStdString(), kit::ui::localized("ERROR"));
    EXPECT_EQ(alert->message().toStdString(), kit::ui::localized("CANNOT_GET_SEARCH_LOCATION"));

    // tapAction returns false if the alert has no action with that title.
    ASSERT_TRUE(alert->tapAction(QString::fromStdString(kit::ui::localized("OK"))));
    advance(1);
    EXPECT_FALSE(search->presentedAlert());
    EXPECT_FALSE(state().alert);
    EXPECT_TRUE(isOpen());
    // The search stays presented and keeps its rows after the alert closes.
    EXPECT_EQ(root->presentedViewController(), search);
    EXPECT_EQ(view().items().size(), 3u);
}

TEST_F(MapSearchScreenTest, OfflineNoSearchStartsButTheCoordinateRowWorks) {
    // Set before opening so the new screen gets false at once from the BehaviorSubject.
    network.onNext(false);
    open();
    EXPECT_FALSE(state().isInternetReachable);
    searchFor(QStringLiteral("Paris"));
    // Offline nothing subscribes to the repository's lists, so a place name gives no rows.
    EXPECT_FALSE(repository->lists.hasObservers());
    EXPECT_TRUE(view().items().empty());

    // Selecting all makes the typed coordinate replace Paris instead of extending it.
    field().selectAll();
    searchFor(QStringLiteral("-33.8679 151.2153"));
    EXPECT_FALSE(repository->lists.hasObservers());
    ASSERT_EQ(view().items().size(), 1u);
    EXPECT_EQ(view().items()[0]->title().toStdString(), "lat. -33.8679 lon. 151.2153");
    click(view().items()[0]);
    advance(1);
    EXPECT_EQ(chosen, std::vector<Location>{(Location{-33.8679, 151.2153})});
    EXPECT_FALSE(isOpen());
}

TEST_F(MapSearchScreenTest, DeletingTheTextEmptiesTheRowsButTheClearButtonOnlyTheText) {
    open();
    searchFor(QStringLiteral("Paris"));
    ASSERT_EQ(view().items().size(), 3u);

    ASSERT_TRUE(view().clearButton()->isVisible());
    // The clear button empties the field and the text in state but leaves the rows and the focus.
    click(view().clearButton());
    EXPECT_TRUE(field().text().isEmpty());
    EXPECT_EQ(state().searchText, "");
    advance(1);
    EXPECT_EQ(view().items().size(), 3u);
    EXPECT_TRUE(field().hasFocus());
    // Clearing starts no new query.
    EXPECT_EQ(repository->queries, std::vector<std::string>{"Paris"});

    QCoreApplication::sendPostedEvents();
    // Height with three rows, to show below that the panel shrinks for one row.
    const int threeRowsHigh = view().panel()->height();
    searchFor(QStringLiteral("48.85, 2.29"));
    ASSERT_EQ(view().items().size(), 1u);  // the earlier places went with the new answer
    QCoreApplication::sendPostedEvents();
    EXPECT_LT(view().panel()->height(), threeRowsHigh);  // the panel follows its rows
    EXPECT_TRUE(onScreen(view().items()[0]));
    // The hosting widget reports the search view's size hint, so the panel's size follows its rows
    // outward.
    EXPECT_EQ(search->hosting()->sizeHint(), view().sizeHint());
    // Eleven backspaces delete all of 48.85, 2.29, and the rows empty at once rather than after a
    // debounce.
    for (int i = 0; i < 11; ++i) key(&field(), Qt::Key_Backspace);
    EXPECT_TRUE(field().text().isEmpty());
    EXPECT_TRUE(view().items().empty());
    advance(1);
    EXPECT_TRUE(view().items().empty());
}

TEST_F(MapSearchScreenTest, TheKeyboardMovesBetweenRowsChoosesAndCloses) {
    open();
    kit::maps::Placemark placemark;
    placemark.coordinate = kit::maps::Coordinate{36.302, -88.326};
    localItems = {{"Paris", placemark}};
    searchFor(QStringLiteral("Paris"));
    // The first row is highlighted as soon as rows arrive.
    EXPECT_EQ(view().highlightedRow(), std::optional<std::size_t>(0));
    key(&field(), Qt::Key_Down);
    key(&field(), Qt::Key_Down);
    key(&field(), Qt::Key_Down);  // stays on the last row
    key(&field(), Qt::Key_Up);
    key(&field(), Qt::Key_Down);
    // Down, down, down, up, down: 0 to 1 to 2, stays at 2, back to 1, then 2.
    EXPECT_EQ(view().highlightedRow(), std::optional<std::size_t>(2));
    EXPECT_TRUE(view().items()[2]->isHighlighted());
    EXPECT_FALSE(view().items()[0]->isHighlighted());
    // Return chooses the highlighted Tennessee row, which is resolved through the local search.
    key(&field(), Qt::Key_Return);
    advance(1);
    EXPECT_EQ(resolved, std::vector<SearchCompletion>{kParisTennessee});
    EXPECT_EQ(chosen, std::vector<Location>{(Location{36.302, -88.326})});
    EXPECT_FALSE(isOpen());
}

TEST_F(MapSearchScreenTest, ReturnChoosesTheFirstRowAndEscapeCloses) {
    open();
    // 1, 2 parses as a coordinate, so Return chooses that first row.
    searchFor(QStringLiteral("1, 2"));
    key(&field(), Qt::Key_Return);
    advance(1);
    EXPECT_EQ(chosen, std::vector<Location>{(Location{1, 2})});
    EXPECT_FALSE(isOpen());

    open();
    // Weak references show that the closed screen and its store are destroyed, not just hidden.
    std::weak_ptr<kit::ui::ViewController> closed = search->shared_from_this();
    std::weak_ptr<MapSearch::Store> store = search->store();
    searchFor(QStringLiteral("Paris"));
    field().selectAll();
    type(QStringLiteral("Lyon"));  // waiting for its pause while the screen closes
    // Escape closes the screen while the Lyon debounce is still pending.
    key(&field(), Qt::Key_Escape);
    advance(1);
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_FALSE(isOpen());
    // The screen goes with its store, and nothing of it runs on.
    EXPECT_TRUE(closed.expired());
    EXPECT_TRUE(store.expired());
    // Lyon never reaches the repository: its pending debounce went with the store.
    EXPECT_EQ(repository->queries, (std::vector<std::string>{"1, 2", "Paris"}));

    open();
    key(&field(), Qt::Key_Return);  // no rows: nothing to choose
    advance(1);
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(MapSearchScreenTest, AClickBesideThePanelClosesTheSearchAndOneInsideDoesNot) {
    open();
    searchFor(QStringLiteral("Paris"));
    MapSearch& searchView = view();
    // Taken before the focus changes, to aim a click below the panel later.
    const QRect panel = searchView.panel()->geometry();
    // Leaving the field ends editing; a click on its row gives it the keyboard back.
    field().clearFocus();
    EXPECT_FALSE(searchView.isEditing());
    EXPECT_FALSE(searchView.clearButton()->isVisible());
    // A click inside the panel near its bottom edge neither closes the search nor gives the field
    // focus.
    click(searchView.panel(), QPoint(2, searchView.panel()->height() - 2));
    EXPECT_FALSE(field().hasFocus());
    click(searchView.searchRow(), QPoint(2, 2));
    advance(1);
    EXPECT_TRUE(isOpen());
    EXPECT_TRUE(field().hasFocus());
    EXPECT_TRUE(searchView.isEditing());
    EXPECT_TRUE(searchView.clearButton()->isVisible());

    // 40 pixels below the panel lies outside it, which closes the search without choosing
    // anything.
    click(&searchView, QPoint(panel.center().x(), panel.bottom() + 40));
    advance(1);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(chosen.empty());
}

// The PNGs go to MAP_SEARCH_SNAPSHOT_DIR when it is set.
TEST_F(MapSearchScreenTest, RendersEachStateAtPhoneAndDesktopSizes) {
    // Empty when unset, and then images are checked but not saved.
    const QString out = qEnvironmentVariable("MAP_SEARCH_SNAPSHOT_DIR");
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        // Reachability is set back to true for each size, since the previous size left it false.
        network.onNext(true);
        open();
        auto snapshot = [&](const char* name) {
            advance(1);
            QCoreApplication::sendPostedEvents();
            const QImage image = window->grab().toImage();
            EXPECT_FALSE(image.isNull()) << name;
            // The grab is in device pixels, so its size is the window size times the ratio.
            EXPECT_EQ(image.size(), size * image.devicePixelRatio());
            if (!out.isEmpty())
                image.save(QDir(out).filePath(QStringLiteral("map-search-%1-%2x%3.png")
                                                  .arg(QString::fromLatin1(name))
                                                  .arg(size.width())
                                                  .arg(size.height())));
        };
        snapshot("empty");
        searchFor(QStringLiteral("Paris"));
        snapshot("places");
        for (const auto* item : view().items()) EXPECT_TRUE(onScreen(item));
        field().selectAll();
        searchFor(QStringLiteral("48.8584, 2.2945"));
        snapshot("coordinate");
        ASSERT_EQ(view().items().size(), 1u);
        EXPECT_TRUE(onScreen(view().items()[0]));
        key(&field(), Qt::Key_Escape);
        advance(1);

        network.onNext(false);
        open();
        // Offline, this text still gives exactly one row and no place rows.
        searchFor(QStringLiteral("48.8584 2.2945 Paris"));
        snapshot("offline");
        ASSERT_EQ(view().items().size(), 1u);
        EXPECT_TRUE(onScreen(view().items()[0]));
        key(&field(), Qt::Key_Escape);
        advance(1);
        // The offline screen must be closed before the next size opens a new one.
        ASSERT_FALSE(isOpen());
    }
}

// The composition the app runs: the scene over the process's repository and its completer on the
// gazetteer, with the network gone.
class MapSearchCompositionTest : public routing_testing::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        rx::setMainScheduler(clock);
    }
    void TearDown() override {
        rx::setMainScheduler(nullptr);
        VirtualTimeTest::TearDown();
    }
};

TEST_F(MapSearchCompositionTest, SearchIsReachableWhenTheNetworkOrTheOfflineSearchIs) {
    struct Case {
        bool network;
        bool offline;
        bool reachable;
    };
    // All four combinations; reachable is false only when both the network and the offline search
    // are false.
    for (const Case c : {Case{false, false, false}, Case{true, false, true},
                         Case{false, true, true}, Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "network " << c.network << " offline " << c.offline);
        std::vector<bool> seen;
        // just emits a single value, so each case must record exactly one result.
        mapSearchReachability(rx::Observable<bool>::just(c.network), [&] {
            return c.offline;
        }).subscribe([&](const bool& reachable) { seen.push_back(reachable); });
        EXPECT_EQ(seen, std::vector<bool>{c.reachable});
    }
}

TEST_F(MapSearchCompositionTest, WithTheNetworkGoneTheGazetteerStillAnswersInTheAppsScreen) {
    di::Container container;
    kit::maps::SearchCompleter::Options options;
    options.scheduler = clock;
    // The real completer, on the virtual clock, used in place of scripted answers.
    container.registerInstance(std::make_shared<MapSearchCompleter>(
        std::make_unique<kit::maps::SearchCompleter>(options), clock));
    // Builds the process's repository on the completer registered above.
    registerMapSearchRepository(container);
    // The network is gone from the start.
    rx::BehaviorSubject<bool> network{false};
    container.registerInstance(std::make_shared<rx::Observable<bool>>(network.asObservable()),
                               kNetworkReachabilityTag);
    std::vector<Location> chosen;
    container.registerFactory<MapSearchViewModel::Configuration>(
        di::Scope::perRequest, [&](di::Resolver&) {
            auto configuration = std::make_shared<MapSearchViewModel::Configuration>();
            configuration->setLocationHandler = [&](Location l) { chosen.push_back(l); };
            return configuration;
        });
    registerMapSearchScene(container);

    QString error;
    // The app's own storyboard, so the MapSearch scene is made as the app makes it.
    auto storyboard = loadAppStoryboard(&container, &error);
    ASSERT_TRUE(storyboard) << error.toStdString();
    auto made = storyboard->instantiateViewController(QStringLiteral("MapSearch"));
    auto search = std::dynamic_pointer_cast<MapSearchController>(made);
    ASSERT_TRUE(search && search->viewModel);

    std::vector<bool> reachable;
    search->isInternetReachable.subscribe([&](const bool& r) { reachable.push_back(r); });
    // The screen reports reachable even with the network false, because the offline search counts.
    EXPECT_EQ(reachable, std::vector<bool>{true});

    auto window = activeWindow(search);
    advance(1);
    ASSERT_TRUE(search->store());
    EXPECT_TRUE(search->store()->state().isInternetReachable);
    MapSearch& view = *search->searchView();
    for (const QChar c : QStringLiteral("Zurich"))
        key(view.textField(), c.toUpper().unicode(), QString(c));
    advance(1);
    ASSERT_FALSE(view.items().empty());
    // Zurich typed without the umlaut is answered by the gazetteer with Zürich as the first row.
    EXPECT_EQ(view.items()[0]->title().toStdString(), "Zürich");
    EXPECT_EQ(view.items()[0]->subtitle().toStdString(), "Zürich, Switzerland");
}

}  // namespace
