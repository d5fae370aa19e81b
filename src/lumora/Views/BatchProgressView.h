// The progress of a long batch edit over the screen that started it: a dimmed cover, a card with
// "12 of 200", a bar and a Cancel button. It covers its parent and follows its size; it draws
// what it is given and sends only the tap. Main thread only.
#pragma once

#include <QWidget>
#include <functional>

#include "lumora/Platform/AssetsProcessor/AssetsBatch.h"

class QLabel;
class QProgressBar;

namespace kit::ui {
class Button;
}

class BatchProgressView : public QWidget {
public:
    static constexpr int kCardWidth = 300;

    // Hidden until shown; covers `parent` from then on.
    explicit BatchProgressView(QWidget* parent);

    void setProgress(BatchProgress progress);
    // Cancel was asked for: the button is done and the card says the current photo ends first.
    void setStopping(bool stopping);
    void setOnCancel(std::function<void()> onCancel);

    QLabel* progressLabel() const { return progress_; }
    QLabel* statusLabel() const { return status_; }
    QProgressBar* progressBar() const { return bar_; }
    kit::ui::Button* cancelButton() const { return cancel_; }
    // The card in this view's coordinates.
    QRect cardRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCard();

    QWidget* card_ = nullptr;
    QLabel* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    kit::ui::Button* cancel_ = nullptr;
    std::function<void()> onCancel_;
};
