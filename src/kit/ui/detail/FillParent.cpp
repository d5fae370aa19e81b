/*
 * Sizes a child to its parent's rect at once and again after each resize of the parent, through an
 * event filter on the parent that the child owns, so the filter goes away with the child.
 */
#include "kit/ui/detail/FillParent.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace kit::ui::detail {
namespace {

class Filler : public QObject {
public:
    explicit Filler(QWidget* child) : QObject(child), child_(child) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && child_ && child_->parentWidget() == watched)
            child_->setGeometry(child_->parentWidget()->rect());
        // Returning false lets the parent handle the resize as well.
        return false;
    }

private:
    QPointer<QWidget> child_;
};

}  // namespace

void keepFillingParent(QWidget* child) {
    QWidget* parent = child->parentWidget();
    if (!parent) return;
    child->setGeometry(parent->rect());
    parent->installEventFilter(new Filler(child));
}

}  // namespace kit::ui::detail
