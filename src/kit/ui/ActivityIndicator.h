// A spinning activity indicator. Its frames run on the animation scheduler (kit/ui/Animation.h),
// so tests turn it with virtual time. Main thread only.
#pragma once

#include <QColor>
#include <QWidget>

#include "rx/Disposable.h"

namespace kit::ui {

class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    enum class Style { medium, large };

    explicit ActivityIndicator(Style style = Style::medium, QWidget* parent = nullptr);
    ~ActivityIndicator() override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    // Hidden while stopped when set (the default).
    void setHidesWhenStopped(bool hides);
    void setColor(const QColor& color);

    // Which of the spokes is brightest; advances one step per frame while animating.
    int phase() const { return phase_; }
    static constexpr int kSpokes = 8;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleFrame();

    Style style_;
    QColor color_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    int phase_ = 0;
    rx::Disposable nextFrame_;
};

}  // namespace kit::ui
