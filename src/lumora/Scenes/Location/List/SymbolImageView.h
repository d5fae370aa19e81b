// A symbol image ("star", "star.fill", ...) drawn in a tint colour at the middle of the view,
// sharp at any pixel ratio. Main thread only.
#pragma once

#include <QColor>
#include <QWidget>
#include <string>
#include <string_view>

class SymbolImageView : public QWidget {
public:
    explicit SymbolImageView(double pointSize, QWidget* parent = nullptr);

    void setSymbol(std::string_view name, const QColor& tint);
    const std::string& symbolName() const { return name_; }
    QColor tintColor() const { return tint_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double pointSize_;
    std::string name_;
    QColor tint_;
};
