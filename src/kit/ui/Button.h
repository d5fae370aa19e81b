// A push button with an optional symbol image and title, drawn in a tint colour, optionally on
// a filled capsule. Disabled buttons draw at half opacity. Main thread only.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <string>
#include <string_view>

namespace kit::ui {

class Button : public QAbstractButton {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);
    Button(std::string_view symbolName, QString title, QWidget* parent = nullptr);

    void setSymbolName(std::string_view name);
    const std::string& symbolName() const { return symbol_; }
    // Text and symbol colour; the accent colour when not set.
    void setTintColor(const QColor& color);
    QColor tintColor() const;
    // A filled capsule behind the content; none when invalid.
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return background_; }
    // Corner radius of that background; negative (the default) draws a capsule.
    void setCornerRadius(qreal radius);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return presses the focused button as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string symbol_;
    QColor tint_;
    QColor background_;
    qreal cornerRadius_ = -1;
};

}  // namespace kit::ui
