/*
 * Tests a storyboard parsed from a JSON description of scenes and segues: push, modal, edge sheet,
 * embed and swap. Controller and segue classes named in the description are registered with the
 * board, and a DI container completes each screen when it is instantiated. SetUp builds this
 * board, instantiates the initial navigation controller into a visible window and keeps its root
 * screen as `editor`. Animations run on a virtual clock, so each test calls `advance` to finish a
 * transition before checking the result. A separate parsing test checks that inconsistent
 * descriptions yield no board and a non-empty error.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "UiTestSupport.h"
#include "di/Container.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit::ui {
namespace {

// The object the container resolves during screen completion; none is resolvable until
// `registerPayload` installs a factory.
struct Configuration {
    QString payload;
};
// Built by the screen completion, copying the payload of whichever Configuration the container
// resolved at that moment.
struct ViewModel {
    QString payload;
};

// A screen completed by the container the way application screens are: a view model made
// from whatever configuration the container holds, or none.
class Screen : public testing::RecordingController {
public:
    using RecordingController::RecordingController;
    // Gives every screen a child widget named "body" at (0, 100, 390, 600). The embed segue's
    // "container": "body" targets this widget, and the tests expect the embedded view to fill it
    // from its own origin, as (0, 0, 390, 600).
    void loadView() override {
        auto* view = new QWidget;
        auto* body = new QWidget(view);
        body->setObjectName(QStringLiteral("body"));
        body->setGeometry(0, 100, 390, 600);
        setView(view);
    }
    // Records the identifier of each segue this controller prepares as source, e.g. "toDetail" on
    // the editor or "embedBody" on a detail while it loads.
    void prepare(StoryboardSegue& segue, QObject*) override { prepared << segue.identifier(); }
    // Null unless a Configuration could be resolved when the container completed this screen.
    std::shared_ptr<ViewModel> viewModel;
    QStringList prepared;
};

// A separate type, so the swap test can tell the swapped-in child from the Body screen by
// dynamic_cast.
class Other : public Screen {
public:
    using Screen::Screen;
};

// Main is the initial scene, a navigation controller rooted at Editor. "toDetail" is declared for
// both Editor and Page; Page is presented modally, so its push has no navigation controller to
// use. The edgeSheet and swap segues name segue classes that SetUp registers, and the embed segue
// names the "body" widget made by Screen::loadView.
constexpr const char* kDescription = R"({
  "initialScene": "Main",
  "scenes": [
    {"tag": "Main", "class": "NavigationController", "root": "Editor"},
    {"tag": "Editor", "class": "Screen"},
    {"tag": "Detail", "class": "Screen"},
    {"tag": "Sheet", "class": "Screen"},
    {"tag": "Page", "class": "Screen"},
    {"tag": "Body", "class": "Screen"},
    {"tag": "OtherBody", "class": "Other"}
  ],
  "segues": [
    {"source": "Editor", "identifier": "toDetail", "kind": "push", "destination": "Detail"},
    {"source": "Editor", "identifier": "toPage", "kind": "modal", "presentation": "overFullScreen",
     "destination": "Page"},
    {"source": "Editor", "identifier": "toSheet", "kind": "edgeSheet", "edge": "bottom",
     "class": "BottomSheetSegue", "destination": "Sheet", "preferredContentSize": [390, 300]},
    {"source": "Detail", "identifier": "embedBody", "kind": "embed", "container": "body",
     "destination": "Body"},
    {"source": "Detail", "identifier": "toOther", "kind": "swap", "class": "CrossFadeSwapSegue",
     "destination": "OtherBody"},
    {"source": "Page", "identifier": "toDetail", "kind": "push", "destination": "Detail"}
  ]
})";

class StoryboardTest : public testing::VirtualAnimationTime {
protected:
    // The base SetUp runs first so the virtual clock is installed before anything animates. The
    // container, the controller and segue classes and the per-tag completions are all registered
    // before the initial controller is instantiated, because that call already builds Editor.
    void SetUp() override {
        VirtualAnimationTime::SetUp();
        QString error;
        board = Storyboard::fromJson(QByteArray(kDescription), &error);
        ASSERT_TRUE(board) << error.toStdString();
        board->setContainer(&container);
        // All screens append to the fixture's single log, and each is named after the class it was
        // created for.
        board->registerControllerClass(QStringLiteral("Screen"), [this] {
            return std::make_shared<Screen>(QStringLiteral("Screen"), log);
        });
        board->registerControllerClass(QStringLiteral("Other"), [this] {
            return std::make_shared<Other>(QStringLiteral("Other"), log);
        });
        board->registerSegueClass(QStringLiteral("BottomSheetSegue"),
                                  [](const QString& id, ViewControllerPtr s, ViewControllerPtr d) {
                                      return std::make_shared<testing::BottomSheetSegue>(id, s, d);
                                  });
        board->registerSegueClass(QStringLiteral("CrossFadeSwapSegue"),
                                  [](const QString& id, ViewControllerPtr s, ViewControllerPtr d) {
                                      return std::make_shared<testing::CrossFadeSwapSegue>(id, s,
                                                                                           d);
                                  });
        // Completions are registered for these tags only; OtherBody gets none here, so an Other
        // never receives a view model.
        for (const char* tag : {"Editor", "Detail", "Sheet", "Page", "Body"}) {
            container.registerScreen<Screen>(tag, [](Screen& screen, di::Container& c) {
                // With no Configuration factory registered, resolution yields null and the screen
                // keeps a null view model, which the first test checks on the editor.
                auto config = c.resolve<Configuration>();
                if (!config) return;
                screen.viewModel = std::make_shared<ViewModel>(ViewModel{config->payload});
            });
        }
        root = board->instantiateInitialViewController();
        ASSERT_TRUE(root);
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        // Raw pointers into the tree held by `root`; they stay valid only while that tree is
        // alive.
        nav = dynamic_cast<NavigationController*>(root.get());
        ASSERT_TRUE(nav);
        editor = dynamic_cast<Screen*>(nav->topViewController());
        ASSERT_TRUE(editor);
    }
    // Registers a per-request factory that captures `payload`. Calling it again is expected to
    // make later instantiations see the newer payload.
    void registerPayload(const QString& payload) {
        container.registerFactory<Configuration>(di::Scope::perRequest, [payload](di::Resolver&) {
            return std::make_shared<Configuration>(Configuration{payload});
        });
    }

    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
    di::Container container;
    std::shared_ptr<Storyboard> board;
    Window window;
    ViewControllerPtr root;
    NavigationController* nav = nullptr;
    Screen* editor = nullptr;
};

// "first" is registered before the push and "second" after it, yet the detail keeps "first", so
// completion runs once, at instantiation. A second push creates a new Detail, which picks up
// "second".
TEST_F(StoryboardTest, InstantiationRunsTheContainerCompletion) {
    EXPECT_EQ(editor->storyboardTag(), QStringLiteral("Editor"));
    EXPECT_EQ(editor->viewModel, nullptr) << "no configuration registered: no view model";

    registerPayload(QStringLiteral("first"));
    ASSERT_TRUE(editor->performSegue(QStringLiteral("toDetail")));
    advance(1);
    registerPayload(QStringLiteral("second"));
    auto* detail = dynamic_cast<Screen*>(nav->topViewController());
    ASSERT_TRUE(detail && detail != editor);
    ASSERT_TRUE(detail->viewModel);
    EXPECT_EQ(detail->viewModel->payload, QStringLiteral("first"));

    // Popping without animation makes the editor top again at once, so it can push a second time.
    nav->popViewController(false);
    ASSERT_TRUE(editor->performSegue(QStringLiteral("toDetail")));
    advance(1);
    auto* again = dynamic_cast<Screen*>(nav->topViewController());
    ASSERT_TRUE(again && again->viewModel);
    EXPECT_EQ(again->viewModel->payload, QStringLiteral("second"))
        << "the later navigation's payload wins";
}

TEST_F(StoryboardTest, PushAndEmbedPlaceTheDestinations) {
    ASSERT_TRUE(editor->performSegue(QStringLiteral("toDetail")));
    // Checked before advancing the clock: prepare runs synchronously inside performSegue.
    EXPECT_EQ(editor->prepared, testing::strings({"toDetail"}));
    advance(1);
    auto* detail = dynamic_cast<Screen*>(nav->topViewController());
    ASSERT_TRUE(detail && detail != editor);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    // The embed ran while the detail loaded its view, into the named container.
    ASSERT_EQ(detail->children().size(), 1u);
    // The embed segue ran while the detail loaded its view, so exactly one child, Body, is
    // present.
    ViewController* body = detail->children().front().get();
    EXPECT_EQ(body->storyboardTag(), QStringLiteral("Body"));
    EXPECT_EQ(body->view()->parentWidget()->objectName(), QStringLiteral("body"));
    // The embedded view fills the 390×600 "body" widget, starting at that widget's origin.
    EXPECT_EQ(body->view()->geometry(), QRect(0, 0, 390, 600));
    EXPECT_TRUE(body->isAppeared());
    EXPECT_EQ(detail->prepared, testing::strings({"embedBody"}));
}

TEST_F(StoryboardTest, SwapReplacesTheEmbeddedChildAfterTheCrossFade) {
    ASSERT_TRUE(editor->performSegue(QStringLiteral("toDetail")));
    advance(1);
    auto* detail = dynamic_cast<Screen*>(nav->topViewController());
    ASSERT_TRUE(detail);
    // The detail's first child is Body, so Body is the outgoing controller and the detail is the
    // parent that hosts the swap.
    ASSERT_TRUE(detail->performSegue(QStringLiteral("toOther")));
    // 0.3 s is the cross-dissolve duration CrossFadeSwapSegue passes; after it, the completion has
    // removed Body and left Other as the only child.
    advance(0.3);
    ASSERT_EQ(detail->children().size(), 1u);
    auto* other = dynamic_cast<Other*>(detail->children().front().get());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->view()->geometry(), QRect(0, 0, 390, 600));
    EXPECT_TRUE(other->view()->isVisible());
}

TEST_F(StoryboardTest, ModalAndEdgeSheetKeepTheSourceBeneath) {
    ASSERT_TRUE(editor->performSegue(QStringLiteral("toPage")));
    advance(1);
    ASSERT_TRUE(nav->presentedViewController());
    EXPECT_EQ(nav->presentedViewController()->storyboardTag(), QStringLiteral("Page"));
    // The editor stays visible because Page is presented over full screen, leaving the presenter's
    // view in place.
    EXPECT_TRUE(editor->view()->isVisible());
    // A push from a screen outside any navigation controller presents instead.
    ViewController* page = nav->presentedViewController();
    // Page is not inside any navigation controller, so its push segue presents Detail from Page
    // instead.
    ASSERT_TRUE(page->performSegue(QStringLiteral("toDetail")));
    advance(1);
    EXPECT_EQ(page->presentedViewController()->storyboardTag(), QStringLiteral("Detail"));
    // Dismissing without animation clears the whole presented chain, so the sheet is then
    // presented from a clean state.
    nav->dismiss(false);
    ASSERT_EQ(nav->presentedViewController(), nullptr);

    ASSERT_TRUE(editor->performSegue(QStringLiteral("toSheet")));
    // Read before advancing the clock: the presented controller is already set when performSegue
    // returns.
    ViewController* sheet = nav->presentedViewController();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredContentSize(), QSize(390, 300));
    advance(0.4);
    // After the 0.4 s slide the sheet sits against the bottom edge: y = container height − 300 =
    // 544, which means the container is 844 tall.
    EXPECT_EQ(sheet->view()->geometry(), QRect(0, 544, 390, 300));
    // The animator dims the presenter's view; the editor's effective mode shows that dimming
    // reaching its view.
    EXPECT_EQ(effectiveTintAdjustmentMode(editor->view()), TintAdjustmentMode::dimmed);
    EXPECT_TRUE(editor->view()->isVisible());
}

// An unknown segue identifier returns false, an unknown scene tag instantiates to null, and a
// scene whose class has no registered factory parses but also instantiates to null.
TEST_F(StoryboardTest, UnknownSeguesAndClassesFailWithoutEffect) {
    EXPECT_FALSE(editor->performSegue(QStringLiteral("toNowhere")));
    EXPECT_EQ(board->instantiateViewController(QStringLiteral("Missing")), nullptr);
    auto bare = Storyboard::fromJson(
        R"({"scenes": [{"tag": "A", "class": "Unregistered"}], "initialScene": "A"})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->instantiateInitialViewController(), nullptr);
}

// Each case breaks exactly one rule fromJson checks. Each must return null and fill `error`.
TEST(StoryboardParsing, RejectsInconsistentDescriptions) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"not json", "{"},
        {"scene without class", R"({"scenes": [{"tag": "A"}]})"},
        {"duplicate scene",
         R"({"scenes": [{"tag": "A", "class": "X"}, {"tag": "A", "class": "Y"}]})"},
        {"unknown kind",
         R"({"scenes": [{"tag": "A", "class": "X"}], "segues": [{"source": "A",
             "identifier": "s", "kind": "teleport", "destination": "A"}]})"},
        {"edge sheet without edge",
         R"({"scenes": [{"tag": "A", "class": "X"}], "segues": [{"source": "A",
             "identifier": "s", "kind": "edgeSheet", "class": "C", "destination": "A"}]})"},
        {"swap without class",
         R"({"scenes": [{"tag": "A", "class": "X"}], "segues": [{"source": "A",
             "identifier": "s", "kind": "swap", "destination": "A"}]})"},
        {"unknown destination",
         R"({"scenes": [{"tag": "A", "class": "X"}], "segues": [{"source": "A",
             "identifier": "s", "kind": "push", "destination": "B"}]})"},
        {"navigation without root",
         R"({"scenes": [{"tag": "A", "class": "NavigationController"}]})"},
        {"unknown initial scene",
         R"({"initialScene": "B", "scenes": [{"tag": "A", "class": "X"}]})"},
    };
    for (const auto& [name, json] : cases) {
        QString error;
        EXPECT_EQ(Storyboard::fromJson(QByteArray(json), &error), nullptr) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

}  // namespace
}  // namespace kit::ui
