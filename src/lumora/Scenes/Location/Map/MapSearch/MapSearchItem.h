// One row of the map search list: a title over a smaller subtitle, clickable, and highlighted
// while the pointer is over it or the keyboard has moved to it. Main thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class MapSearchItem : public QWidget {
public:
    MapSearchItem(QString title, QString subtitle, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }

    // Runs on a click released inside the row.
    void setOnTap(std::function<void()> onTap);
    // What a click does; false when the row has no action.
    bool tap();

    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString title_;
    QString subtitle_;
    std::function<void()> onTap_;
    bool highlighted_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
};
