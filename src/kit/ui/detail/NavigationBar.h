// The bar on top of a navigation controller: back button or left items, title, right items.
// Main thread only.
#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>
#include <functional>
#include <optional>

#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"

namespace kit::ui::detail {

// A borderless button drawn in the tint colour, greyed while its view is dimmed.
class BarButton : public QAbstractButton {
public:
    BarButton(const QString& title, const QIcon& image, bool chevron, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool chevron_;
};

class NavigationBar : public QWidget {
public:
    explicit NavigationBar(QWidget* parent);

    // backTitle empty: no back button.
    void setContent(const NavigationItem* item, std::optional<QString> backTitle,
                    std::function<void()> onBack);
    QString title() const { return title_; }
    // The left buttons then the right ones, in Tab order.
    std::vector<QAbstractButton*> buttons() const;
    void setAppearance(const NavigationBarAppearance& appearance);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutButtons();
    QString title_;
    NavigationBarAppearance appearance_;
    std::vector<BarButton*> left_;
    std::vector<BarButton*> right_;
};

}  // namespace kit::ui::detail
