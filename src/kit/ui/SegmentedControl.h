// A row of mutually exclusive segments, one of them selected, like a phone's segmented control.
// Main thread only.
#pragma once

#include <QStringList>
#include <QWidget>
#include <vector>

namespace kit::ui {

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QStringList titles = {}, QWidget* parent = nullptr);

    void setTitles(QStringList titles);
    QStringList titles() const { return titles_; }

    // -1 selects nothing. Setting it programmatically does not emit selectedIndexChanged.
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);

    // The segment under a point in widget coordinates, or -1.
    int segmentAt(QPoint point) const;
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Only for a change the user made.
    void selectedIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int index);

    QStringList titles_;
    int selected_ = -1;
    int pressed_ = -1;
};

}  // namespace kit::ui
