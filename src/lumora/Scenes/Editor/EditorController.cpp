/*
 * Hosts the editor screen and connects it to its store, router and alerts. `makeScreen` builds the
 * store and screen at most once. It is reached either from `prepare`, for the storyboard's embed
 * segue into a hosting controller, or from `viewDidLoad` when no embed produced a screen. The
 * store's alert state is forwarded to `FeatureAlert`. Alert answers and navigation requests reach
 * back through a weak pointer, so a closed screen simply drops them.
 */
#include "lumora/Scenes/Editor/EditorController.h"

#include <QVBoxLayout>

#include "kit/ui/AlertController.h"
#include "kit/ui/Colors.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/StoryboardSegue.h"
#include "kit/ui/Strings.h"
#include "kit/ui/Symbols.h"
#include "kit/ui/View.h"
#include "lumora/Routing/AnyViewHosting.h"
#include "lumora/Scenes/AlertPresentation.h"
#include "lumora/Scenes/Editor/EditorRouter.h"
#include "lumora/Scenes/Editor/EditorViewModel.h"
#include "rx/MainScheduler.h"

namespace {

using Feature = EditorFeature;

}  // namespace

EditorController::EditorController() = default;
EditorController::~EditorController() = default;

kit::ui::AlertController* EditorController::presentedAlert() const {
    return alert_.shown();
}

void EditorController::loadView() {
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The container view uses the system background, so no gap shows around the hosted screen.
    kit::ui::setBackgroundColor(view, kit::ui::namedColor("systemBackground"));
    setView(view);
}

void EditorController::prepare(kit::ui::StoryboardSegue& segue, QObject*) {
    // Only the editor's embed segue is handled; every other segue passes untouched.
    if (segue.identifier() != QLatin1String(kEmbedSegue)) return;
    auto* hosting = dynamic_cast<AnyViewHosting*>(segue.destination());
    if (!hosting) return;
    // When `makeScreen` returns null, the hosting controller gets no root view.
    if (auto* screen = makeScreen()) hosting->setRootView(screen);
}

void EditorController::viewDidLoad() {
    navigationItem().setBackButtonTitle(QString());
    navigationItem().setRightBarButtonItem({QString::fromStdString(kit::ui::localized("SETTINGS")),
                                            kit::ui::symbolImage("gearshape"), [this] {
                                                if (router) router->toSettings();
                                            }});
    // Made in code, without the storyboard's embed: the screen goes straight into the view.
    if (!screen_) {
        if (auto* screen = makeScreen()) view()->layout()->addWidget(screen);
    }
}

void EditorController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // The base class runs first, then the screen learns that it is visible.
    if (screen_) screen_->appear();
}

EditorScreen* EditorController::makeScreen() {
    // Returns null when there is no view model, or when a store already exists. This keeps a
    // second call from building a second store or adding the screen twice.
    if (!viewModel || store_) return nullptr;
    EditorEnvironment environment;
    environment.useCases = viewModel->useCases;
    // Navigation waits for the main thread and is dropped once this screen is gone.
    std::weak_ptr<ViewController> weak = weak_from_this();
    environment.navigate = [weak](const EditorRouter::Segue& segue) {
        // The hop to main happens even when `navigate` is called on main, so the router always
        // acts outside the reducer's call.
        rx::mainScheduler()->schedule([weak, segue] {
            // `weak_from_this` refers to this controller, so the downcast restores its own type.
            auto controller = std::static_pointer_cast<EditorController>(weak.lock());
            if (controller && controller->router) controller->router->navigate(segue);
        });
    };
    store_ = std::make_shared<Store>(Feature::State{}, Feature(std::move(environment)).reducer());
    // The subscription captures a raw `this`; it is tied to `bag_`, a member of this controller.
    store_->observe(&Feature::State::alert)
        .subscribe([this](const std::optional<Feature::AlertState>& alert) { showAlert(alert); })
        .disposed(bag_);
    // `screen_` is a QPointer, so it reads as null once the widget is deleted.
    screen_ = new EditorScreen(store_);
    return screen_;
}

void EditorController::showAlert(const std::optional<EditorFeature::AlertState>& alert) {
    // The answer comes once the alert has faded out; this screen may be gone by then.
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Every alert state, cleared ones included, goes to `FeatureAlert`, which takes down a shown
    // alert when the state clears.
    alert_.show(*this, alert, [weak](store::PresentationAction<Feature::Alert> action) {
        auto self = std::static_pointer_cast<EditorController>(weak.lock());
        if (self && self->store_) self->store_->send(action);
    });
}
