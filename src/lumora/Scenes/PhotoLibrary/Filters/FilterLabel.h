// The text of a filter bar control, drawn in the tint colour and elided when narrow.
// Main thread only.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class FilterLabel : public QWidget {
public:
    FilterLabel(QString text, QFont font, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(QString text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
