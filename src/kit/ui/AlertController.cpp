/*
 * Builds an alert shown inside the window: loadView() lays out an AlertView backdrop holding a
 * rounded Card with title, message and one button per action, and FadeTransition fades the
 * backdrop in on presentation and out on dismissal. Button clicks, Escape, Return and clicks
 * outside the card all become queued calls to tapAction(), cancel() or confirm(). tapAction()
 * finds the action by title, sets chosen_ so later choices are refused, and dismisses with that
 * action's handler. Because actions are found by title, of two actions with the same title the
 * first is always the one chosen.
 */
#include "kit/ui/AlertController.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include "kit/ui/Animation.h"
#include "kit/ui/Colors.h"
#include "kit/ui/KeyboardFocus.h"
#include "kit/ui/Transitioning.h"
#include "kit/ui/View.h"

namespace kit::ui {
namespace {

// Fixed card width in pixels; the height follows the card's layout.
constexpr int kCardWidth = 270;

// Serves both as the transitioning delegate the constructor installs and as the animator that
// delegate hands out for presenting and dismissing.
class FadeTransition : public AnimatedTransitioning, public TransitioningDelegate {
public:
    double transitionDuration(const TransitionContext*) const override {
        return AlertController::kFadeDuration;
    }
    void animateTransition(const std::shared_ptr<TransitionContext>& context) override {
        QWidget* shown = context->view(TransitionKey::to);
        // A presentation has a to-view and no from-view; anything else is taken as dismissal of
        // the from-view.
        const bool presenting = shown && !context->view(TransitionKey::from);
        QWidget* view = presenting ? shown : context->view(TransitionKey::from);
        if (presenting) {
            // The alert view covers the whole container; AlertView::resizeEvent then centres the
            // card inside it.
            view->setParent(context->containerView());
            view->setGeometry(context->containerView()->rect());
            view->show();
            // Focus goes to the backdrop so its keyPressEvent receives Escape and Return.
            view->setFocus();
            // Starts fully transparent so the animation below fades it in.
            setAlpha(view, 0);
        }
        // Duration 0 when the transition is not animated; the transition is reported complete
        // whether or not the fade ran to its end.
        animate(
            context->isAnimated() ? kFade : 0.0, [&] { setAlpha(view, presenting ? 1 : 0); },
            [context](bool) { context->completeTransition(true); });
    }
    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(
        ViewController*, ViewController*, ViewController*) override {
        return std::make_shared<FadeTransition>();
    }
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(
        ViewController*) override {
        return std::make_shared<FadeTransition>();
    }

private:
    static constexpr double kFade = AlertController::kFadeDuration;
};

// The backdrop and card. Input is handed to the controller through queued calls, so the
// controller may release this view while dismissing.
class AlertView : public QWidget {
public:
    explicit AlertView(AlertController& owner) : owner_(owner) {
        setFocusPolicy(Qt::StrongFocus);
        // The black fill at 0x33 alpha dims what lies under the alert.
        setBackgroundColor(this, QColor(0, 0, 0, 0x33));
    }
    // Set by loadView(); places the card and tells clicks inside it from clicks outside.
    QWidget* card = nullptr;

protected:
    // Taken here whatever the alert offers: an alert is answered, never closed past its actions.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            QMetaObject::invokeMethod(
                &owner_, [o = &owner_] { o->cancel(); }, Qt::QueuedConnection);
            return;
        }
        if (isReturnKey(event)) {
            QMetaObject::invokeMethod(
                &owner_, [o = &owner_] { o->confirm(); }, Qt::QueuedConnection);
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only a release over the backdrop outside the card's rectangle cancels; releases inside
        // the card do nothing here.
        if (card && !card->geometry().contains(event->position().toPoint()))
            QMetaObject::invokeMethod(
                &owner_, [o = &owner_] { o->cancel(); }, Qt::QueuedConnection);
    }
    void resizeEvent(QResizeEvent*) override {
        if (!card) return;
        card->adjustSize();
        // Width is pinned to kCardWidth and height taken from the size hint, then centred: an 800
        // by 600 backdrop and a 150-pixel card give x = 265, y = 225.
        const QSize size(kCardWidth, card->sizeHint().height());
        card->setGeometry(
            QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

private:
    AlertController& owner_;
};

class Card : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(namedColor(currentAppearance() == Appearance::dark
                                        ? "tertiarySystemBackground"
                                        : "secondarySystemBackground"));
        // 14-pixel corner radius, no outline.
        painter.drawRoundedRect(rect(), 14, 14);
    }
};

// Integer channels 0 to 255, alpha included, for use inside a style sheet.
QString cssColor(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QPushButton* actionButton(const AlertAction& action, QWidget* parent) {
    auto* button = new QPushButton(action.title, parent);
    button->setFlat(true);
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    // Tab reaches the actions; Space presses the focused one, Return the default one.
    button->setFocusPolicy(Qt::TabFocus);
    // With autoDefault off a focused button ignores Return, so the key reaches AlertView and picks
    // the default action instead.
    button->setAutoDefault(false);
    QString color = namedColor("systemBlue").name();
    QString weight = QStringLiteral("normal");
    // Destructive actions are red and cancel actions bold; all others are blue at normal weight.
    if (action.style == AlertActionStyle::destructive) color = namedColor("systemRed").name();
    if (action.style == AlertActionStyle::cancel) weight = QStringLiteral("bold");
    // %1 is the text colour, %2 the weight and %3 the separator line drawn above each button.
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-top: 1px solid %3; color: %1;"
                       " font-size: 17px; font-weight: %2; background: transparent; }"
                       " QPushButton:focus { background: rgba(0, 122, 255, 0.14); }")
            .arg(color, weight, cssColor(namedColor("separator"))));
    return button;
}

}  // namespace

AlertController::AlertController(QString title, QString message)
    : title_(std::move(title)), message_(std::move(message)) {
    setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    setTransitioningDelegate(std::make_shared<FadeTransition>());
}

void AlertController::addAction(AlertAction action) {
    actions_.push_back(std::move(action));
}

void AlertController::loadView() {
    auto* view = new AlertView(*this);
    auto* card = new Card;
    card->setParent(view);
    card->setObjectName(QStringLiteral("alertCard"));
    view->card = card;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 18, 0, 0);
    column->setSpacing(4);
    // An empty title or message adds no label at all.
    auto addLabel = [&](const QString& text, int pixelSize, bool bold) {
        if (text.isEmpty()) return;
        auto* label = new QLabel(text, card);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter);
        label->setContentsMargins(16, 0, 16, 0);
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        label->setFont(font);
        column->addWidget(label);
    };
    addLabel(title_, 17, true);
    addLabel(message_, 13, false);
    column->addSpacing(14);
    // Two actions sit side by side with the cancel action first; more are stacked.
    std::vector<const AlertAction*> ordered;
    // Each cancel action is inserted at the front, so several of them end up in reverse order of
    // adding; the others follow in order.
    for (const auto& a : actions_) {
        if (a.style == AlertActionStyle::cancel) ordered.insert(ordered.begin(), &a);
    }
    for (const auto& a : actions_) {
        if (a.style != AlertActionStyle::cancel) ordered.push_back(&a);
    }
    // For a column, cancel actions move to the end with the others' order kept: [OK, Cancel,
    // Delete] first becomes [Cancel, OK, Delete], then [OK, Delete, Cancel].
    if (actions_.size() != 2) {
        std::stable_partition(ordered.begin(), ordered.end(), [](const AlertAction* a) {
            return a->style != AlertActionStyle::cancel;
        });
    }
    QBoxLayout* buttons =
        actions_.size() == 2 ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
    buttons->setSpacing(0);
    for (const AlertAction* a : ordered) {
        QPushButton* button = actionButton(*a, card);
        // The title is captured rather than a pointer, and the tap is queued so the click handler
        // returns before any dismissal runs.
        QObject::connect(button, &QPushButton::clicked, this, [this, title = a->title] {
            QMetaObject::invokeMethod(
                this, [this, title] { tapAction(title); }, Qt::QueuedConnection);
        });
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    setView(view);
}

bool AlertController::tapAction(const QString& title) {
    // The first choice is final: a second click, key or queued call arriving before dismissal
    // completes returns false.
    if (chosen_) return false;
    for (const auto& action : actions_) {
        if (action.title != title) continue;
        chosen_ = true;
        dismiss(true, action.handler);
        return true;
    }
    return false;
}

const AlertAction* AlertController::defaultAction() const {
    for (const auto& action : actions_) {
        // The preferred title is looked up first and may name an action of any style.
        if (!preferred_.isEmpty() && action.title == preferred_) return &action;
    }
    for (const auto& action : actions_) {
        if (action.style == AlertActionStyle::normal) return &action;
    }
    return nullptr;
}

bool AlertController::confirm() {
    const AlertAction* action = defaultAction();
    // Goes through tapAction(), so Return obeys the same once-only rule as a click.
    return action && tapAction(action->title);
}

bool AlertController::cancel() {
    for (const auto& action : actions_) {
        // The first cancel action in adding order is the one chosen.
        if (action.style == AlertActionStyle::cancel) return tapAction(action.title);
    }
    return false;
}

}  // namespace kit::ui
