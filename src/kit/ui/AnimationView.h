// Plays a Lottie animation (JSON) frame by frame, rendered with rlottie. Frames run on the
// animation scheduler (kit/ui/Animation.h), so tests play it on virtual time. Main thread only.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "rx/Disposable.h"

namespace kit::ui {

class AnimationView : public QWidget {
    Q_OBJECT
public:
    explicit AnimationView(QWidget* parent = nullptr);
    ~AnimationView() override;

    // An animation bundled with the kit, by name ("Animation_Done").
    bool loadNamed(const QString& name, QString* error = nullptr);
    bool loadFromFile(const QString& path, QString* error = nullptr);
    // `key` names the animation in rlottie's cache; empty disables caching.
    bool loadFromData(const QByteArray& json, const QString& key, QString* error = nullptr);
    bool isLoaded() const;

    int totalFrames() const;
    double frameRate() const;
    // Seconds.
    double duration() const;

    int currentFrame() const { return frame_; }
    void setCurrentFrame(int frame);

    // Plays from the first frame to the last. finished is false when stopped, replaced or
    // destroyed before the end. Without an animation scheduler it jumps to the last frame.
    void play(std::function<void(bool finished)> completion = {});
    void stop();
    bool isPlaying() const { return playing_; }

    // The frame drawn into a transparent image of that size.
    QImage renderFrame(int frame, QSize size) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void step();
    void finish(bool finished);

    struct Player;
    std::unique_ptr<Player> player_;
    int frame_ = 0;
    bool playing_ = false;
    std::function<void(bool)> completion_;
    rx::Disposable nextFrame_;
};

}  // namespace kit::ui
