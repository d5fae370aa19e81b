/*
 * Each setter stores its value and emits changed without comparing to the old value, so setting
 * the same value still redraws the bar; single-item setters wrap the item in a one-element list
 * and go through the list setter.
 */
#include "kit/ui/NavigationItem.h"

namespace kit::ui {

void NavigationItem::setTitle(const QString& title) {
    title_ = title;
    emit changed();
}

void NavigationItem::setLeftBarButtonItems(std::vector<BarButtonItem> items) {
    left_ = std::move(items);
    emit changed();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem item) {
    setLeftBarButtonItems({std::move(item)});
}

void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItem> items) {
    right_ = std::move(items);
    emit changed();
}

void NavigationItem::setRightBarButtonItem(BarButtonItem item) {
    setRightBarButtonItems({std::move(item)});
}

void NavigationItem::setBackButtonTitle(std::optional<QString> title) {
    backButtonTitle_ = std::move(title);
    emit changed();
}

void NavigationItem::setHidesBackButton(bool hides) {
    hidesBackButton_ = hides;
    emit changed();
}

}  // namespace kit::ui
