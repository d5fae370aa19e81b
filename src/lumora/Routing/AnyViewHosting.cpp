/*
 * Builds a transparent, margin-free container view and places the current root view in its
 * vertical layout, deleting any root it replaces.
 */
#include "lumora/Routing/AnyViewHosting.h"

#include <QVBoxLayout>
#include <QWidget>

#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

AnyViewHosting::AnyViewHosting(StoryboardOnly) {}

void AnyViewHosting::registerWith(kit::ui::Storyboard& storyboard) {
    storyboard.registerControllerClass(QStringLiteral("AnyViewHosting"), [] {
        return std::make_shared<AnyViewHosting>(StoryboardOnly{});
    });
}

void AnyViewHosting::loadView() {
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    kit::ui::setBackgroundColor(view, QColor(0, 0, 0, 0));
    setView(view);
}

void AnyViewHosting::setRootView(QWidget* rootView) {
    // Setting the same root again returns early, so it is not deleted while still in use.
    if (rootView == rootView_) return;
    // The QPointer is null if the old root was already destroyed elsewhere, and deleting null does
    // nothing.
    delete rootView_;
    rootView_ = rootView;
    if (rootView) view()->layout()->addWidget(rootView);
}
