#include "kit/ui/Window.h"

#include "kit/ui/detail/FillParent.h"
#include "kit/ui/detail/ViewControllerPrivate.h"

namespace kit::ui {

Window::Window(QWidget* parent) : QWidget(parent) {
    resize(390, 844);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

Window::~Window() {
    // Controllers delete their views; release them while the widgets still exist.
    if (root_) detail::ViewControllerPrivate::of(*root_).window = nullptr;
    root_.reset();
}

void Window::setRootViewController(ViewControllerPtr root) {
    if (root_ == root) return;
    if (root_) {
        const bool shown = root_->isAppeared();
        if (shown) root_->beginAppearanceTransition(false, false);
        if (root_->isViewLoaded()) {
            root_->view()->hide();
            root_->view()->setParent(nullptr);
        }
        if (shown) root_->endAppearanceTransition();
        detail::ViewControllerPrivate::of(*root_).window = nullptr;
    }
    root_ = std::move(root);
    if (!root_) return;
    detail::ViewControllerPrivate::of(*root_).window = this;
    QWidget* view = root_->view();
    view->setParent(this);
    detail::keepFillingParent(view);
    view->lower();
    view->show();
    if (isVisible()) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

void Window::makeKeyAndVisible() {
    show();
    if (root_ && !root_->isAppeared()) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

QWidget* Window::addPresentationLayer() {
    auto* layer = new QWidget(this);
    layer->setObjectName(QStringLiteral("presentationLayer"));
    detail::keepFillingParent(layer);
    layer->raise();
    layer->show();
    return layer;
}

}  // namespace kit::ui
