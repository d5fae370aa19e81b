/*
 * Runs the photo preview screen. loadView builds a dark backdrop that closes the preview on
 * Escape, and viewDidLoad adds a backdrop tap that does the same. makeScreen builds the feature
 * store and its screen at most once, either during the embed segue or straight into the layout.
 * Alert state from the store is mirrored into presented alerts, and a confirmed location dismisses
 * the preview before the view model's handler runs. The backdrop and confirmation callbacks hold
 * the controller weakly, so work that lands after it is gone does nothing.
 */
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewController.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "kit/ui/AlertController.h"
#include "kit/ui/Colors.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/StoryboardSegue.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/View.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Routing/AnyViewHosting.h"
#include "lumora/Scenes/AlertPresentation.h"
#include "lumora/Scenes/Location/LocationEvent.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewViewModel.h"
#include "rx/MainScheduler.h"

namespace {

using Feature = PhotoPreviewFeature;

// The backdrop: takes the keyboard so Escape reaches it from anywhere in the preview.
class BackdropView : public QWidget {
public:
    explicit BackdropView(std::function<void()> onEscape) : onEscape_(std::move(onEscape)) {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && onEscape_) {
            event->accept();
            // The handler is copied before the call, so the call runs on its own copy even if the
            // backdrop is torn down meanwhile.
            auto onEscape = onEscape_;
            onEscape();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> onEscape_;
};

}  // namespace

PhotoPreviewController::PhotoPreviewController() = default;
PhotoPreviewController::~PhotoPreviewController() = default;

kit::ui::AlertController* PhotoPreviewController::presentedAlert() const {
    return alert_.shown();
}

void PhotoPreviewController::loadView() {
    // weak_from_this needs the controller to be owned by a shared_ptr. The backdrop's closure
    // therefore cannot keep the controller alive.
    std::weak_ptr<ViewController> weak = weak_from_this();
    auto* view = new BackdropView([weak] {
        if (auto self = std::static_pointer_cast<PhotoPreviewController>(weak.lock()))
            self->close();
    });
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QColor backdrop = kit::ui::namedColor("black");
    backdrop.setAlpha(kBackdropAlpha);
    kit::ui::setBackgroundColor(view, backdrop);
    setView(view);
}

void PhotoPreviewController::prepare(kit::ui::StoryboardSegue& segue, QObject*) {
    // Only the embed segue into an AnyViewHosting gets the screen, and makeScreen's guard stops a
    // second screen from being made.
    if (segue.identifier() != QLatin1String(kEmbedSegue)) return;
    auto* hosting = dynamic_cast<AnyViewHosting*>(segue.destination());
    if (!hosting) return;
    if (auto* screen = makeScreen()) hosting->setRootView(screen);
}

void PhotoPreviewController::viewDidLoad() {
    navigationItem().setBackButtonTitle(QString());
    Analytics::log(LocationEvent::photoPreviewOpened());
    // Clicks the photo and the button keep reach the backdrop: they fell beside the content.
    std::weak_ptr<ViewController> weak = weak_from_this();
    backgroundTap_ = new kit::ui::TapGestureRecognizer(view(), [weak](QPoint) {
        if (auto self = std::static_pointer_cast<PhotoPreviewController>(weak.lock()))
            self->close();
    });
    // Made in code, without the storyboard's embed: the screen goes straight into the view.
    if (!screen_) {
        // A set screen_ means prepare has already embedded the screen, so it is not added twice.
        if (auto* screen = makeScreen()) view()->layout()->addWidget(screen);
    }
}

void PhotoPreviewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Focus goes to the backdrop so Escape works without a click first.
    view()->setFocus(Qt::OtherFocusReason);
    if (screen_) screen_->appear();
}

void PhotoPreviewController::close() {
    // closing_ makes close one-shot, and nothing closes while another controller, such as an
    // alert, is presented over this one.
    if (closing_ || presentedViewController()) return;
    closing_ = true;
    Analytics::log(LocationEvent::photoPreviewClosed());
    dismiss(true);
}

PhotoPreviewScreen* PhotoPreviewController::makeScreen() {
    // Returns null without a view model or once a store exists, so each caller adds nothing in
    // those cases.
    if (!viewModel || store_) return nullptr;
    PhotoPreviewEnvironment environment;
    environment.asset = viewModel->asset;
    environment.useCases = viewModel->useCases;
    // The selection changes only once the preview has gone, so the location screen shows it
    // uncovered; nothing happens once this screen is gone before the main thread's turn.
    std::weak_ptr<ViewController> weak = weak_from_this();
    environment.confirmLocation = [weak](Location location) {
        rx::mainScheduler()->schedule([weak, location] {
            auto self = std::static_pointer_cast<PhotoPreviewController>(weak.lock());
            // closing_ also blocks a confirmation that follows a backdrop close, as well as a
            // second confirmation.
            if (!self || self->closing_) return;
            self->closing_ = true;
            // The handler is copied out before dismissal, so the completion does not need the
            // controller.
            auto handler = self->viewModel->setLocationFromPhoto;
            self->dismiss(true, [handler, location] {
                if (handler) handler(location);
            });
        });
    };
    // The store starts from an empty state; its reducer carries the environment built above.
    store_ = std::make_shared<Store>(Feature::State{}, Feature(std::move(environment)).reducer());
    // Each change of the alert state presents or removes the alert; the subscription lives as long
    // as bag_.
    store_->observe(&Feature::State::alert)
        .subscribe([this](const std::optional<Feature::AlertState>& alert) { showAlert(alert); })
        .disposed(bag_);
    screen_ = new PhotoPreviewScreen(store_);
    return screen_;
}

void PhotoPreviewController::showAlert(const std::optional<Feature::AlertState>& alert) {
    // The answer comes once the alert has faded out; this screen may be gone by then.
    std::weak_ptr<ViewController> weak = weak_from_this();
    // The alert's answers return to the store as presentation actions, where withAlert clears the
    // alert state.
    alert_.show(*this, alert, [weak](store::PresentationAction<store::NoAlertAction> action) {
        auto self = std::static_pointer_cast<PhotoPreviewController>(weak.lock());
        if (self && self->store_) self->store_->send(action);
    });
}
