#include "lumora/Scenes/Location/Map/PassThroughView.h"

#include <QChildEvent>

// Qt finds the widget under the mouse by geometry and mask, so a mask of the children's frames
// sends every other point to the widgets beneath, as no event forwarding could (a forwarded press
// would not make the widget beneath the grabber of the following moves and release).
PassThroughView::PassThroughView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    updateHitRegion();
}

QRegion PassThroughView::hitRegion() const {
    QRegion region;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden() && !child->isWindow() &&
            !child->testAttribute(Qt::WA_TransparentForMouseEvents))
            region += child->geometry();
    }
    return region;
}

void PassThroughView::updateHitRegion() {
    const QRegion region = hitRegion();
    // An empty mask means no mask at all: the whole layer would take the mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents, region.isEmpty());
    if (region.isEmpty())
        clearMask();
    else
        setMask(region);
}

bool PassThroughView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded:
            if (auto* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType())
                child->installEventFilter(this);
            updateHitRegion();
            break;
        case QEvent::ChildRemoved:
            static_cast<QChildEvent*>(event)->child()->removeEventFilter(this);
            updateHitRegion();
            break;
        // A hidden window's children report their moves only once it is shown.
        case QEvent::Show:
        case QEvent::Polish:
            updateHitRegion();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

bool PassThroughView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (watched->parent() == this) updateHitRegion();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}
