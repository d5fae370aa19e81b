// What a controller shows in a navigation bar while it is on top: title, bar button items,
// the back button's title for the next screen, and whether its own back button is hidden.
// Main thread only.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace kit::ui {

// A bar button shows its image when it has one, else its title.
struct BarButtonItem {
    QString title;
    QIcon image;
    std::function<void()> action;
    bool enabled = true;
    // Shown on hover; names the button's shortcut where it has one.
    QString toolTip{};
    // Escape presses it (a Close or Cancel item).
    bool cancel = false;
};

class NavigationItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString title() const { return title_; }
    void setTitle(const QString& title);

    const std::vector<BarButtonItem>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<BarButtonItem> items);
    void setLeftBarButtonItem(BarButtonItem item);
    const std::vector<BarButtonItem>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<BarButtonItem> items);
    void setRightBarButtonItem(BarButtonItem item);

    // Shown on the back button of the screen pushed above this one; unset uses this title.
    std::optional<QString> backButtonTitle() const { return backButtonTitle_; }
    void setBackButtonTitle(std::optional<QString> title);

    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides);

signals:
    void changed();

private:
    QString title_;
    std::vector<BarButtonItem> left_;
    std::vector<BarButtonItem> right_;
    std::optional<QString> backButtonTitle_;
    bool hidesBackButton_ = false;
};

}  // namespace kit::ui
