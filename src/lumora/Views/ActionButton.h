// The large capsule button of the editor and the confirm bar: white symbol and text on a colour,
// 64 high; disabled, it shows at half opacity and takes no clicks. Main thread only.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <functional>
#include <optional>
#include <string>

class ActionButton : public QAbstractButton {
public:
    static constexpr int kHeight = 64;

    explicit ActionButton(QWidget* parent = nullptr);
    ActionButton(const QString& text, std::optional<std::string> iconSystemName,
                 const QColor& color, const QFont& font, std::function<void()> action,
                 QWidget* parent = nullptr);

    void setIconSystemName(std::optional<std::string> name);
    const std::optional<std::string>& iconSystemName() const { return iconSystemName_; }
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    // Runs on every click; none does nothing.
    void setAction(std::function<void()> action);
    // The text and the symbol follow this font (QWidget::setFont).
    // Disabled is QWidget::setDisabled / setEnabled.

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Return presses the focused button as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<std::string> iconSystemName_;
    QColor color_;
    std::function<void()> action_;
};
